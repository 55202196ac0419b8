/*
 * Turns a game's entries into styled text runs for a moves list. First comes an optional header of
 * game tags and the game comment, then for each entry its move number, move with symbols, score
 * and clock, and comment, with variations in brackets, and finally the result. Each run carries
 * its style, its variation level and the index of its entry, or -1, so a view can both render the
 * text and map it back to entries. movesText joins the three parts in order, while incremental
 * views call headerRuns, entryRuns and resultRuns themselves.
 */
#include "zw/views/moves_text.h"

#include "zw/views/view_text.h"

namespace zw::views {

namespace {

constexpr std::size_t kLongAnnotation = 20;  // after this, Black's move gets its number again

std::int32_t packedAt(IPartitur4* game, std::int32_t ix, bool* ok) {
    std::int32_t m = 0;
    *ok = game->Moves(ix, &m) == S_OK;
    return m;
}

int levelOf(IPartitur4* game, std::int32_t ix) {
    std::int32_t level = 0;
    // A failed query counts as the main line.
    return game->BracketLevel(ix, &level) == S_OK ? level : 0;
}

std::string annotationOf(IPartitur4* game, std::int32_t ix) {
    std::string text;
    return game->get_Annotations(ix, &text) == S_OK ? text : std::string{};
}

// Black's move carries its number at the start, after a bracket and after a
// long annotation.
bool blackNeedsNumber(IPartitur4* game, std::int32_t ix, const MovesOptions& options) {
    if (ix == 0) return true;
    bool ok = false;
    const std::int32_t prev = packedAt(game, ix - 1, &ok);
    if (!ok || isOpenMarker(prev) || isCloseMarker(prev)) return true;
    if (options.annotations && annotationOf(game, ix - 1).size() > kLongAnnotation) return true;
    return false;
}

RunStyle styleOf(int level) {
    return level == 0 ? RunStyle::Moves : RunStyle::Variation;
}

}  // namespace

std::vector<TextRun> headerRuns(IPartitur4* game, const MovesOptions& options) {
    std::vector<TextRun> runs;
    // The White and Black lines always appear, even when empty; the other tags appear only with a
    // value. A blank line ends the block.
    if (options.details) {
        std::string text;
        auto line = [&](const char* label, std::string value, bool always) {
            if (value.empty() && !always) return;
            text += label;
            text += value;
            text += '\n';
        };
        std::string v;
        line("Event: ", game->get_Event(&v) == S_OK ? v : "", false);
        line("Site: ", game->get_Site(&v) == S_OK ? v : "", false);
        line("Round: ", game->get_Round(&v) == S_OK ? v : "", false);
        line("Date: ", game->get_Date(&v) == S_OK ? v : "", false);
        line("White: ", game->get_White(&v) == S_OK ? v : "", true);
        line("Black: ", game->get_Black(&v) == S_OK ? v : "", true);
        line("Opening: ", game->get_Opening(&v) == S_OK ? v : "", false);
        text += '\n';
        runs.push_back({text, RunStyle::Standard, 0, -1, false});
    }
    if (options.annotations) {
        std::string comment;
        // Index -1 reads the comment of the game as a whole.
        if (game->get_Annotations(-1, &comment) == S_OK && !comment.empty())
            runs.push_back({comment + "\n", RunStyle::Annotation, 0, -1, false});
    }
    return runs;
}

std::vector<TextRun> entryRuns(IPartitur4* game, std::int32_t ix, const MovesOptions& options) {
    std::vector<TextRun> runs;
    bool ok = false;
    const std::int32_t packed = packedAt(game, ix, &ok);
    if (!ok) return runs;  // an entry that cannot be read is left out
    const int level = levelOf(game, ix);
    if (isOpenMarker(packed)) {
        bool prevOk = false;
        const std::int32_t prev = ix > 0 ? packedAt(game, ix - 1, &prevOk) : 0;
        // The newline before "(" is left out when nothing precedes it or when a ")" has just ended
        // its own line.
        const bool fresh = ix == 0 || !prevOk || isCloseMarker(prev);
        runs.push_back({fresh ? "( " : "\n( ", styleOf(level), level, ix, false});
        return runs;
    }
    if (isCloseMarker(packed)) {
        // The ")" run takes one level deeper than the marker reports. Its trailing break, which
        // the view reads as a return to the parent level, then lands on the marker's own level.
        runs.push_back({")\n", styleOf(level + 1), level + 1, ix, false});
        return runs;
    }
    std::int32_t ply = 0;
    game->PlyNumber(ix, &ply);
    // Even ply numbers are White's: ply 0 is "1." and ply 1 is "1...".
    const bool white = ply % 2 == 0;
    std::string number;
    if (white) {
        number = std::to_string(ply / 2 + 1) + ". ";
        // Every tenth move starts a line: short paragraphs keep appending to a
        // long game cheap, as only the last one is laid out again.
        bool prevOk = false;
        const std::int32_t prev = ix > 0 ? packedAt(game, ix - 1, &prevOk) : 0;
        // Ply 20 is move 11, and 20/2 is 10, so "11. " opens a new line, unless a bracket marker
        // just before it already broke the line.
        if (ply > 0 && ply / 2 % 10 == 0 && prevOk && !isCloseMarker(prev) && !isOpenMarker(prev))
            number.insert(0, "\n");
    } else if (blackNeedsNumber(game, ix, options))
        number = std::to_string(ply / 2 + 1) + "... ";
    std::int32_t nags = 0;
    game->get_Nag(ix, &nags);
    const RunStyle style = styleOf(level);
    if (!number.empty()) runs.push_back({number, style, level, ix, false});
    // The move run is the only one passed with true as its last field.
    runs.push_back({moveTextOfPacked(packed, options.longNotation, options.figurines) +
                        nagsText(static_cast<std::uint32_t>(nags)),
                    style, level, ix, true});
    std::string info;
    std::int16_t score = 0;
    // A move without an engine's judgement stores 0: only a real score is shown.
    if (options.scores && game->get_Scores(ix, &score) == S_OK && score != 0 && score != -32767)
        info += scoreText(score);
    std::int32_t clock = 0;
    // Likewise a move played without a running clock stores 0.
    if (options.clocks && game->get_ClockTimes(ix, &clock) == S_OK && clock > 0) {
        const std::string t = clockText(clock);
        if (!t.empty()) info += (info.empty() ? "" : " ") + t;
    }
    // The space after the move belongs to the same entry, so that entry's text stays contiguous.
    runs.push_back({" ", style, level, ix, false});
    if (!info.empty()) runs.push_back({"[" + info + "] ", RunStyle::Info, level, ix, false});
    if (options.annotations) {
        const std::string comment = annotationOf(game, ix);
        if (!comment.empty())
            runs.push_back({comment + " ", level == 0 ? RunStyle::Annotation : RunStyle::Variation,
                            level, ix, false});
    }
    return runs;
}

std::vector<TextRun> resultRuns(IPartitur4* game) {
    std::int16_t result = 0;
    if (game->get_Result(&result) != S_OK) return {};
    static const char* const kTexts[] = {"", "\n1-0", "\n0-1", "\n1/2-1/2"};
    // Only result values 1 to 3 produce text; any other value leaves no run.
    if (result < 1 || result > 3) return {};
    return {{kTexts[result], RunStyle::Standard, 0, -1, false}};
}

std::vector<TextRun> movesText(IPartitur4* game, const MovesOptions& options) {
    std::vector<TextRun> runs = headerRuns(game, options);
    std::int32_t count = 0;
    if (game->Count(&count) != S_OK) count = 0;
    for (std::int32_t ix = 0; ix < count; ++ix) {
        auto entry = entryRuns(game, ix, options);
        runs.insert(runs.end(), std::make_move_iterator(entry.begin()),
                    std::make_move_iterator(entry.end()));
    }
    auto tail = resultRuns(game);
    runs.insert(runs.end(), tail.begin(), tail.end());
    return runs;
}

std::string plainText(const std::vector<TextRun>& runs) {
    std::string out;
    for (const auto& r : runs) out += r.text;
    return out;
}

}  // namespace zw::views
