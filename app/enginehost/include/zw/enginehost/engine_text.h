#pragma once
// Texts that go to engines: moves in the long notation every engine reads, and
// outside text with its control characters removed so it cannot add a command.
#include <string>
#include <string_view>

#include "zw/engine/chess_records.h"

namespace zw {

// Drops every byte below 0x20 and DEL. Tabs become blanks (they separate words).
std::string stripControlChars(std::string_view text);

// "Ng1-f3", "e7xd8Q+", "e5xd6ep", "O-O": the piece comes from `before`, the
// position the move is played in. Castling is recognised by its flag.
std::string longMoveText(const EVAR& move, const CHSBRD& before);

// "e2-e4", "e7-e8q": origin, "-", destination and a lower-case promotion letter.
std::string coordinateMoveText(const EVAR& move);

// "+0.35", "-1.20", "#3", "-#2" from a score in centipawns; mate scores in moves.
std::string scoreText(int score);

}  // namespace zw
