/*
 * Classifies pasted text as a PGN game, a position or a move list, and splits it for the session.
 * A leading '[', '{' or ';' means PGN. Seven or more slashes in the first 74 characters mean a
 * position, whose first line splits into fields and annotation. Anything else is split into move
 * pieces.
 */
#include "zw/shell/paste_text.h"

#include <algorithm>
#include <cctype>

namespace zw::shell {
namespace {

constexpr std::string_view kSeparators = "\r\n\t,. ";

std::vector<std::string> splitPieces(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = text.find_first_not_of(separators, pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return out;
}

bool isNumber(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

std::string_view skipLeading(std::string_view text) {
    // A fixed three-byte prefix is removed, then every leading byte at or below a space.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    return text;
}

}  // namespace

PastedText classifyPaste(std::string_view text) {
    PastedText out;
    text = skipLeading(text);
    if (text.empty()) return out;
    if (text.front() == '[' || text.front() == '{' || text.front() == ';') {
        out.kind = PastedText::Pgn;
        out.body = std::string(text);
        return out;
    }
    std::string_view head = text.substr(0, 74);
    // A board has seven slashes between its rows, so fewer means a move list. "1.e4" splits into
    // "1" and "e4", since '.' is a separator.
    if (std::count(head.begin(), head.end(), '/') < 7) {
        out.kind = PastedText::MoveList;
        out.moves = splitPieces(text, kSeparators);
        return out;
    }
    out.kind = PastedText::Position;
    std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    // Fields of a position are split at blanks only: "." and "," belong to EPD operands.
    std::vector<std::string> fields = splitPieces(line, " \t");
    // Up to four fields form the body; fields five and six join only when both are numbers. The
    // rest becomes the annotation, so "... w KQkq - bm Nf3;" annotates "bm Nf3;".
    std::size_t used = std::min<std::size_t>(fields.size(), 4);
    if (fields.size() >= 6 && isNumber(fields[4]) && isNumber(fields[5])) used = 6;
    for (std::size_t i = 0; i < used; ++i) {
        if (i) out.body += ' ';
        out.body += fields[i];
    }
    for (std::size_t i = used; i < fields.size(); ++i) {
        if (!out.annotation.empty()) out.annotation += ' ';
        out.annotation += fields[i];
    }
    return out;
}

}  // namespace zw::shell
