/*
 * Lets the user pick a piece set and shows a start position drawn with the highlighted set. Each
 * change of row calls preview, which loads that set into chosen_. OK is enabled only if loading
 * succeeded; otherwise the loader's error text is shown. chosenName returns a name only while the
 * highlighted set is loaded, so an unloadable selection gives an empty string.
 */
#include "zw/board/select_piece_set_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "zw/board/setup_position.h"

namespace zw::board {

CSelectPieceSetDlg::CSelectPieceSetDlg(std::vector<pieces::PieceSetEntry> entries,
                                       const QString& current, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
    setObjectName("selectPieceSetDialog");
    setWindowTitle(tr("Select Piece Set"));
    list_ = new QListWidget(this);
    list_->setObjectName("pieceSets");
    for (const auto& e : entries_) list_->addItem(e.name);
    picture_ = new QLabel(this);
    picture_->setFixedSize(240, 240);
    error_ = new QLabel(this);
    error_->setObjectName("pieceSetError");
    // Plain text, so the loader's message is shown literally.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* right = new QVBoxLayout;
    right->addWidget(picture_);
    right->addWidget(error_);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list_);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons_);
    connect(list_, &QListWidget::currentRowChanged, this, &CSelectPieceSetDlg::preview);
    // Starts on the entry named current, or row 0 if none matches. If several entries share that
    // name, the last one wins.
    int row = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == current) row = static_cast<int>(i);
    list_->setCurrentRow(row);
    // An empty list selects no row, so preview is called directly to disable OK and clear the
    // picture.
    if (entries_.empty()) preview(-1);
}

QString CSelectPieceSetDlg::chosenName() const {
    int row = list_->currentRow();
    return chosen_ && row >= 0 ? entries_[static_cast<std::size_t>(row)].name : QString();
}

void CSelectPieceSetDlg::preview(int row) {
    // The previous set is dropped first, so a failed load never leaves a stale set behind an
    // enabled OK.
    chosen_.reset();
    QString error;
    if (row >= 0 && row < static_cast<int>(entries_.size()))
        chosen_ = pieces::loadPieceSet(entries_[static_cast<std::size_t>(row)], &error);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(chosen_ != nullptr);
    error_->setText(error);
    if (!chosen_) {
        picture_->clear();
        return;
    }
    painter_.setPieceSet(chosen_);
    BoardScene scene;
    // A freshly built SetupBoard holds the standard start position.
    scene.squares = SetupBoard().squares();
    LayoutOptions o;
    o.coordinates = false;
    // Rendering at the widget's pixel ratio keeps the preview sharp on high-density screens.
    qreal dpr = devicePixelRatioF();
    QImage img =
        renderBoard(painter_, picture_->size(), dpr, o, scene, BoardLook::fromPalette(palette()));
    picture_->setPixmap(QPixmap::fromImage(img));
}

}  // namespace zw::board
