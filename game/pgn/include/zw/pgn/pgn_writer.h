#pragma once
// PGN text of a game: the tag section and the movetext, lines broken near 72
// columns (comments near 76).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zw/engine/chess_records.h"

namespace zw::pgn {

// Indexed by the game's result number.
inline constexpr std::string_view kResultText[4] = {"*", "1-0", "0-1", "1/2-1/2"};
std::string_view resultText(int result);

// The first 50 characters of the standard start's FEN.
inline constexpr std::string_view kStandardFenPrefix =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq";
bool isStandardStart(std::string_view fen);

// Tags as name and value, in the order they were read.
using TagList = std::vector<std::pair<std::string, std::string>>;

struct PgnTags {
    std::string_view event, site, date, round, white, black, opening;
    std::string time;  // empty when no time is set
    int result = 0;
    unsigned whiteElo = 0, blackElo = 0;
    std::string_view startFen;       // the start position's FEN
    const TagList* extra = nullptr;  // written after the others, before Setup and FEN
};

// One element of the move list as the writer sees it.
struct PgnElement {
    EVAR move{};  // markers: from = to = 0xFF, flags 0 "(" or 1 ")"
    std::int16_t ply = 0;
    std::uint32_t nags = 0;
    std::string_view comment;
};

// "$n " for every non-zero byte, lowest first.
void appendNagText(std::string& out, std::uint32_t nags);
// The tag section with its closing empty line. Values are written with a
// backslash before '"' and '\', which the reader takes away again.
void writeTagSection(std::string& out, const PgnTags& tags);
// The movetext of `elements` followed by " <result>\n\n". Element plies count from
// the start position; `firstMove` is the start's full-move number.
void writeMoveText(std::string& out, std::span<const PgnElement> elements, bool withComments,
                   int result, int firstMove = 1);

}  // namespace zw::pgn
