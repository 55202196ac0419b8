/*
 * Helpers for the chess core tests that turn FEN text into a loaded ChessPosition, copy a
 * position's linked move list into a vector, and name moves in coordinate text so tests can find
 * and play them. Squares are 0x88 numbers, rank in the high nibble and file in the low one.
 */
#pragma once
// Small helpers for the chess core tests: FEN loading and coordinate move texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace zw::chess::test {

// Runs readFen and then setPosition, so the failure message shows which of the two refused the
// FEN.
inline ::testing::AssertionResult load(ChessPosition& pos, const std::string& fen) {
    CHSBRD s{};
    if (readFen(fen, s) != 0) return ::testing::AssertionFailure() << "readFen failed: " << fen;
    if (pos.setPosition(s) != 0)
        return ::testing::AssertionFailure() << "setPosition refused: " << fen;
    return ::testing::AssertionSuccess();
}

inline std::string squareName(int sq) {
    // Example: square 0x14 gives file 4 and rank 1, which is "e2".
    return {static_cast<char>('a' + (sq & 7)), static_cast<char>('1' + ((sq >> 4) & 7))};
}

// "e2e4", "e7e8q": origin, destination and promotion letter.
inline std::string coord(const EVAR& m) {
    // The 0x77 mask removes marker bits such as kCheckBit before the square is named.
    std::string s = squareName(m.from & 0x77) + squareName(m.to & 0x77);
    const int promo = (m.flags >> 4) & 7;
    // Bits 4 to 6 of flags index " pnbrqk". For example, flags 0x51 give 5, which is "q".
    if (promo) s += " pnbrqk"[promo];
    return s;
}

inline std::vector<EVAR> movesOf(const MoveList& list) {
    std::vector<EVAR> out;
    for (const MoveNode* n = list.first; n; n = n->next) out.push_back(n->move);
    return out;
}

// Searches the current list from the start, so the node it returns belongs to this position's own
// list.
inline const MoveNode* findCoord(const ChessPosition& pos, const std::string& text) {
    for (const MoveNode* n = pos.legalMoves().first; n; n = n->next)
        if (coord(n->move) == text) return n;
    return nullptr;
}

// Plays coordinate moves; fails the test on one that is not legal.
inline ::testing::AssertionResult play(ChessPosition& pos, const std::vector<std::string>& moves) {
    for (const std::string& m : moves) {
        const MoveNode* n = findCoord(pos, m);
        if (!n) return ::testing::AssertionFailure() << "not legal: " << m;
        pos.makeMove(n);
    }
    return ::testing::AssertionSuccess();
}

inline std::string fenOf(const ChessPosition& pos) {
    CHSBRD s{};
    pos.getPosition(s);
    return writeFen(s);
}

}  // namespace zw::chess::test
