#pragma once
// The book manager's move texts as the book window reads and writes them: one
// line per move ("e4 priority=3 score=12 Comment=\"...\""), "---" between the
// books' parts. Text written back is built so that no outside text (a comment,
// a move) can end its line or its quoted value early.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zw::books {

struct BookMoveRow {
    std::string move;
    bool separator = false;
    // Attributes under their standard names ("score", "priority", "WhiteWins",
    // ...), values without quotes; unknown names are kept as written.
    std::vector<std::pair<std::string, std::string>> attributes;

    const std::string* find(std::string_view name) const;
    int number(std::string_view name, int fallback = 0) const;
};

// The standard spelling of an attribute name; the name itself when unknown.
std::string standardAttributeName(std::string_view name);
std::optional<BookMoveRow> parseBookLine(std::string_view line);
std::vector<BookMoveRow> parseBookText(std::string_view text);

// A move as a book line may carry it: SAN or coordinates, nothing that could
// split the line.
bool isMoveToken(std::string_view move);
// A comment inside "...": line breaks and controls become blanks, a double
// quote becomes a single one.
std::string escapeComment(std::string_view comment);
// "%s priority=%d flag=%d[ score=%d]\n"; none for a move that is not a move.
std::optional<std::string> updateLine(std::string_view move, int priority, int flag,
                                      std::optional<int> score);
// "%s Comment=\"%s\"\n" with the comment escaped.
std::optional<std::string> commentLine(std::string_view move, std::string_view comment);

// The colours' priorities (0 no play ... 5): setting one keeps the old
// priority minus 2 in the flag when a playable move becomes a temporary no-play.
struct PriorityFlag {
    int priority = 3;
    int flag = 0;
    friend bool operator==(const PriorityFlag&, const PriorityFlag&) = default;
};
PriorityFlag setPriority(PriorityFlag old, int priority);
PriorityFlag restoreColor(PriorityFlag old);

// An engine's name as a file name inside the learning folder: no separators,
// no leading dot, nothing outside printable ASCII.
std::string learningFileName(std::string_view engineName);
std::filesystem::path learningBase(const std::filesystem::path& folder,
                                   std::string_view engineName);

// The file may not be written: no write permission bit for anyone, or an open
// for writing fails (a read-only file system, permissions for non-root users).
bool isReadOnlyFile(const std::filesystem::path& file);

}  // namespace zw::books
