#pragma once
// The move and position records shared by the chess core, the game object and
// every engine. Their layout is fixed: engines receive them by pointer.
#include <cstddef>
#include <cstdint>

namespace zw {

#pragma pack(push, 1)

// One move. Squares are 0x88 numbers; bits 3 and 7 of `from` and bit 7 of `to`
// carry notation and check marks, so compare squares through & 0x77.
struct EVAR {
    std::uint8_t from;
    std::uint8_t to;
    std::uint8_t flags;
    std::uint8_t capture;
};

// A position. `board` is indexed rank * 8 + file (a1 = 0, h8 = 63).
struct CHSBRD {
    std::uint8_t board[64];
    std::uint8_t castle;
    std::uint8_t fifty_moves;
    std::uint8_t ep_flag;
    std::uint8_t color;
    std::uint16_t ply_no;
};

#pragma pack(pop)

static_assert(sizeof(EVAR) == 4);
static_assert(offsetof(EVAR, from) == 0 && offsetof(EVAR, to) == 1);
static_assert(offsetof(EVAR, flags) == 2 && offsetof(EVAR, capture) == 3);

static_assert(sizeof(CHSBRD) == 70);
static_assert(offsetof(CHSBRD, board) == 0);
static_assert(offsetof(CHSBRD, castle) == 64);
static_assert(offsetof(CHSBRD, fifty_moves) == 65);
static_assert(offsetof(CHSBRD, ep_flag) == 66);
static_assert(offsetof(CHSBRD, color) == 67);
static_assert(offsetof(CHSBRD, ply_no) == 68);

}  // namespace zw
