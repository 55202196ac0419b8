#pragma once
// Where things go on the board widget: whole-pixel squares (crisp at every
// device-pixel ratio), the frame with the coordinates, the title line and the
// evaluation bar, and the point <-> square conversions that honour rotation.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace zw::board {

struct LayoutOptions {
    bool turned = false;  // Black at the bottom
    bool border = true;   // a frame around the squares, where coordinates go
    bool coordinates = true;
    bool title = false;
    bool evalBar = false;
};

struct BoardLayout {
    QRectF area;   // the whole widget
    QRectF frame;  // squares plus border
    QRectF board;  // the 64 squares
    QRectF title;
    QRectF evalBar;
    qreal square = 0;
    bool turned = false;

    // 0..63, or -1 outside the squares.
    int squareAt(QPointF p) const;
    QRectF squareRect(int sq) const;
    QPointF centre(int sq) const { return squareRect(sq).center(); }
};

BoardLayout layoutBoard(QSizeF size, const LayoutOptions& options);

// The widget size at which squares are `square` pixels.
QSizeF sizeForSquare(qreal square, const LayoutOptions& options);

}  // namespace zw::board
