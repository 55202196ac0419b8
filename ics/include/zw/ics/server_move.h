#pragma once
// Moves between the program's notation and the server's.
#include <string>
#include <string_view>
#include <vector>

namespace zw::ics {

// A move of ours in the form the server reads. Long forms ("Pe2-e4", "Pb1-c3",
// "e7-e8D") become coordinates ("e2e4", "b1c3", "e7e8=Q"): the from-square names
// the piece, so a leading letter (English or Dutch) is never needed and a Dutch
// "P" (knight) can never be read as a pawn or the other way round. Short forms
// get English piece letters; a Dutch "P" is a knight only when `fenBefore` shows
// a knight of the side to move that can reach the target square. Castling stays.
std::string toServerMove(std::string_view move, std::string_view fenBefore = {});

// The moves of one line of a server move list ("  1.  e4  (0:00.000)  c5 ..."):
// only lines that start with a move number are read, and only tokens shaped like
// a move are returned, so header lines and player names are never tried as moves.
std::vector<std::string> moveListLineMoves(std::string_view line);

}  // namespace zw::ics
