/*
 * Cuts a whole PGN text into one game at a time. PgnSplitter keeps the text and a read position.
 * Each call of next skips blank lines, then walks the text line by line and returns the stretch
 * from the game's first line up to the line that starts the next game. A new game starts at a tag
 * line once movetext has been seen. For games without tags, it starts at a move number that
 * follows a result and a blank line. Brace comments are followed across lines, so brackets or
 * numbers inside them do not split a game.
 */
#include "zw/pgn/pgn_split.h"

#include <cstring>

#include "zw/pgn/pgn_reader.h"

namespace zw::pgn {

namespace {

// Blanks within a line only. '\n' is left out so that trim and the line scan never cross a line
// end; next tests for it on its own where it skips whole lines.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool nameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The line's last word is a game result.
bool endsWithResult(std::string_view line) {
    line = trim(line);
    // A result counts only as a word of its own. "e5 1-0" and "{x}1-0" match, but "Ra1-0" does
    // not, since the character before "1-0" is 'a'.
    for (std::string_view r : {"1-0", "0-1", "1/2-1/2", "*"}) {
        if (!line.ends_with(r)) continue;
        const std::size_t before = line.size() - r.size();
        if (before == 0 || blank(line[before - 1]) || line[before - 1] == '}' ||
            line[before - 1] == ')')
            return true;
    }
    return false;
}

// A move number ("1." or "12...") begins the text.
bool startsWithMoveNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // "1." and "12..." pass. "12" alone fails because a '.' must follow the digits, and "e4" fails
    // because no digit comes first.
    return i > 0 && i < text.size() && text[i] == '.';
}

}  // namespace

bool looksLikeTagLine(std::string_view line) {
    line = trim(line);
    if (line.size() < 5 || line.front() != '[' || line.back() != ']') return false;
    std::size_t i = 1;
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t nameStart = i;
    while (i < line.size() && nameChar(line[i])) ++i;
    if (i == nameStart) return false;
    while (i < line.size() && blank(line[i])) ++i;
    // The opening quote must stand before the last quote, which sits just inside the ']'. '[A ""]'
    // passes with i = 3 and the closing quote at 4. '[A "]' fails because both positions name the
    // same quote.
    return i < line.size() && line[i] == '"' && line[line.size() - 2] == '"' && i < line.size() - 2;
}

PgnSplitter::PgnSplitter(std::string_view file) : text_(file) {
    // A UTF-8 byte order mark at the very start is stepped over, so the first game begins at its
    // own first character.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool PgnSplitter::next(std::string_view& game) {
    const std::size_t n = text_.size();
    const char* s = text_.data();
    // Skip blank lines before the game.
    while (pos_ < n && (blank(s[pos_]) || s[pos_] == '\n')) ++pos_;
    // Only blank lines remain, so there is no further game.
    if (pos_ >= n) return false;
    const std::size_t start = pos_;
    bool seenMoves = false;
    bool inComment = false;
    // Games without tags: a result, a blank line and a move number start the next.
    bool endedWithResult = false, blankAfterResult = false;
    // Comments open or close in movetext; a ";" ends what is read of the line.
    auto scanMoves = [&](std::string_view moves) {
        for (char d : moves) {
            if (inComment) {
                if (d == '}') inComment = false;
            } else if (d == '{') {
                inComment = true;
            } else if (d == ';') {
                break;
            }
        }
    };
    std::size_t line = pos_;
    while (line < n) {
        const void* nl = std::memchr(s + line, '\n', n - line);
        std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : n;
        std::string_view text = text_.substr(line, end - line);
        std::size_t first = 0;
        while (first < text.size() && blank(text[first])) ++first;
        if (first >= text.size()) {
            // A blank line counts only if the last nonblank line ended with a result.
            // endedWithResult survives further blank lines, so several blank lines in a row still
            // mark a tagless boundary.
            blankAfterResult = endedWithResult;
        } else {
            char c = text[first];
            // This is the tagless boundary: a result, a blank line, then a move number outside any
            // comment. The returned game stops before this line, and pos_ points at it for the
            // next call.
            if (blankAfterResult && !inComment && startsWithMoveNumber(text.substr(first))) {
                pos_ = line;
                game = text_.substr(start, line - start);
                return true;
            }
            // Inside an open comment, a '[' line only counts as a tag when it has the full shape
            // of one. Other '[' lines fall to the last branch and are scanned as movetext.
            if (c == '[' && (!inComment || looksLikeTagLine(text))) {
                if (seenMoves) {
                    pos_ = line;
                    game = text_.substr(start, line - start);
                    return true;
                }
                // A tag line closes a comment left open, so a missing '}' cannot swallow the games
                // that follow.
                inComment = false;
                // Movetext on the tag's own line ("[EventDate \"...\"] 0-1"): the
                // game has begun, so the next tag section is the next game.
                std::string_view rest = text.substr(first);
                // tagEnd gives the offset after each complete tag. The loop stops at text that is
                // not a tag, or at a tag that does not close; that tag still starts with '[' and
                // so is not taken as moves.
                for (std::size_t end; rest.size() > 0 && rest.front() == '[' &&
                                      (end = tagEnd(rest)) != std::string_view::npos;) {
                    rest = trim(rest.substr(end));
                }
                if (!rest.empty() && rest.front() != '[') {
                    seenMoves = true;
                    scanMoves(rest);
                }
            } else if (c == '%' && !inComment) {
                // A '%' escape line counts as movetext but is not scanned, so braces in it neither
                // open nor close comments.
                seenMoves = true;
            } else {
                seenMoves = true;
                scanMoves(text.substr(first));
            }
            // Only a movetext line that leaves no comment open can end with a result. Tag lines
            // without moves and escape lines never do.
            endedWithResult = seenMoves && !inComment && c != '%' && endsWithResult(text);
            blankAfterResult = false;
        }
        line = end + 1;
    }
    // No further boundary was found, so the rest of the text is the last game.
    pos_ = n;
    game = text_.substr(start);
    return true;
}

}  // namespace zw::pgn
