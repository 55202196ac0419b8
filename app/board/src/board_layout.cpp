#include "zw/board/board_layout.h"

#include <algorithm>
#include <cmath>

namespace zw::board {
namespace {

// Border, title and bar scale with the square so the look keeps its proportions.
constexpr qreal kBorderShare = 0.35;
constexpr qreal kTitleShare = 0.45;
constexpr qreal kBarShare = 0.3;

qreal extraWidth(const LayoutOptions& o) {
    return (o.border ? 2 * kBorderShare : 0) + (o.evalBar ? kBarShare + 0.1 : 0);
}
qreal extraHeight(const LayoutOptions& o) {
    return (o.border ? 2 * kBorderShare : 0) + (o.title ? kTitleShare : 0);
}

}  // namespace

int BoardLayout::squareAt(QPointF p) const {
    if (square <= 0 || !board.contains(p)) return -1;
    int col = std::clamp(static_cast<int>((p.x() - board.left()) / square), 0, 7);
    int row = std::clamp(static_cast<int>((p.y() - board.top()) / square), 0, 7);
    int file = turned ? 7 - col : col;
    int rank = turned ? row : 7 - row;
    return rank * 8 + file;
}

QRectF BoardLayout::squareRect(int sq) const {
    int file = sq % 8, rank = sq / 8;
    int col = turned ? 7 - file : file;
    int row = turned ? rank : 7 - rank;
    return {board.left() + col * square, board.top() + row * square, square, square};
}

BoardLayout layoutBoard(QSizeF size, const LayoutOptions& o) {
    BoardLayout l;
    l.area = QRectF(QPointF(0, 0), size);
    l.turned = o.turned;
    qreal byWidth = size.width() / (8 + extraWidth(o));
    qreal byHeight = size.height() / (8 + extraHeight(o));
    l.square = std::max<qreal>(1, std::floor(std::min(byWidth, byHeight)));
    qreal border = o.border ? std::round(l.square * kBorderShare) : 0;
    qreal titleH = o.title ? std::round(l.square * kTitleShare) : 0;
    qreal barW = o.evalBar ? std::round(l.square * kBarShare) : 0;
    qreal gap = o.evalBar ? std::round(l.square * 0.1) : 0;
    qreal frameSide = 8 * l.square + 2 * border;
    qreal totalW = frameSide + barW + gap;
    qreal totalH = frameSide + titleH;
    qreal left = std::floor((size.width() - totalW) / 2);
    qreal top = std::floor((size.height() - totalH) / 2);
    if (o.title) l.title = QRectF(left, top, frameSide, titleH);
    l.frame = QRectF(left, top + titleH, frameSide, frameSide);
    l.board = QRectF(left + border, top + titleH + border, 8 * l.square, 8 * l.square);
    if (o.evalBar) l.evalBar = QRectF(l.frame.right() + gap, l.board.top(), barW, l.board.height());
    return l;
}

QSizeF sizeForSquare(qreal square, const LayoutOptions& o) {
    return {std::ceil(square * (8 + extraWidth(o))) + 1,
            std::ceil(square * (8 + extraHeight(o))) + 1};
}

}  // namespace zw::board
