/*
 * Reads and writes EPD lines. parseRecord takes four position fields or the word "startpos", then
 * optional move counters, then opcode-and-operand operations. writeRecord emits the same parts,
 * quoting where needed, so its output parses back to an equal record. readSuite runs parseRecord
 * over each line of a stream and keeps the records with their line numbers and the failures with
 * theirs. A Record keeps its operations in first-seen order, and set replaces an operation in
 * place rather than adding a second one.
 */
#include "zw/epd/epd.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <istream>

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"

namespace zw::epd {
namespace {

// What "startpos" expands to. It has no counters, so fen() supplies "0 1" and writeRecord writes
// it back without them.
constexpr const char* kStartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The six characters isspace treats as space in the C locale, spelled out so reading does not
// depend on the locale.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

void skipBlanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && blank(s[i])) ++i;
}

// Skips blanks, then returns the run up to the next blank or ';' and leaves i on that character.
// The ';' is not consumed, so callers see where an operation ends. The result is empty at the end
// of input or right before a ';'.
std::string_view word(std::string_view s, std::size_t& i) {
    skipBlanks(s, i);
    const std::size_t start = i;
    while (i < s.size() && !blank(s[i]) && s[i] != ';') ++i;
    return s.substr(start, i - start);
}

// Takes only a whole word of decimal digits: "7" gives 7, while "7x", "-1", "+7", "" and values
// past int's range give nullopt.
std::optional<int> number(std::string_view w) {
    int v = 0;
    if (w.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || v < 0) return std::nullopt;
    return v;
}

// Bare, an empty operand would vanish, a blank or ';' would split or end it, and a '"' would open
// a string.
bool needsQuotes(const std::string& operand) {
    if (operand.empty()) return true;
    for (char c : operand)
        if (blank(c) || c == ';' || c == '"') return true;
    return false;
}

// Returns false so callers can write "return fail(...)"; the message is dropped when no error
// string is given.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Reads the operations after the position; false on an unterminated string.
bool readOperations(std::string_view s, std::size_t i, Record& r, std::string* error) {
    while (true) {
        skipBlanks(s, i);
        // Runs of ';' and blanks are empty operations and skipped, so "; ; bm Qd1" reads as one bm
        // operation.
        while (i < s.size() && s[i] == ';') {
            ++i;
            skipBlanks(s, i);
        }
        // The end of the line ends reading successfully, with or without a final ';'.
        if (i >= s.size()) return true;
        Operation op;
        // Not empty: i now stands on a character that is neither blank nor ';'.
        op.opcode = std::string(word(s, i));
        // An opcode begins with a letter; anything else would read back as the
        // move counters once written after a position without them.
        if (!std::isalpha(static_cast<unsigned char>(op.opcode.front())))
            return fail(error, "an operation must begin with a letter: " + op.opcode);
        while (true) {
            skipBlanks(s, i);
            if (i >= s.size() || s[i] == ';') break;
            // Inside quotes, a backslash escapes only '"' and '\\'; any other backslash is kept as
            // it stands, so "a\b" stays a\b.
            if (s[i] == '"') {
                std::string text;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    const char c = s[i++];
                    if (c == '\\' && i < s.size() && (s[i] == '"' || s[i] == '\\')) {
                        text += s[i++];
                    } else if (c == '"') {
                        closed = true;
                        break;
                    } else {
                        text += c;
                    }
                }
                if (!closed) return fail(error, "unterminated string in operation " + op.opcode);
                op.operands.push_back(std::move(text));
                // One quoted operand marks the whole operation as quoted.
                op.quoted = true;
            } else {
                op.operands.emplace_back(word(s, i));
            }
        }
        // A repeated opcode replaces the earlier one's operands but keeps its place: 'a
        // "foo\"bar"; b ...; a "x y"' ends as a "x y" before b.
        r.set(op.opcode, std::move(op.operands), op.quoted);
    }
}

}  // namespace

const Operation* Record::find(std::string_view opcode) const {
    for (const auto& op : operations)
        if (op.opcode == opcode) return &op;
    return nullptr;
}

// Empty when the opcode is missing or has no operands.
std::string Record::operand(std::string_view opcode) const {
    const Operation* op = find(opcode);
    return op && !op->operands.empty() ? op->operands.front() : std::string();
}

