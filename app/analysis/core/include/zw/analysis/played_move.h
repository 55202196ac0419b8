#pragma once
#include <optional>
#include <string>

#include "zw/epd/epd_moves.h"

namespace zw::analysis {

// The legal move that leads from one position to the other (placement, side to
// move and castling rights compared), or nothing. A Chess960 game's positions are
// read as X-FEN, its castling as the king taking its rook.
std::optional<epd::LineMove> moveBetween(const std::string& fenBefore, const std::string& fenAfter,
                                         bool chess960 = false);

// Blank-separated words.
std::vector<std::string> words(const std::string& text);

}  // namespace zw::analysis
