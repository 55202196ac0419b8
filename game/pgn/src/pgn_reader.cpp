/*
 * Reads PGN movetext into a MoveTextSink and parses tag values. readMoveText walks the text once
 * and classes each character with the shared token table. Moves go to insertMove, NAG runs to
 * setNags, and comments to setComment or setGameComment. Parentheses move the sink's cursor
 * through a stack of the moves each variation branched from. It stops at a result, at the end of
 * the text, or at the first token it cannot use, and reports the offset, the token size and the
 * number of moves read.
 */
#include "zw/pgn/pgn_reader.h"

#include <array>
#include <cstring>
#include <string>

#include "zw/pgn/token_classes.h"

namespace zw::pgn {

namespace {

bool is(char c, std::uint8_t classes) {
    return isTokenClass(c, classes);
}

bool isResult(std::string_view t) {
    return t == "1-0" || t == "0-1" || t == "1/2-1/2";
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string_view stopReasonText(StopReason r) {
    switch (r) {
        case StopReason::End:
            return "end";
        case StopReason::Result:
            return "result";
        case StopReason::Unplayable:
            return "unplayable move";
        case StopReason::TooDeep:
            return "variations nested too deep";
        case StopReason::UnmatchedClose:
            return "')' without a variation";
        case StopReason::OpenComment:
            return "comment without '}'";
        case StopReason::UnknownToken:
            return "no move: unknown piece letter";
    }
    return "?";
}

NagPrefix splitNagPrefix(std::string_view text) {
    NagPrefix out;
    std::size_t i = 0, n = text.size();
    int packed = 0;
    // Each "$" starts an entry whose digits are read even if its value is dropped, and blanks
    // after the last entry are taken too. Example: "$1 $300 $14 text" keeps 1 | 14 << 8 and leaves
    // "text".
    while (i < n && text[i] == '$') {
        ++i;
        unsigned v = 0;
        bool digits = false;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            // Capping the growth keeps a long digit run from overflowing; such a value is above
            // 255 and is dropped.
            if (v < 100000) v = v * 10 + static_cast<unsigned>(text[i] - '0');
            digits = true;
            ++i;
        }
        // A NAG number is one byte; others (and "$0") carry nothing to keep.
        if (digits && v > 0 && v <= 255 && packed < 4) out.nags |= v << (8 * packed++);
        std::size_t j = i;
        while (j < n && blank(text[j])) ++j;
        if (j < n && text[j] == '$') {
            i = j;
            continue;
        }
        i = j;
        break;
    }
    out.rest = text.substr(i);
    return out;
}

unsigned parseTagNumber(std::string_view v) {
    unsigned n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        if (n > 100000000) return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

TagDate parseTagDate(std::string_view v) {
    TagDate d;
    d.year = parseTagNumber(v);
    std::size_t dot = v.find('.');
    if (dot == std::string_view::npos) return d;
    v.remove_prefix(dot + 1);
    d.month = parseTagNumber(v);
    dot = v.find('.');
    if (dot == std::string_view::npos) return d;
    d.day = parseTagNumber(v.substr(dot + 1));
    return d;
}

// The numbers follow kResultText's indices; "*" and any other text give 0.
int parseResultText(std::string_view v) {
    if (v == "1-0") return 1;
    if (v == "0-1") return 2;
    if (v == "1/2-1/2") return 3;
    return 0;
}

ReadOutcome readMoveText(std::string_view text, MoveTextSink& sink) {
    ReadOutcome out;
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    // current is the sink index of the last move read, or -1 before any move. stack keeps it for
    // each open "(" so that ")" can return to it.
    int current = -1;
    int stack[kMaxVariationDepth];
    int depth = 0;
    bool afterOpen = false;  // a "(" was read and no move yet in its variation
    bool hasPending = false;
    std::string pending;
    // Comments in a row all belong to one place; they are joined, not replaced.
    bool commentRun = false;
    std::string joined;
    // True at the start of the text and after each newline, where "%" starts a line that is
    // skipped.
    bool lineStart = true;

    auto nonAscii = [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; };
    auto wordEnd = [&](std::size_t from) {
        while (from < n && (is(s[from], kMovePart | kWord) || nonAscii(s[from]))) ++from;
        return from;
    };
    auto stop = [&](StopReason r, std::size_t at, std::size_t size) {
        out.reason = r;
        out.offset = at;
        out.tokenSize = size;
        return out;
    };

    while (i < n) {
        char c = s[i];
        if (c == '%' && lineStart) {
            const void* nl = std::memchr(s + i, '\n', n - i);
            // The newline itself is read next and sets lineStart again.
            i = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : n;
            continue;
        }
        lineStart = c == '\n';
        if (c == '$') {
            std::size_t start = i;
            std::size_t end = i;
            // The run ends after its last number; blanks before a following "$" belong to it.
            while (end < n && s[end] == '$') {
                ++end;
                while (end < n && s[end] >= '0' && s[end] <= '9') ++end;
                std::size_t j = end;
                while (j < n && blank(s[j])) ++j;
                if (j < n && s[j] == '$') end = j;
            }
            // NAGs before the first move have no element and are dropped; otherwise the run goes
            // to the current move.
            NagPrefix nag = splitNagPrefix(text.substr(start, end - start));
            if (current >= 0) sink.setNags(current, nag.nags);
            i = end;
        } else if (c == '{') {
            const void* close = std::memchr(s + i + 1, '}', n - i - 1);
            // An unclosed comment stops the reading, with the rest of the text as its token.
            if (!close) return stop(StopReason::OpenComment, i, n - i);
            std::size_t end = static_cast<std::size_t>(static_cast<const char*>(close) - s);
            std::string_view comment = text.substr(i + 1, end - i - 1);
            if (commentRun) {
                joined += ' ';
                joined += comment;
            } else {
                joined.assign(comment);
                commentRun = true;
            }
            // A comment right after "(" waits for the variation's first move, and one before any
            // move is the game comment. Each call passes the whole joined run, so the last call
            // carries every comment of the run.
            if (afterOpen) {
                pending = joined;
                hasPending = true;
            } else if (current < 0) {
                sink.setGameComment(joined);
            } else {
                sink.setComment(current, joined);
            }
            i = end + 1;
        } else if (c == '(') {
            if (depth == kMaxVariationDepth) return stop(StopReason::TooDeep, i, 1);
            stack[depth++] = current;
            // The sink steps back one move so the variation's moves replace it, and its cursor
            // becomes current.
            sink.moveBackward();
            current = sink.cursor();
            afterOpen = true;
            hasPending = false;
            commentRun = false;
            ++i;
        } else if (c == ')') {
            if (depth == 0) return stop(StopReason::UnmatchedClose, i, 1);
            current = stack[--depth];
            sink.setCursor(current);
            afterOpen = false;
            hasPending = false;
            commentRun = false;
            ++i;
        } else if (c == '*') {
            return stop(StopReason::Result, i, 1);
        } else if (is(c, kNumberStart)) {
            std::size_t end = i + 1;
            while (end < n && is(s[end], kNumberPart)) ++end;
            if (isResult(text.substr(i, end - i))) return stop(StopReason::Result, i, end - i);
            i = end;
        } else if (is(c, kWord) && !is(c, kMoveStart)) {
            // Skipped, its rest would read as another move ("Xf3" as "f3").
            return stop(StopReason::UnknownToken, i, wordEnd(i + 1) - i);
        } else if (nonAscii(c)) {
            // Likewise a figurine or other symbol glued to a move.
            std::size_t end = i + 1;
            while (end < n && nonAscii(s[end])) ++end;
            if (end < n && is(s[end], kWord))
                return stop(StopReason::UnknownToken, i, wordEnd(end) - i);
            i = end;
        } else if (is(c, kMoveStart)) {
            std::size_t end = i + 1;
            while (end < n && is(s[end], kMovePart)) ++end;
            std::string_view token = text.substr(i, end - i);
            int ix = sink.insertMove(token);
            if (ix < 0) {
                // "0-1" starts with "0", a move start, so it arrives here; insertMove fails on it
                // and it is reported as a result.
                return stop(token == "0-1" ? StopReason::Result : StopReason::Unplayable, i,
                            end - i);
            }
            ++out.moves;
            current = ix;
            // The waiting comment goes to the element just before the variation's first move.
            if (afterOpen && hasPending && ix > 0) sink.setComment(ix - 1, pending);
            afterOpen = false;
            hasPending = false;
            commentRun = false;
            i = end;
        } else {
            ++i;
        }
    }
    out.offset = n;
    return out;
}

}  // namespace zw::pgn
