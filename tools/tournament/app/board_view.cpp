/*
 * Paints the current game from the piece-placement field of its FEN, with one engine name above
 * the board and the other below. setGame stores the game and asks for a repaint only when
 * something changed; paintEvent recomputes the geometry from the widget size on every paint.
 */
#include "board_view.h"

#include <QPainter>

namespace zw::tnx {

void BoardView::setGame(const QString& fen, const QString& white, const QString& black) {
    // Unchanged input causes no repaint.
    if (fen == fen_ && white == white_ && black == black_) return;
    fen_ = fen;
    white_ = white;
    black_ = black;
    update();
}

void BoardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int label = fontMetrics().height() + 4;
    // The side is the smaller of the width and the height left after both name strips, cut down to
    // a multiple of 8 and never below 8; e.g. 400 by 440 with a 16-pixel font gives label 20, side
    // 400 and squares of 50.
    const int side = std::max(8, std::min(width(), height() - 2 * label) / 8 * 8);
    const int sq = side / 8;
    const int x0 = (width() - side) / 2, y0 = label;
    p.drawText(QRect(0, 0, width(), label), Qt::AlignCenter, black_);
    p.drawText(QRect(0, y0 + side, width(), label), Qt::AlignCenter, white_);
    const QColor light(0xEE, 0xEE, 0xD2), dark(0x76, 0x96, 0x56);
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            p.fillRect(x0 + f * sq, y0 + r * sq, sq, sq, (r + f) % 2 ? dark : light);
    static const QString glyphs = QString::fromUtf8("♔♕♖♗♘♙♚♛♜♝♞♟");
    static const QString letters = "KQRBNPkqrbnp";
    QFont font = p.font();
    font.setPixelSize(sq * 3 / 4);
    p.setFont(font);
    int r = 0, f = 0;
    // Only the text before the first space is read; '/' starts the next row and a digit skips that
    // many files.
    for (QChar c : fen_.section(' ', 0, 0)) {
        if (c == '/') {
            ++r;
            f = 0;
        } else if (c.isDigit()) {
            f += c.digitValue();
        } else {
            // A letter's position in letters picks the glyph at the same position; an unknown
            // character draws nothing but still takes a file, and the bounds check keeps an
            // overlong FEN inside the board.
            const int i = letters.indexOf(c);
            if (i >= 0 && r < 8 && f < 8)
                p.drawText(QRect(x0 + f * sq, y0 + r * sq, sq, sq), Qt::AlignCenter, glyphs[i]);
            ++f;
        }
    }
}

}  // namespace zw::tnx
