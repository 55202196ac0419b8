/*
 * Parses and builds the line-oriented text exchanged with the book manager. Each line holds either
 * a move followed by name=value attributes, or a run of dashes that acts as a separator.
 * parseBookText splits text into lines for parseBookLine, which rewrites attribute names to their
 * standard spelling; lookups through find and number then match case-insensitively. updateLine and
 * commentLine build lines only for tokens that pass isMoveToken, and escapeComment keeps quoted
 * values on one line. The priority/flag conversions, learning-file naming and the read-only file
 * test also live here.
 */
#include "zw/books/book_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "zw/ascii_text.h"

namespace zw::books {

namespace {

// These are the spellings returned by standardAttributeName; a name that matches one of them,
// ignoring case, is rewritten to it.
constexpr std::array<std::string_view, 17> kNames = {
    "score",       "priority",  "gray",         "flag",         "WhiteWins", "BlackWins",
    "TimesPlayed", "sscore",    "PermilPlayed", "bookpriority", "learning",  "AvgEloPerf",
    "AvgElo",      "EocPlayer", "EocBestGame",  "Comment",      "ECO"};

}  // namespace

// Returns the first attribute whose name matches, ignoring case, or null. The pointer is valid
// only while attributes is unchanged.
const std::string* BookMoveRow::find(std::string_view name) const {
    for (const auto& [n, v] : attributes)
        if (equalsIgnoreCase(n, name)) return &v;
    return nullptr;
}

// A missing, empty or non-numeric value gives fallback: priority=4 gives 4, while priority=4x
// gives fallback.
int BookMoveRow::number(std::string_view name, int fallback) const {
    const std::string* v = find(name);
    if (!v || v->empty()) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v->c_str(), &end, 10);
    return *end ? fallback : static_cast<int>(n);
}

std::string standardAttributeName(std::string_view name) {
    for (std::string_view n : kNames)
        if (equalsIgnoreCase(n, name)) return std::string(n);
    return std::string(name);
}

std::optional<BookMoveRow> parseBookLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty()) return std::nullopt;
    BookMoveRow row;
    // A line of only dashes, at least three long, is a separator; "-" and "--" fall through and
    // are parsed as moves.
    if (line.find_first_not_of('-') == std::string_view::npos && line.size() >= 3) {
        row.separator = true;
        return row;
    }
    // The move is everything up to the first blank; when there is no blank, the whole line is the
    // move and has no attributes.
    std::size_t i = line.find_first_of(" \t");
    row.move = std::string(line.substr(0, i));
    while (i != std::string_view::npos && i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        const std::size_t eq = line.find('=', i);
        const std::size_t blank = line.find_first_of(" \t", i);
        // A word is an attribute only when its '=' comes before the next blank. For example, in
        // "e4 !? score=5", "!?" is skipped and score=5 is kept.
        if (eq == std::string_view::npos || (blank != std::string_view::npos && blank < eq)) {
            i = blank;  // a word without a value: skipped
            continue;
        }
        std::string name = standardAttributeName(line.substr(i, eq - i));
        std::string value;
        i = eq + 1;
        // A quoted value runs to the next quote and may contain blanks; without a closing quote,
        // the value takes the rest of the line.
        if (i < line.size() && line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            value = std::string(line.substr(
                i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            const std::size_t end = line.find_first_of(" \t", i);
            value = std::string(
                line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end;
        }
        row.attributes.emplace_back(std::move(name), std::move(value));
    }
    return row;
}

std::vector<BookMoveRow> parseBookText(std::string_view text) {
    std::vector<BookMoveRow> rows;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        if (auto row = parseBookLine(text.substr(0, nl))) rows.push_back(std::move(*row));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return rows;
}

// Accepts up to 12 characters drawn from squares, piece letters and move symbols, so blanks,
// quotes and newlines never pass.
bool isMoveToken(std::string_view move) {
    if (move.empty() || move.size() > 12) return false;
    for (const char c : move) {
        const bool ok = (c >= 'a' && c <= 'h') || (c >= '1' && c <= '8') ||
                        std::string_view("KQRBNPOxX+#=-!?qrbnk").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return move.front() != '-';  // "-move" deletes
}

std::string escapeComment(std::string_view comment) {
    std::string out;
    out.reserve(comment.size());
    for (const char c : comment) {
        // Control characters become spaces and double quotes become single quotes, so the result
        // fits on one line inside a quoted Comment value.
        if (isControl(static_cast<unsigned char>(c)))
            out += ' ';
        else if (c == '"')
            out += '\'';
        else
            out += c;
    }
    return out;
}

std::optional<std::string> updateLine(std::string_view move, int priority, int flag,
                                      std::optional<int> score) {
    if (!isMoveToken(move)) return std::nullopt;
    std::string line = std::string(move) + " priority=" + std::to_string(priority) +
                       " flag=" + std::to_string(flag);
    if (score) line += " score=" + std::to_string(*score);
    return line + "\n";
}

std::optional<std::string> commentLine(std::string_view move, std::string_view comment) {
    if (!isMoveToken(move)) return std::nullopt;
    return std::string(move) + " Comment=\"" + escapeComment(comment) + "\"\n";
}

// When a move drops to priority 1 or 2 from a priority above 2, the old priority minus 2 is kept
// in flag, and restoreColor reverses this. For example, {4,0} set to 1 gives {1,2}, and
// restoreColor then gives {4,0}. Setting 0 or anything above 2 clears flag, while setting 1 or 2
// from 2 or below keeps the old flag.
PriorityFlag setPriority(PriorityFlag old, int priority) {
    PriorityFlag now{priority, old.flag};
    if ((priority == 1 || priority == 2) && old.priority > 2)
        now.flag = old.priority - 2;
    else if (priority == 0 || priority > 2)
        now.flag = 0;
    return now;
}

// A zero flag means no earlier priority was remembered, so old is returned unchanged.
PriorityFlag restoreColor(PriorityFlag old) {
    if (old.flag == 0) return old;
    return PriorityFlag{old.flag + 2, 0};
}

// Keeps printable ASCII and spaces except path and wildcard characters, and replaces everything
// else with '_'. Only the first character is replaced when it is a dot or space; trailing spaces
// are removed, the length is capped at 100, and an empty result becomes "engine". For example,
// "../x" gives "_._x".
std::string learningFileName(std::string_view engineName) {
    std::string out;
    for (const char c : engineName) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (u > 0x20 && u < 0x7f && c != '/' && c != '\\' && c != ':' && c != '*' &&
                           c != '?' && c != '"' && c != '<' && c != '>' && c != '|') ||
                          c == ' ';
        out += keep ? c : '_';
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.front() = '_';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > 100) out.resize(100);
    return out.empty() ? std::string("engine") : out;
}

std::filesystem::path learningBase(const std::filesystem::path& folder,
                                   std::string_view engineName) {
    return folder / learningFileName(engineName);
}

// A file that stat cannot inspect is reported as not read-only, so openBook still tries a writable
// open first. Otherwise, the file is read-only when it has no write bit or when opening it for
// writing fails.
bool isReadOnlyFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

}  // namespace zw::books
