// Where the game object's movetext reading may stop once a game has given the
// plies a book takes. The tokens are classed as the game object's reader classes
// them, so the text before the cut reads exactly as it does in the whole game.
#include <array>
#include <cstdint>
#include <string>

#include "zw/pgn/pgn_reader.h"
#include "zw/pgn/token_classes.h"
#include "zw/transfol/readers.h"

namespace zw::transfol {

namespace {

using pgn::kMovePart;
using pgn::kMoveStart;
using pgn::kNumberPart;
using pgn::kNumberStart;

bool is(char c, std::uint8_t classes) {
    return pgn::isTokenClass(c, classes);
}

}  // namespace

std::size_t mainLineCut(std::string_view game, int plies) {
    if (plies < 0) return game.size();
    std::string scratch;
    std::size_t i = pgn::readTagSection(game, scratch, [](std::string_view, std::string_view) {});
    const std::size_t n = game.size();
    int depth = 0;
    int moves = 0;
    bool lineStart = true;
    while (i < n) {
        const char c = game[i];
        if (c == '%' && lineStart) {
            const auto nl = game.find('\n', i);
            i = nl == std::string_view::npos ? n : nl;
            continue;
        }
        lineStart = c == '\n';
        if (c == '$') {
            // A run of "$n", blanks between them included.
            std::size_t end = i;
            while (end < n && game[end] == '$') {
                ++end;
                while (end < n && game[end] >= '0' && game[end] <= '9') ++end;
                std::size_t j = end;
                while (j < n &&
                       (game[j] == ' ' || game[j] == '\t' || game[j] == '\r' || game[j] == '\n'))
                    ++j;
                if (j < n && game[j] == '$') end = j;
            }
            i = end;
        } else if (c == '{') {
            const auto close = game.find('}', i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
        } else if (c == '(') {
            ++depth;
            ++i;
        } else if (c == ')') {
            if (depth == 0) break;
            --depth;
            ++i;
        } else if (c == '*') {
            break;
        } else if (is(c, kNumberStart)) {
            ++i;
            while (i < n && is(game[i], kNumberPart)) ++i;
        } else if (is(c, kMoveStart)) {
            // The next main-line move: everything before it (comments, annotations
            // and variations of the last wanted move) stays.
            if (depth == 0 && moves++ == plies) return i;
            ++i;
            while (i < n && is(game[i], kMovePart)) ++i;
        } else {
            ++i;  // anything the reader passes over
        }
    }
    return n;
}

}  // namespace zw::transfol
