#pragma once
// The style 12 board line: "<12> " followed by the position, the clocks and the
// last move of one game. Parsing reads fields by blanks, bounded, never by a
// format string built from server text.
#include <optional>
#include <string>
#include <string_view>

namespace zw::ics {

struct Style12 {
    std::string rows[8];  // rank 8 first, "-" for an empty square
    char side = 'W';
    int doublePawnFile = -1;
    bool castle[4] = {};  // White short, White long, Black short, Black long
    int halfMoves = 0;
    int game = 0;
    std::string white, black;
    int relation = 0;
    int initialMinutes = 0, increment = 0;
    int whiteMaterial = 0, blackMaterial = 0;
    int whiteSeconds = 0, blackSeconds = 0;
    int moveNumber = 1;
    std::string verboseMove;  // "P/e2-e4", "o-o", "none"
    std::string moveTime;
    std::string shortMove;  // "e4"
    bool flip = false;

    // The position as FEN; the move number is the line's own.
    std::string fen() const;
    // Plies played before this position.
    int ply() const { return 2 * moveNumber - 2 + (side == 'B' ? 1 : 0); }
    // The previous move in coordinates ("e2e4", "e7e8q", "O-O"); empty when none.
    std::string previousMove() const;
};

// The text after "<12> "; nothing for a line with too few or malformed fields.
std::optional<Style12> parseStyle12(std::string_view text);

}  // namespace zw::ics
