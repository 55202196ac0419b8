/*
 * Matches server lines against simple wildcard patterns with captures, and tests whether a piece
 * of text has the shape of a user handle.
 */
#include "zw/ics/pattern.h"

namespace zw::ics {

// Walks the pattern from left to right. A '*' captures up to the first later occurrence of the
// next pattern character, or to the end when it is last or followed by a tab. A tab requires the
// input to end there and only matches when complete is false. Returns the number of characters
// consumed, or -1 on failure. Example: "* says: *" on "Bob says: hi" captures Bob and hi and
// returns 12.
long matchPattern(std::string_view pattern, std::string_view line, bool complete,
                  std::vector<std::string>& caps) {
    caps.clear();
    std::size_t p = 0, i = 0;
    while (p < pattern.size()) {
        const char pc = pattern[p];
        if (pc == '*') {
            if (p + 1 == pattern.size()) {
                caps.emplace_back(line.substr(i));
                return static_cast<long>(line.size());
            }
            const char next = pattern[p + 1];
            std::size_t end;
            if (next == '\t') {
                end = line.size();
            } else {
                end = line.find(next, i);
                if (end == std::string_view::npos) return -1;
            }
            if (end - i > kMaxCapture) return -1;
            caps.emplace_back(line.substr(i, end - i));
            i = end;
            ++p;
        } else if (pc == '\t') {
            if (complete || i != line.size()) return -1;
            ++p;
        } else {
            if (i >= line.size() || line[i] != pc) return -1;
            ++i;
            ++p;
        }
    }
    return static_cast<long>(i);
}

// A handle is 1 to 40 characters with no blank outside brackets, and every bracket it opens must
// be closed. Example: "Name(1500)[7]" qualifies but "Name (1500)" does not.
bool isHandle(std::string_view text) {
    if (text.empty() || text.size() > 40 || text[0] == ' ' || text[0] == '(') return false;
    int depth = 0;
    for (const char c : text) {
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            return false;
    }
    return depth == 0;
}

}  // namespace zw::ics
