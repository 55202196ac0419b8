#pragma once
// Counts the legal moves that sort before a move from sets of squares, without
// generating them: replaying stored games asks this once for every move.
#include <cstdint>

#include "zw/engine/chess_records.h"

namespace zw::chess::detail {

struct BeforeQuery {
    const std::uint8_t* board;     // 0x88 cells, padded as the position keeps them
    const std::uint8_t* lists[2];  // piece lists, the king first
    int counts[2];                 // entries of each list
    int side;                      // side to move
    std::uint8_t castle;           // castle byte
    EVAR last;                     // the move that led to the position
    int from, to, promo;           // the move asked about: squares masked, promotion bits
};

struct BeforeAnswer {
    int n = 0;
    bool found = false;
    EVAR same{};  // when found: the legal move equal to the one asked about, as generated
};

// false, with `answer` untouched, for the positions left to the generator: those
// with an en passant capture on the board.
bool countBefore(const BeforeQuery& query, BeforeAnswer& answer);

}  // namespace zw::chess::detail
