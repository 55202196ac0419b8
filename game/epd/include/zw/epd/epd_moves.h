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

// Check and annotation marks written apart from their move ("Qd1 +", "Nxb6 + ?")
// belong to the move before them.
ScoredMoves scoredMoves(const Record& record);

std::string squareMoveText(const EVAR& move);

struct LineMove {
    std::string squares;  // as squareMoveText
    std::string san;
};

// A line of move texts (coordinate, long or SAN) played from `fen`; it stops at
// the first text that is not exactly one legal move.
std::vector<LineMove> readLine(const std::string& fen, const std::vector<std::string>& moves);

}  // namespace zw::epd
