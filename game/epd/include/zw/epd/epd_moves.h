#pragma once
// The moves of a record's "bm" and "am" operations in its position, and engine
// lines written as SAN for "pv".
#include <string>
#include <vector>

#include "zw/engine/chess_records.h"
#include "zw/epd/epd.h"

namespace zw::epd {

// Moves as origin, destination and promotion letter ("e1g1", "e7e8q"), the form
// every other move text is brought to before comparing.
struct ScoredMoves {
    std::vector<std::string> best, avoid;
    std::vector<std::string> unreadable;  // operands that are no legal move here
};

// Whether a FEN's castling field only a Chess960 reading can hold: rook files,
// or a right whose king or rook stands off its square in normal chess (X-FEN).
bool chess960Fen(const std::string& fen);

// Check and annotation marks written apart from their move ("Qd1 +", "Nxb6 + ?")
// belong to the move before them. `chess960` reads the position as Chess960 even
// when its castling field looks normal (a Chess960 game's X-FEN); castling then
// is the king taking its rook ("b1a1").
ScoredMoves scoredMoves(const Record& record, bool chess960 = false);

std::string squareMoveText(const EVAR& move);

struct LineMove {
    std::string squares;  // as squareMoveText
    std::string san;
};

// A line of move texts (coordinate, long or SAN) played from `fen`; it stops at
// the first text that is not exactly one legal move.
std::vector<LineMove> readLine(const std::string& fen, const std::vector<std::string>& moves,
                               bool chess960 = false);

}  // namespace zw::epd
