/*
 * Turns a game's tags and its flat list of elements back into PGN text, appending to a caller's
 * string. writeTagSection writes the standard roster first (Time after Date when set), then the
 * optional tags and any extra tags. For a start position other than the standard one it adds Setup
 * and FEN, and it ends with a blank line. writeMoveText writes moves, variation brackets, NAGs and
 * comments, numbering moves from firstMove. It breaks lines near 72 columns and wraps comments
 * past 76, then closes with the result.
 */
#include "zw/pgn/pgn_writer.h"

#include <charconv>

#include "zw/chess/notation.h"

namespace zw::pgn {

namespace {

void appendNumber(std::string& out, unsigned long v) {
    char buf[24];
    // 24 bytes hold any 64-bit unsigned value in decimal, which has at most 20 digits.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

void appendTag(std::string& out, std::string_view name, std::string_view value) {
    out += '[';
    out += name;
    out += " \"";
    for (char c : value) {
        // Backslash and quote get a backslash before them, so the value Me "x" is written as Me
        // \"x\" and the closing quote stays unambiguous.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\"]\n";
}

std::string_view orUnknown(std::string_view v) {
    return v.empty() ? std::string_view("?") : v;
}

bool isMarker(const EVAR& m) {
    // A variation marker is an element whose from and to squares are both 0xFF. writeMoveText
    // reads its flags to tell an opening bracket (0) from a closing one.
    return m.from == 0xFF && m.to == 0xFF;
}

}  // namespace

std::string_view resultText(int result) {
    // Any value outside 0 to 3 falls back to the text at index 0.
    return result >= 0 && result <= 3 ? kResultText[result] : kResultText[0];
}

bool isStandardStart(std::string_view fen) {
    // A FEN shorter than the prefix compares unequal, so it counts as a set-up position.
    return fen.substr(0, kStandardFenPrefix.size()) == kStandardFenPrefix;
}

void appendNagText(std::string& out, std::uint32_t nags) {
    for (int i = 0; i < 4; ++i) {
        // Up to four NAGs are packed one per byte, lowest byte first, and zero bytes are skipped.
        // For example, 0x00000302 writes "$2 $3 ", each NAG followed by a blank.
        unsigned b = (nags >> (8 * i)) & 0xFF;
        if (b == 0) continue;
        out += '$';
        appendNumber(out, b);
        out += ' ';
    }
}

void writeTagSection(std::string& out, const PgnTags& t) {
    appendTag(out, "Event", orUnknown(t.event));
    appendTag(out, "Site", orUnknown(t.site));
    // Date is written as stored, without the "?" fallback that the other roster tags get.
    appendTag(out, "Date", t.date);
    if (!t.time.empty()) appendTag(out, "Time", t.time);
    appendTag(out, "Round", orUnknown(t.round));
    appendTag(out, "White", orUnknown(t.white));
    appendTag(out, "Black", orUnknown(t.black));
    appendTag(out, "Result", resultText(t.result));
    // A rating of 0 writes no tag.
    if (t.whiteElo) appendTag(out, "WhiteElo", std::to_string(t.whiteElo));
    if (t.blackElo) appendTag(out, "BlackElo", std::to_string(t.blackElo));
    if (!t.opening.empty()) appendTag(out, "Opening", t.opening);
    if (t.extra)
        for (const auto& [name, value] : *t.extra) appendTag(out, name, value);
    // Setup and FEN come last, after the extra tags.
    if (!isStandardStart(t.startFen)) {
        appendTag(out, "Setup", "1");
        appendTag(out, "FEN", t.startFen);
    }
    out += '\n';
}

void writeMoveText(std::string& out, std::span<const PgnElement> elements, bool withComments,
                   int result, int firstMove) {
    std::size_t count = 0;  // characters on the current line
    bool numberBlack = true;
    char san[chess::kSanBufferSize];
    for (const PgnElement& e : elements) {
        // The break check runs before each element, so the element that crosses 72 columns stays
        // on its line. Comments wrap on their own rule at 76.
        if (count >= 72) {
            out += '\n';
            count = 0;
        }
        if (count != 0) {
            out += ' ';
            ++count;
        }
        if (isMarker(e.move)) {
            out += e.move.flags == 0 ? '(' : ')';
            ++count;
            numberBlack = true;
        } else {
            std::size_t before = out.size();
            bool white = (e.ply & 1) == 0;
            // Black moves get a number only after a marker, after a comment, at the first element
            // or at the start of a line. With firstMove 10, ply 1 writes "10... " and ply 2 writes
            // "11. ".
            if (white || numberBlack || count == 0) {
                appendNumber(out,
                             static_cast<unsigned long>(e.ply < 0 ? 0 : e.ply / 2 + firstMove));
                out += white ? ". " : "... ";
            }
            out.append(san, static_cast<std::size_t>(chess::moveToSan(e.move, san)));
            count += out.size() - before;
            numberBlack = false;
        }
        if (!withComments) continue;
        // A variation marker can hold NAGs (a "$" read right after a nested
        // variation closes), but no text puts them back on it: written, they
        // would land on a move.
        if (e.nags && !isMarker(e.move)) {
            // This blank, the blank appendNagText leaves after each NAG, and the blank put before
            // the comment together give two blanks between "$1" and "{c}".
            out += ' ';
            appendNagText(out, e.nags);
        }
        if (e.comment.empty()) continue;
        // Written character by character so a long comment breaks at its last
        // blank once the line has passed 76 columns.
        std::size_t lastBlank = std::string::npos;
        auto put = [&](char c) {
            out += c;
            ++count;
            if (c == '\n') {
                count = 0;
                lastBlank = std::string::npos;
            } else if (c == ' ') {
                lastBlank = out.size() - 1;
            }
            // Once the line passes 76 columns, the last blank written for this comment becomes the
            // line break; that may be the blank just before its '{'. count then restarts as the
            // characters after it. Blanks from earlier elements are never used, since lastBlank
            // starts empty for each comment.
            if (count > 76 && lastBlank != std::string::npos) {
                out[lastBlank] = '\n';
                count = out.size() - 1 - lastBlank;
                lastBlank = std::string::npos;
            }
        };
        if (count != 0) put(' ');
        put('{');
        for (char c : e.comment) put(c);
        put('}');
        // After a comment the next Black move is numbered again, as in "11. Nf3 {n} 11... Nc6".
        numberBlack = true;
    }
    // The result is always written, even for an empty element list, followed by the blank line
    // that separates games.
    out += ' ';
    out += resultText(result);
    out += "\n\n";
}

}  // namespace zw::pgn
