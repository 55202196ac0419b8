#pragma once
// The board's options: the "General" settings record's board bits and speed,
// the view settings, and the colours of the appearance pages.
#include <QColor>

namespace zw {
class CConfigGeneral;
}

namespace zw::board {

struct BoardOptions {
    bool highlightLastMove = true;
    bool smartMove = true;
    bool teacher = false;
    int animationSpeed = 100;  // 0 slow .. 100 (above 90: no animation)
    bool coordinates = true;
    bool hatching = false;
    bool border = true;
    bool title = false;
    bool evalBar = false;
    bool engineArrows = true;
    // From the appearance pages; invalid colours follow the palette.
    QColor lightSquares, darkSquares, background;
};

// The options with the record's highlight, Smart move, Teacher bits and
// animation speed (clamped to 0..100) taken over.
BoardOptions withGeneralRecord(BoardOptions options, const CConfigGeneral& general);

}  // namespace zw::board
