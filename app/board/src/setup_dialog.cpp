/*
 * Dialog at the end of position setup that asks which castling rights to keep and whose turn it
 * is. Each castling box starts ticked and enabled only where the caller's SetupChoices say the
 * right is possible. An impossible right can therefore be neither kept nor offered. A text field
 * takes Chess960 rights by rook file. choices() reads every control back and trims that text.
 */
#include "zw/board/setup_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zw::board {

SetupEndDialog::SetupEndDialog(const SetupChoices& possible, int sideToMove, QWidget* parent)
    : QDialog(parent) {
    setObjectName("setupEndDialog");
    setWindowTitle(tr("Setup position end"));
    auto* layout = new QVBoxLayout(this);
    // Creates, names and adds one castling box; a right that is not possible stays unticked and
    // greyed out.
    auto box = [&](const char* name, const QString& text, bool can) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setChecked(can);
        b->setEnabled(can);
        layout->addWidget(b);
        return b;
    };
    whiteShort_ = box("whiteShort", tr("Short castle white is valid"), possible.whiteShort);
    whiteLong_ = box("whiteLong", tr("Long castle white is valid"), possible.whiteLong);
    blackShort_ = box("blackShort", tr("Short castle black is valid"), possible.blackShort);
    blackLong_ = box("blackLong", tr("Long castle black is valid"), possible.blackLong);
    // Chess960 rights name the rooks by file; filled in, they replace the boxes.
    chess960Rights_ = new QLineEdit(this);
    chess960Rights_->setObjectName("chess960Rights");
    chess960Rights_->setPlaceholderText(tr("Chess960 castling, e.g. HAha"));
    layout->addWidget(chess960Rights_);
    white_ = new QRadioButton(tr("&Whites turn"), this);
    black_ = new QRadioButton(tr("&Blacks turn"), this);
    white_->setObjectName("whiteTurn");
    black_->setObjectName("blackTurn");
    (sideToMove == 1 ? black_ : white_)->setChecked(true);
    layout->addWidget(white_);
    layout->addWidget(black_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

SetupChoices SetupEndDialog::choices() const {
    SetupChoices c;
    c.whiteShort = whiteShort_->isChecked();
    c.whiteLong = whiteLong_->isChecked();
    c.blackShort = blackShort_->isChecked();
    c.blackLong = blackLong_->isChecked();
    c.sideToMove = black_->isChecked() ? 1 : 0;
    // Trimming makes blank input come back empty, which finish treats as no Chess960 rights.
    c.chess960Rights = chess960Rights_->text().trimmed().toStdString();
    return c;
}

}  // namespace zw::board
