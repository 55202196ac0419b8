#pragma once
// Small pieces of chess knowledge the controller needs on top of the game object.
#include <cstdint>
#include <string>
#include <string_view>

#include "zw/engine/chess_records.h"

namespace zw {

// The game object's 32-bit move: from in the lowest byte, then to, flags, capture.
EVAR unpackMove(std::int32_t packed);

// Same board, side to move, castling rights and en passant square where a
// capture there is possible: move counters and an unusable en passant square do
// not make positions differ.
bool samePosition(std::string_view fenA, std::string_view fenB);
bool sameAsBoard(std::string_view fen, const CHSBRD& board, bool chess960 = false);

// A game's FEN as a board: Chess960 games write X-FEN, whose castling rights
// mean the rooks' files; a standard reading would misplace or refuse them.
int readGameFen(std::string_view fen, CHSBRD& out, bool chess960);

bool sideInCheck(std::string_view fen);
// Whether `side` still has material that can mate (any pawn, rook or queen, or
// two minor pieces).
bool hasMatingMaterial(std::string_view fen, int side);

// "1.5 ", "02:03.4 ", "01:02:03.4 ".
std::string elapsedText(long long ms);

}  // namespace zw
