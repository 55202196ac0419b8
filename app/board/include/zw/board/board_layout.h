#pragma once
// Where things go on the board widget: whole-pixel squares (crisp at every
// device-pixel ratio), the frame with the coordinates, the title line and the
// evaluation bar, and the point <-> square conversions that honour rotation and
// the perspective view.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>

#include "zw/pieces/piece_set.h"

namespace zw::board {

struct LayoutOptions {
    bool turned = false;  // Black at the bottom
    bool border = true;   // a frame around the squares, where coordinates go
    bool coordinates = true;
    bool title = false;
    bool evalBar = false;
    std::optional<pieces::Perspective> perspective;
};

struct BoardLayout {
    QRectF area;   // the whole widget
    QRectF frame;  // squares plus border
    QRectF board;  // the 64 squares
    QRectF title;
    QRectF evalBar;
    qreal square = 0;
    bool turned = false;
    // The board plane (frame, squares, marks, arrows: drawn in the flat
    // coordinates above) onto the widget. Identity for a flat board.
    QTransform toScreen, fromScreen;
    bool perspective = false;
    qreal pieceHeight = 1;

    // 0..63, or -1 outside the squares; `p` in widget coordinates.
    int squareAt(QPointF p) const;
    // The square in the board plane.
    QRectF squareRect(int sq) const;
    QPointF flatCentre(int sq) const { return squareRect(sq).center(); }
    // The square's centre on the widget.
    QPointF centre(int sq) const { return toScreen.map(flatCentre(sq)); }
    // Where a piece standing on the square is drawn on the widget: the square
    // itself when flat, else upright, as wide as the square's row.
    QRectF pieceRect(int sq) const;
    // A piece's width at a point of the widget (a dragged piece).
    qreal pieceSizeAt(QPointF p) const;
};

BoardLayout layoutBoard(QSizeF size, const LayoutOptions& options);

// The widget size at which squares are `square` pixels.
QSizeF sizeForSquare(qreal square, const LayoutOptions& options);

}  // namespace zw::board
