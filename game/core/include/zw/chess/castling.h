#pragma once
// Fischer-random (Chess960) castling: where the castling king and rooks start.
//
// A Chess960 position keeps the castle byte of a standard one (king moved,
// king-side rook moved, queen-side rook moved, per side) and adds the files the
// king and the two castling rooks started on. Castling is recorded as the king
// taking its own rook (from = king square, to = rook square): a king that
// castles to c1 from b1 would otherwise look like the plain step b1-c1.
//
// Decisions where the rules leave room:
// - "K"/"Q" in an X-FEN castling field name the outermost rook on that wing of
//   the king, as X-FEN defines; a file letter ("AHah", Shredder-FEN) names the
//   rook itself. A letter naming no rook of that side on its back rank, or a
//   king off its back rank, fails the read.
// - X-FEN is written (K/Q where the outermost rook castles, the file letter only
//   where an inner rook does); Shredder-FEN on request.
#include <cstdint>
#include <string>
#include <string_view>

#include "zw/engine/chess_records.h"

namespace zw::chess {

struct CastlingFiles {
    std::int8_t king[2] = {-1, -1};                 // per side
    std::int8_t rook[2][2] = {{-1, -1}, {-1, -1}};  // [side][0: queen side (a), 1: king side (h)]
    friend bool operator==(const CastlingFiles&, const CastlingFiles&) = default;
};

// The files of the standard start: king on e, rooks on a and h.
inline constexpr CastlingFiles kStandardFiles{{4, 4}, {{0, 7}, {0, 7}}};

// The destination files of a castling king and rook.
inline constexpr int kCastleKingFile[2] = {2, 6};  // by wing
inline constexpr int kCastleRookFile[2] = {3, 5};

// The castle-byte bits a wing's right depends on, and those that close it.
constexpr std::uint8_t kingMovedBit(int side) {
    return side ? 0x20 : 0x02;
}
constexpr std::uint8_t rookMovedBit(int side, int wing) {
    return side ? (wing ? 0x10 : 0x40) : (wing ? 0x01 : 0x04);
}
constexpr bool mayCastle(std::uint8_t castle, int side, int wing) {
    return !(castle & (kingMovedBit(side) | rookMovedBit(side, wing)));
}

// Whether a PGN Variant tag names Chess960 ("Chess960", "chess 960",
// "fischerandom", "Fischer Random", "FRC"; case, blanks and hyphens aside).
bool isChess960Name(std::string_view variant);

// The Chess960 start position number `n` (0..959, 518 is the standard one) with
// its files; false for a number out of range.
bool chess960Start(int n, CHSBRD& out, CastlingFiles& files);

// The files a Chess960 position has when its castle byte and board are all that
// is known: the king's file and the outermost rook on each wing whose right is
// still open (the X-FEN reading of "KQkq").
CastlingFiles filesFromBoard(const CHSBRD& position);

// readFen with Chess960 castling fields: "KQkq", file letters or both. 0 and
// both outputs filled on success, 1 and both untouched on failure.
int readFen960(std::string_view text, CHSBRD& out, CastlingFiles& files);

// The FEN of a Chess960 position: X-FEN castling, or Shredder-FEN when asked.
std::string writeFen960(const CHSBRD& position, const CastlingFiles& files, bool shredder = false);

}  // namespace zw::chess
