#pragma once
// Position keys: key32 and key16 of a snapshot, and the index helpers shared by
// the incremental updates in ChessPosition and by the book files.
#include <cstdint>

#include "zw/chess/key_tables.h"
#include "zw/engine/chess_records.h"

namespace zw::chess {

struct PositionKeys {
    std::uint32_t key32 = 0;
    std::uint16_t key16 = 0;
    friend bool operator==(const PositionKeys&, const PositionKeys&) = default;
};

// Index into the piece-square tables for a piece code (colour and type bits are
// used, attack bits ignored) on a 0x88 square.
constexpr int pieceKeyIndex(int square, int pieceCode) {
    return (((square & 0x77) | (pieceCode & 0x08)) << 3) | (pieceCode & 0x07);
}

// The 4-bit rights number of a castle byte: bit 0 White may castle queen-side,
// bit 1 White king-side, bit 2 Black queen-side, bit 3 Black king-side.
constexpr int castleRights(std::uint8_t castle) {
    return ((castle & 0x06) == 0 ? 1 : 0) | ((castle & 0x03) == 0 ? 2 : 0) |
           ((castle & 0x60) == 0 ? 4 : 0) | ((castle & 0x30) == 0 ? 8 : 0);
}

constexpr std::uint32_t castleKey(std::uint8_t castle) {
    return kKeyTable32[1024 + castleRights(castle)];
}

// The keys a snapshot's position has; key16 is reported as 1 when the XOR is 0.
PositionKeys keysOf(const CHSBRD& snapshot);

}  // namespace zw::chess
