/*
 * Places the board, its frame, title and evaluation bar in a widget of a given size, and maps
 * between points and squares. layoutBoard chooses the largest whole-pixel square that leaves room
 * for the extras, which are measured as shares of a square, and centres the result. With
 * perspective options, projectedFrame tilts and turns the frame's corners. layoutBoard fits that
 * shape into the flat frame's place and stores the flat-to-screen transform and its inverse.
 * squareAt, pieceRect and pieceSizeAt then go through these transforms.
 */
#include "zw/board/board_layout.h"

#include <QLineF>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace zw::board {
namespace {

// Border, title and bar scale with the square so the look keeps its proportions.
constexpr qreal kBorderShare = 0.35;
constexpr qreal kTitleShare = 0.45;
constexpr qreal kBarShare = 0.3;

// In square units: with border and bar, 0.7 + 0.3 + 0.1 = 1.1, so the width must hold 9.1 squares.
qreal extraWidth(const LayoutOptions& o) {
    return (o.border ? 2 * kBorderShare : 0) + (o.evalBar ? kBarShare + 0.1 : 0);
}
qreal extraHeight(const LayoutOptions& o) {
    return (o.border ? 2 * kBorderShare : 0) + (o.title ? kTitleShare : 0);
}

}  // namespace

// The frame's corners seen in perspective: rotated in space about the board's
// centre, projected from the eye. Units are board widths.
QPolygonF projectedFrame(const QRectF& frame, const QRectF& board, const pieces::Perspective& v) {
    // Tilt is limited to 0..75 degrees and turn to ±45. A non-positive distance means 2.5, and
    // other distances are limited to 1..100.
    constexpr double kPi = 3.14159265358979323846;
    const double tilt = std::clamp(v.tilt, 0.0, 75.0) * kPi / 180;
    const double turn = std::clamp(v.turn, -45.0, 45.0) * kPi / 180;
    const double eye = v.distance > 0 ? std::clamp(v.distance, 1.0, 100.0) : 2.5;
    const QPointF c = board.center();
    const double w = board.width();
    QPolygonF out;
    for (QPointF corner :
         {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()}) {
        const double x = (corner.x() - c.x()) / w, y = (corner.y() - c.y()) / w;
        // The far edge (top) goes away from the eye as the board tilts.
        const double y1 = y * std::cos(tilt), z1 = -y * std::sin(tilt);
        const double x2 = x * std::cos(turn) - z1 * std::sin(turn);
        const double z2 = x * std::sin(turn) + z1 * std::cos(turn);
        // The perspective divide shrinks farther points: with eye 2.5, a corner at depth z2 = 0.5
        // is scaled by 2.5 / 3 ≈ 0.83.
        const double f = eye / (eye + z2);
        out << QPointF(x2 * f, y1 * f);
    }
    return out;
}

// A perspective screen point is first mapped back to the flat board. The clamps keep a point on
// the right or bottom edge, where the division gives 8, inside the board. Unturned, the top-left
// square is col 0, row 0, which gives rank 7, file 0: square 56 (a8).
int BoardLayout::squareAt(QPointF p) const {
    if (perspective) p = fromScreen.map(p);
    if (square <= 0 || !board.contains(p)) return -1;
    int col = std::clamp(static_cast<int>((p.x() - board.left()) / square), 0, 7);
    int row = std::clamp(static_cast<int>((p.y() - board.top()) / square), 0, 7);
    int file = turned ? 7 - col : col;
    int rank = turned ? row : 7 - row;
    return rank * 8 + file;
}

// The flat rectangle, inverse of squareAt. Callers drawing in perspective apply toScreen
// themselves.
QRectF BoardLayout::squareRect(int sq) const {
    int file = sq % 8, rank = sq / 8;
    int col = turned ? 7 - file : file;
    int row = turned ? rank : 7 - rank;
    return {board.left() + col * square, board.top() + row * square, square, square};
}

// The base is 70% of the way down the flat square, towards the near edge. The height is the screen
// width times pieceHeight.
QRectF BoardLayout::pieceRect(int sq) const {
    const QRectF flat = squareRect(sq);
    if (!perspective) return flat;
    // Width from the square's middle line; the piece stands on the middle of
    // the square, a little towards the front edge.
    const qreal width = QLineF(toScreen.map(QPointF(flat.left(), flat.center().y())),
                               toScreen.map(QPointF(flat.right(), flat.center().y())))
                            .length();
    const QPointF base = toScreen.map(QPointF(flat.center().x(), flat.top() + flat.height() * 0.7));
    const qreal height = width * pieceHeight;
    return {base.x() - width / 2, base.y() - height, width, height};
}

// Screen length of a square-wide flat segment centred under p, so a dragged piece narrows as it
// moves towards the far edge.
qreal BoardLayout::pieceSizeAt(QPointF p) const {
    if (!perspective) return square;
    const QPointF flat = fromScreen.map(p);
    return QLineF(toScreen.map(flat - QPointF(square / 2, 0)),
                  toScreen.map(flat + QPointF(square / 2, 0)))
        .length();
}

BoardLayout layoutBoard(QSizeF size, const LayoutOptions& o) {
    BoardLayout l;
    l.area = QRectF(QPointF(0, 0), size);
    l.turned = o.turned;
    qreal byWidth = size.width() / (8 + extraWidth(o));
    qreal byHeight = size.height() / (8 + extraHeight(o));
    // The square is floored to whole pixels, and is at least 1. For 400×400 with a border only:
    // 400 / 8.7 ≈ 45.98 gives 45, the border is round(15.75) = 16, the frame is 392, and the
    // offset is 4 on each axis.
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
    if (o.perspective) {
        // The projected frame fitted into the flat frame's place, its base
        // line at the bottom where a flat board's would be.
        QPolygonF quad = projectedFrame(l.frame, l.board, *o.perspective);
        const double h = o.perspective->pieceHeight;
        const qreal pieceHeight = h > 0 ? std::clamp(h, 0.5, 2.0) : 1.0;
        // Room above the far edge for the back rank's upright pieces.
        QRectF box = quad.boundingRect();
        // Adds one eighth of the projected far edge, about a far square's width, times pieceHeight
        // times 0.8.
        box.setTop(box.top() - QLineF(quad[0], quad[1]).length() / 8 * pieceHeight * 0.8);
        if (box.width() > 0 && box.height() > 0) {
            const qreal scale =
                std::min(l.frame.width() / box.width(), l.frame.height() / box.height());
            // The scaled shape is centred across and its bottom sits on the flat frame's bottom.
            const QPointF shift(l.frame.center().x() - box.center().x() * scale,
                                l.frame.bottom() - box.bottom() * scale);
            for (QPointF& pt : quad) pt = pt * scale + shift;
            QTransform t;
            const QPolygonF flat{l.frame.topLeft(), l.frame.topRight(), l.frame.bottomRight(),
                                 l.frame.bottomLeft()};
            // If no mapping exists or it cannot be inverted, the layout stays flat and perspective
            // stays false.
            if (QTransform::quadToQuad(flat, quad, t) && t.isInvertible()) {
                l.perspective = true;
                l.toScreen = t;
                l.fromScreen = t.inverted();
                l.pieceHeight = pieceHeight;
            }
        }
    }
    return l;
}

// For a whole-number square, layoutBoard given this size comes out with a square of at least
// `square`. The ceiling and the extra pixel keep floor() from dropping below it.
QSizeF sizeForSquare(qreal square, const LayoutOptions& o) {
    return {std::ceil(square * (8 + extraWidth(o))) + 1,
            std::ceil(square * (8 + extraHeight(o))) + 1};
}

}  // namespace zw::board
