/*
 * Splits a chess-core piece code: the low three bits give type 1..6, bit 0x10 means White (side 0)
 * and 0x08 means Black.
 */
#include "zw/pieces/piece_set.h"

namespace zw::pieces {

bool decodePiece(std::uint8_t code, int& type, int& side) {
    type = code & 0x07;
    int colour = code & 0x18;
    // A code with both colour bits or neither is refused, e.g. 0x1A fails while 0x12 is a White
    // type 2.
    if (type < 1 || type > 6 || (colour != 0x10 && colour != 0x08)) return false;
    side = colour == 0x10 ? 0 : 1;
    return true;
}

}  // namespace zw::pieces
