#include <cstring>

#include "zw/transfol/readers.h"

namespace zw::transfol {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool endsWithResult(std::string_view line) {
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    for (const char* r : {"1-0", "0-1", "1/2-1/2", "*"})
        if (line.ends_with(r)) return true;
    return false;
}

}  // namespace

// A game is its tag lines and the movetext after them. It ends where a tag line
// follows movetext (outside a comment), or at a blank line after movetext that
// ended with a result, so that files of games without tags split too.
bool PgnSplitter::next(std::string_view* game) {
    const std::size_t size = text_.size();
    std::size_t p = pos_;
    if (p == 0 && text_.starts_with("\xEF\xBB\xBF")) p = 3;
    while (p < size && blank(text_[p])) ++p;
    if (p >= size) {
        pos_ = size;
        return false;
    }
    const std::size_t start = p;
    bool moves = false, inComment = false, lastResult = false;
    while (p < size) {
        const char* nl = static_cast<const char*>(std::memchr(text_.data() + p, '\n', size - p));
        const std::size_t end = nl ? static_cast<std::size_t>(nl - text_.data()) + 1 : size;
        const std::string_view line = text_.substr(p, end - p);
        if (!inComment && line[0] == '[') {
            if (moves) break;
            p = end;
            continue;
        }
        if (!inComment && line[0] == '%') {
            p = end;
            continue;
        }
        bool empty = true;
        for (char c : line) {
            if (inComment) {
                if (c == '}') inComment = false;
                empty = false;
            } else if (c == '{') {
                inComment = true;
                empty = false;
            } else if (c == ';') {
                empty = false;
                break;  // the rest of the line is a comment
            } else if (!blank(c)) {
                empty = false;
            }
        }
        if (!empty) {
            moves = true;
            lastResult = !inComment && endsWithResult(line);
        } else if (moves && lastResult) {
            p = end;
            break;
        }
        p = end;
    }
    *game = text_.substr(start, p - start);
    pos_ = p;
    return true;
}

}  // namespace zw::transfol
