#pragma once
// Word splitting shared by the WinBoard and UCI line parsers.
#include <string>
#include <string_view>
#include <vector>

namespace zw::relayon {

inline bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// Engine lines separate words by blanks or tabs; stray CR/LF count as blanks.
inline std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!w.empty()) out.push_back(std::move(w));
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) out.push_back(std::move(w));
    return out;
}

// Host texts that go into a command line: a line break or other control character
// would let a name or a value carry commands of its own.
inline std::string singleLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}

}  // namespace zw::relayon
