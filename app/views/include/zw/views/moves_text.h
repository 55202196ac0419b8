#pragma once
// The moves list as formatted text runs, without widgets: each run knows its
// style, its variation level and the move-list entry it belongs to, so a view
// can draw it and map a click back to a move.
#include <cstdint>
#include <string>
#include <vector>

#include "zw/partitur/ipartitur.h"

namespace zw::views {

enum class RunStyle { Standard, Moves, Variation, Annotation, Info };

struct TextRun {
    std::string text;
    RunStyle style = RunStyle::Standard;
    int level = 0;            // variation depth of the entry
    std::int32_t entry = -1;  // the move-list entry; -1 header and result
    bool move = false;        // the run is the move itself (a click target)
};

struct MovesOptions {
    bool annotations = true;
    bool scores = true;         // engine scores stored with the moves
    bool clocks = true;         // clock times stored with the moves
    bool details = false;       // the game's tags as a header
    bool longNotation = false;  // "Ng1-f3" instead of "Nf3"
    bool figurines = false;     // chess symbols for the piece letters
};

// Everything before the first entry: the header and the game's opening comment.
std::vector<TextRun> headerRuns(IPartitur4* game, const MovesOptions& options);
// One entry of the move list: a variation bracket, or a move with its number,
// symbols, score, clock time and annotation.
std::vector<TextRun> entryRuns(IPartitur4* game, std::int32_t entry, const MovesOptions& options);
// The result line; empty while the game runs.
std::vector<TextRun> resultRuns(IPartitur4* game);
// The whole list.
std::vector<TextRun> movesText(IPartitur4* game, const MovesOptions& options);
// The runs' text joined.
std::string plainText(const std::vector<TextRun>& runs);

}  // namespace zw::views
