/*
 * Copies the board settings from the general config record onto BoardOptions: three flags from the
 * bits of one byte, and the animation speed capped at 100.
 */
#include "zw/board/board_options.h"

#include <algorithm>

#include "zw/settings/config.h"

namespace zw::board {

BoardOptions withGeneralRecord(BoardOptions o, const CConfigGeneral& general) {
    using G = CConfigGeneral;
    std::uint8_t bits = general.byte(G::BoardOptions);
    o.highlightLastMove = bits & 0x01;
    o.smartMove = bits & 0x02;
    o.teacher = bits & 0x04;
    o.animationSpeed = std::min<int>(general.byte(G::AnimationSpeed), 100);
    return o;
}

}  // namespace zw::board
