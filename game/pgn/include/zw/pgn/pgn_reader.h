#pragma once
// The tolerant PGN reader: the tag section, then the movetext, read byte by
// byte. Bytes pass through untouched, so UTF-8 text stays as it is. Reading stops
// at the first token it cannot use and keeps what came before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zw::pgn {

// What the movetext reader does to the game.
class MoveTextSink {
  public:
    virtual ~MoveTextSink() = default;
    // Inserts a move at the cursor without looking for an existing equal move;
    // the new element's index, or -1 when the text is no single legal move.
    virtual int insertMove(std::string_view text) = 0;
    virtual void moveBackward() = 0;
    virtual int cursor() = 0;
    virtual void setCursor(int index) = 0;
    virtual void setGameComment(std::string_view text) = 0;
    virtual void setComment(int index, std::string_view text) = 0;
    virtual void setNags(int index, std::uint32_t nags) = 0;
};

enum class StopReason {
    End,             // the text ran out
    Result,          // a result token: "*", "1-0", "0-1", "1/2-1/2"
    Unplayable,      // a move token that is no single legal move
    TooDeep,         // a "(" beyond kMaxVariationDepth open variations
    UnmatchedClose,  // a ")" without an open variation
    OpenComment,     // a "{" without its "}"
    UnknownToken,    // a word that is no move: a piece letter no notation knows
};
std::string_view stopReasonText(StopReason r);

struct ReadOutcome {
    StopReason reason = StopReason::End;
    std::size_t offset = 0;  // where the stopping token begins (the text's size at End)
    std::size_t tokenSize = 0;
    int moves = 0;  // moves inserted
    // True when the reading ended at the text's end or at its result.
    bool complete() const { return reason == StopReason::End || reason == StopReason::Result; }
};

inline constexpr int kMaxVariationDepth = 30;

ReadOutcome readMoveText(std::string_view text, MoveTextSink& sink);

// Reads the tag lines at the start of `text`, calling tag(name, value) for each,
// with escapes taken out of the value; returns the offset where the movetext
// starts. `scratch` is reused for the unescaped values.
template <class OnTag>
std::size_t readTagSection(std::string_view text, std::string& scratch, OnTag&& tag);

// A leading run of "$n" NAGs separated by blanks, packed into up to four bytes
// (lowest first; further NAGs are dropped), and the text after it and the blanks
// that follow.
struct NagPrefix {
    std::uint32_t nags = 0;
    std::string_view rest;
};
NagPrefix splitNagPrefix(std::string_view text);

// Tag values. The date: year, month after the first ".", day after the second;
// anything that is no number reads as 0.
struct TagDate {
    unsigned year = 0, month = 0, day = 0;
};
TagDate parseTagDate(std::string_view v);
// The leading decimal number, or 0.
unsigned parseTagNumber(std::string_view v);
// 1 "1-0", 2 "0-1", 3 "1/2-1/2", anything else 0.
int parseResultText(std::string_view v);

// ---- implementation ----

namespace detail {
inline bool controlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
inline bool control(char c) {
    return static_cast<unsigned char>(c) < 32;
}
}  // namespace detail

// Where the tag at the start of `line` ("[" first) ends: just after its "]",
// found after the quoted value (escapes honoured); npos when it has none.
// Exporters put the result, or other tags, behind the last tag on its line.
inline std::size_t tagEnd(std::string_view line) {
    std::size_t p = line.find('"');
    if (p == std::string_view::npos) return p;
    for (++p; p < line.size() && line[p] != '"'; ++p)
        if (line[p] == '\\') ++p;
    if (p >= line.size()) return std::string_view::npos;
    const std::size_t close = line.find(']', p);
    return close == std::string_view::npos ? close : close + 1;
}

template <class OnTag>
std::size_t readTagSection(std::string_view text, std::string& scratch, OnTag&& tag) {
    std::size_t i = 0, n = text.size();
    auto skipBlank = [&] {
        while (i < n && detail::controlOrBlank(text[i])) ++i;
    };
    skipBlank();
    while (i < n && text[i] == '[') {
        std::size_t end = i;
        while (end < n && !detail::control(text[end])) ++end;
        // What follows the tag on its line (movetext, another tag) is read on.
        const std::size_t tagLength = tagEnd(text.substr(i, end - i));
        if (tagLength != std::string_view::npos) end = i + tagLength;
        std::string_view line = text.substr(i + 1, end - i - 1);
        i = end;
        std::size_t p = 0;
        while (p < line.size() && line[p] == ' ') ++p;
        std::size_t nameStart = p;
        while (p < line.size() && line[p] != ' ' && line[p] != '"') ++p;
        std::string_view name = line.substr(nameStart, p - nameStart);
        while (p < line.size() && line[p] == ' ') ++p;
        if (p < line.size() && line[p] == '"') {
            scratch.clear();
            bool closed = false;
            for (++p; p < line.size(); ++p) {
                char c = line[p];
                if (c == '\\' && p + 1 < line.size()) {
                    scratch += line[++p];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    scratch += c;
                }
            }
            if (closed) tag(name, std::string_view(scratch));
        }
        skipBlank();
    }
    return i;
}

}  // namespace zw::pgn
