#pragma once
// Recognising what pasted text holds, without a controller.
#include <string>
#include <string_view>
#include <vector>

namespace zw::shell {

struct PastedText {
    enum Kind { Empty, Pgn, Position, MoveList } kind = Empty;
    std::string body;                // PGN text, or the position's FEN
    std::string annotation;          // a position's trailing operations or comment
    std::vector<std::string> moves;  // a move list's pieces, numbers included
};

// Skips a UTF-8 byte order mark, control characters and blank lines at the start.
// A game starts with "[" (or a "{" / ";" comment); text with 7 or more "/" in its
// first 74 characters is a position: a FEN keeps its two counters when they are
// numbers, an EPD line's fields after the fourth become the annotation.
PastedText classifyPaste(std::string_view text);

}  // namespace zw::shell
