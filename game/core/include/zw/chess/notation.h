#pragma once
// Move text and FEN for the records of the chess core. Output is English SAN;
// input accepts English, Dutch and German piece letters and the common
// long-algebraic and coordinate forms.
//
// Decisions where the rules leave room:
// - Disambiguation also covers bishops and three or more pieces of a kind
//   (possible after promotion), so the SAN written is always unambiguous: the
//   file mark when no other candidate shares the origin file, else the rank mark
//   when none shares the rank, else both (then both are written). With two
//   knights, rooks or queens this is exactly the classic first-rival rule.
// - Input "B3xd4" or "D7d6" (an upper-case bishop or German queen letter and a
//   rank) is that piece told apart by its rank, as the writer writes it; it is
//   read as a pawn from the square b3 or d7 only when no such piece move fits.
// - readFen fails (returns 1) for a rank of more than eight squares, a piece
//   placed beyond the eighth file, any other character in the placement than a
//   digit, piece letter, "/" or blank, a castling field with characters other
//   than "-KQkq", and an en-passant field other than "-" or a file with "3"/"6".
// - A half-move clock above 255 reads as 255; a full-move number below 1 reads as
//   1 and one above 32767 as 32767 (so `ply_no` fits 16 bits).
// - A token that is neither "-" nor a number where a clock is expected ends the
//   reading successfully, so EPD lines with operations after the fourth field read.
// - writeFen writes a board byte that is no piece code as an empty square and an
//   en-passant value off the board as "-".
#include <cstddef>
#include <string>
#include <string_view>

#include "zw/chess/position.h"
#include "zw/engine/chess_records.h"

namespace zw::chess {

inline constexpr std::size_t kSanBufferSize = 16;
inline constexpr std::size_t kFenBufferSize = 128;

// Piece type 2..6 of an input piece letter (English, Dutch, German), else 0.
int pieceOfLetter(char c);

// Writes the SAN of a move (or "(" / ")" for the variation markers) and a
// terminating NUL into `out` (at least kSanBufferSize bytes); returns the number
// of characters written, NUL excluded.
int moveToSan(const EVAR& move, char* out);
std::string moveToSan(const EVAR& move);

// Sets the origin marks of `move` (a move of `list`) that SAN needs to tell it
// from other moves of the same piece kind to the same square.
void markDisambiguation(const MoveList& list, EVAR& move);

// -1 when `text` is no move text; otherwise the number of legal moves that fit,
// which now stand first in the list (the list keeps all its moves). On -1 the
// list keeps its order.
int matchMoveText(MoveList& list, std::string_view text);

// The same count for the legal moves of `pos`, without building its list; with
// exactly one fit, `out` is that move with its check bit and notation marks.
int matchMoveText(ChessPosition& pos, std::string_view text, EVAR& out);

// Writes the FEN of a snapshot and a NUL into `out` (at least kFenBufferSize).
int writeFen(const CHSBRD& position, char* out);
std::string writeFen(const CHSBRD& position);

// 0 and `out` filled when the text could be read; 1 and `out` untouched when not.
int readFen(std::string_view text, CHSBRD& out);

}  // namespace zw::chess