void Record::set(std::string_view opcode, std::vector<std::string> operands, bool quoted) {
    for (auto& op : operations) {
        if (op.opcode == opcode) {
            op.operands = std::move(operands);
            op.quoted = quoted;
            return;
        }
    }
    operations.push_back(Operation{std::string(opcode), std::move(operands), quoted});
}

void Record::remove(std::string_view opcode) {
    std::erase_if(operations, [&](const Operation& op) { return op.opcode == opcode; });
}

// Counters from the line win, then hmvc and fmvn, then 0 and 1. Full moves are raised to at least
// 1. Example: "hmvc 7" and no counters gives "... 7 1"; fmvn 0 gives 1.
std::string Record::fen() const {
    int half = halfMoves.value_or(number(operand("hmvc")).value_or(0));
    int full = fullMoves.value_or(number(operand("fmvn")).value_or(1));
    return position + " " + std::to_string(half) + " " + std::to_string(std::max(full, 1));
}

// Blank lines and lines starting with '#' give nullopt with the error left empty, which readSuite
// takes as "skip quietly".
std::optional<Record> parseRecord(std::string_view line, std::string* error) {
    if (error) error->clear();
    std::size_t i = 0;
    skipBlanks(line, i);
    if (i >= line.size() || line[i] == '#') return std::nullopt;
    Record r;
    std::size_t after = i;
    const std::string_view first = word(line, after);
    if (first == "startpos") {
        r.position = kStartPosition;
        i = after;
    } else {
        std::string fields[4];
        for (auto& f : fields) {
            f = std::string(word(line, i));
            if (f.empty()) {
                fail(error, "fewer than four position fields");
                return std::nullopt;
            }
        }
        r.position = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
        // Counters are tried on a copy of the index and taken only when both parse. Otherwise i
        // stays put, so "bm" or a lone "4" is read as an operation.
        std::size_t j = i;
        const auto half = number(word(line, j));
        const auto full = half ? number(word(line, j)) : std::nullopt;
        if (half && full) {
            r.halfMoves = *half;
            r.fullMoves = *full;
            i = j;
        }
        CHSBRD board{};
        // The fields are checked as a FEN of their own: readFen stops at the first
        // word that is no counter, so operations never reach it. Chess960 suites
        // name their castling rooks by file.
        chess::CastlingFiles files{};
        // The side to move is checked here by hand. The position is accepted when either the
        // normal or the Chess960 reading of r.fen() succeeds.
        if ((fields[1] != "w" && fields[1] != "b") ||
            (chess::readFen(r.fen(), board) != 0 &&
             chess::readFen960(r.fen(), board, files) != 0)) {
            fail(error, "not a position: " + r.position);
            return std::nullopt;
        }
    }
    if (!readOperations(line, i, r, error)) return std::nullopt;
    return r;
}

// Counters are written only as a pair, as parseRecord sets them.
std::string writeRecord(const Record& r) {
    std::string out = r.position;
    if (r.halfMoves && r.fullMoves)
        out += " " + std::to_string(*r.halfMoves) + " " + std::to_string(*r.fullMoves);
    for (const auto& op : r.operations) {
        out += ' ';
        out += op.opcode;
        // Quoting is per operation, as the reader records it: one operand that needs
        // quotes quotes them all, so the written record reads back the same.
        const bool quoted = op.quoted || std::any_of(op.operands.begin(), op.operands.end(),
                                                     [](const auto& o) { return needsQuotes(o); });
        for (const auto& operand : op.operands) {
            out += ' ';
            if (!quoted) {
                out += operand;
                continue;
            }
            // The escaping mirrors the reader: only '"' and '\\' get a backslash.
            out += '"';
            for (char c : operand) {
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            out += '"';
        }
        out += ';';
    }
    return out;
}

// Lines are numbered from 1; lines[k] is the line of records[k]. Lines that parse to nothing
// without an error become neither a record nor an error.
Suite readSuite(std::istream& in) {
    Suite suite;
    std::string line, error;
    for (int n = 1; std::getline(in, line); ++n) {
        // A three-byte prefix is dropped from the first line only.
        if (n == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (auto r = parseRecord(line, &error)) {
            suite.records.push_back(std::move(*r));
            suite.lines.push_back(n);
        } else if (!error.empty()) {
            suite.errors.push_back({n, error});
        }
    }
    return suite;
}

Suite readSuiteFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Suite s;
        s.errors.push_back({0, "cannot read " + path});
        return s;
    }
    return readSuite(in);
}

}  // namespace zw::epd
