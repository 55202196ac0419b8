#pragma once
// The game's line up to the current move as the book manager takes it for
// "Add variation" and "Delete variation": an optional start position, the
// side the line is played for, its score, and the moves.
#include <string>
#include <vector>

#include "zw/partitur/ipartitur.h"

namespace zw::books {

struct GameLine {
    std::string startFen;            // empty: the normal start position
    int firstPly = 0;                // even: White's move
    std::vector<std::string> moves;  // SAN, from the start to the current move
};

// The moves leading to the game's current move, through the variations it sits in.
GameLine currentLine(IPartitur4* game);

struct VariationText {
    std::string text;
    int plies = 0;  // moves written (the text stays near 2,000 characters)
};

// play: 0 both sides, 1 White, 2 Black.
VariationText variationText(const GameLine& line, int play, int score, bool minimax);
// The moves alone, as a deletion takes them; a deletion always starts from the
// normal start position.
VariationText movesText(const GameLine& line);

}  // namespace zw::books
