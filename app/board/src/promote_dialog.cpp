/*
 * Modal choice of a promotion piece. Each of the four buttons passes its letter to choose, which
 * records it, emits chosen and accepts. Any other close rejects the dialog, and cancelled is
 * emitted only when no piece was chosen.
 */
#include "zw/board/promote_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace zw::board {

CPromoteDlg::CPromoteDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("promoteDialog");
    setWindowTitle(tr("Promotion"));
    auto* layout = new QVBoxLayout(this);
    const struct {
        const char* text;
        char piece;
    } kButtons[] = {{"&Queen", 'Q'}, {"&Rook", 'R'}, {"&Bishop", 'B'}, {"K&night", 'N'}};
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(tr(b.text), this);
        button->setObjectName(QStringLiteral("promote%1").arg(QChar(b.piece)));
        layout->addWidget(button);
        char piece = b.piece;
        // The letter is captured by value because kButtons lives only as long as the constructor.
        connect(button, &QPushButton::clicked, this, [this, piece] { choose(piece); });
    }
    // Escape, the close button or the window manager: the move is cancelled.
    connect(this, &QDialog::rejected, this, [this] {
        if (!choice_) emit cancelled();
    });
}

void CPromoteDlg::choose(char piece) {
    choice_ = piece;
    emit chosen(piece);
    accept();
}

}  // namespace zw::board
