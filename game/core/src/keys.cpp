/*
 * Hashes a board snapshot into a 32-bit and a 16-bit key by XORing table entries for each piece;
 * castling and a nonzero colour alter only the 32-bit key.
 */
#include "zw/chess/keys.h"

namespace zw::chess {

PositionKeys keysOf(const CHSBRD& snapshot) {
    std::uint32_t k32 = 0;
    std::uint16_t k16 = 0;
    for (int i = 0; i < 64; ++i) {
        const int code = snapshot.board[i];
        if (code == 0) continue;
        // The 0..63 index becomes the 0x88 square, e.g. 9 gives 0x11.
        const int idx = pieceKeyIndex(((i >> 3) << 4) | (i & 7), code);
        k32 ^= kKeyTable32[idx];
        k16 ^= kKeyTable16[idx];
    }
    k32 ^= castleKey(snapshot.castle);
    if (snapshot.color != 0) k32 = ~k32;
    // A 16-bit key of 0 is returned as 1, so it is never 0.
    return {k32, k16 == 0 ? std::uint16_t{1} : k16};
}

}  // namespace zw::chess
