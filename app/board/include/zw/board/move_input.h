#pragma once
// The rules that turn the user's gestures into move texts, without widgets.
// Squares here are 0..63 (rank * 8 + file, a1 = 0), as on the board copy.
#include <cstdint>
#include <string>
#include <vector>

#include "zw/engine/chess_records.h"

namespace zw::board {

inline constexpr int kNoSquare = 64;

int squareOf0x88(int sq);
int square0x88(int sq);
std::string squareName(int sq);

// "e2-e4", "e2xd3", "e7-e8Q": a capture is a drop on an occupied square or a
// pawn's diagonal step (en passant).
std::string moveText(const CHSBRD& board, int from, int to, char promotion = 0);

// The text of a drop, as moveText, except that a king dropped on its castling
// rook or on the square castling takes it to (where no plain king move goes)
// castles: "O-O" / "O-O-O". `moves` are the legal moves (0x88 squares).
std::string dropText(const CHSBRD& board, const std::vector<EVAR>& moves, int from, int to,
                     char promotion = 0);

// A pawn one step or one diagonal step from reaching its last rank.
bool needsPromotion(const CHSBRD& board, int from, int to);

// Whether the piece on `square` may be picked up for a move, given who plays.
enum class PickUp { Allowed, NotYours, WrongColour, Empty };
PickUp canPickUp(const CHSBRD& board, int square, int whiteMode, int blackMode);

// The legal moves that end on `target` (0..63), in long algebraic text, when
// the square is empty or holds a piece of the side not to move. No cap: every
// fitting move is offered.
std::vector<std::string> smartMoveCandidates(const CHSBRD& board, const std::vector<EVAR>& moves,
                                             int target);

// Destinations (0..63) of the legal moves from `from`.
std::vector<int> destinationsFrom(const std::vector<EVAR>& moves, int from);

}  // namespace zw::board
