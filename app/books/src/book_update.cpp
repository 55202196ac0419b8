/*
 * Converts between a book's move rows and the plain text the user edits in the update dialog, and
 * checks every line before it reaches a book. updateDialogText renders rows as "move priority=
 * score=" lines. readUpdateText validates and normalises edited text line by line through
 * readLine, and BookSession::updateMoves sends the result. The file also encodes the column-hiding
 * bit mask, builds the match-start warnings, and produces the open dialog's preview from a scratch
 * manager.
 */
#include "zw/books/book_update.h"

#include <charconv>

#include "zw/ascii_text.h"
#include "zw/books/book_session.h"
#include "zw/folianto/folianto.h"

namespace zw::books {

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Allows one leading '+' or '-' followed only by digits. For example, "+12" gives 12, while "",
// "+" and "12 " give nullopt.
std::optional<int> wholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

// Always returns false so callers can write return fail(...). The message is prefixed with the
// 1-based line number.
bool fail(std::string* error, int line, const std::string& why) {
    if (error) *error = "Line " + std::to_string(line) + ": " + why;
    return false;
}

// One user line into `out`; false with the reason.
bool readLine(std::string_view line, int number, std::string& out, std::string* error) {
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    if (words.empty()) return true;
    std::string_view move = words.front();
    // A leading '-' marks a deletion only when more follows it; a lone "-" stays as the move and
    // then fails isMoveToken.
    const bool remove = move.starts_with('-') && move.size() > 1;
    if (remove) move.remove_prefix(1);
    if (!isMoveToken(move))
        return fail(error, number, "\"" + std::string(move) + "\" is not a move.");
    std::optional<int> priority, score;
    // Every word after the move must be priority=0..5 or score=-127..127, in any letter case. Any
    // other word, including one without '=', rejects the whole text; a repeated valid attribute
    // keeps its last value.
    for (std::size_t w = 1; w < words.size(); ++w) {
        const std::size_t eq = words[w].find('=');
        const std::string_view name = words[w].substr(0, eq);
        const std::optional<int> value =
            eq == std::string_view::npos ? std::nullopt : wholeNumber(words[w].substr(eq + 1));
        if (equalsIgnoreCase(name, "priority") && value && *value >= 0 && *value <= 5)
            priority = value;
        else if (equalsIgnoreCase(name, "score") && value && *value >= -127 && *value <= 127)
            score = value;
        else
            return fail(error, number,
                        "\"" + std::string(words[w]) +
                            "\": the score must be between -127 and +127, the priority between "
                            "0 and 5.");
    }
    // A deletion line carries only the move after its '-'.
    if (remove && (priority || score))
        return fail(error, number, "a deleted move takes no priority or score.");
    // The output is normalised to lower-case names in a fixed order with no '+'. For example, "e4
    // Score=+5 PRIORITY=4" becomes "e4 priority=4 score=5".
    out += remove ? "-" : "";
    out += move;
    if (priority) out += " priority=" + std::to_string(*priority);
    if (score) out += " score=" + std::to_string(*score);
    out += '\n';
    return true;
}

}  // namespace

// Rows without bookpriority are shown for every book, and rows tagged with another book's index
// are left out. A missing priority defaults to 3 and a missing score to 0.
std::string updateDialogText(const std::vector<BookMoveRow>& rows, int bookIndex) {
    std::string out;
    for (const BookMoveRow& r : rows) {
        if (r.separator || !isMoveToken(r.move)) continue;
        const int book = r.number("bookpriority", -1);
        if (book >= 0 && book != bookIndex) continue;
        out += r.move + " priority=" + std::to_string(r.number("priority", 3)) +
               " score=" + std::to_string(r.number("score", 0)) + "\n";
    }
    return out;
}

std::optional<std::string> readUpdateText(std::string_view text, std::string* error) {
    std::string out;
    int number = 0;
    // The number == 0 test lets empty text make one pass, so it returns an empty string after
    // readLine accepts the blank line.
    while (!text.empty() || number == 0) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        // Any control character other than tab rejects the whole text; a CR before each LF has
        // already been removed, so CRLF input passes.
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                fail(error, number, "control characters are not allowed.");
                return std::nullopt;
            }
        if (!readLine(line, number, out, error)) return std::nullopt;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::uint32_t hiddenColumnsFromText(std::string_view text, int columns) {
    // Text that is not a non-negative whole number hides nothing. For example, "7" with 3 columns
    // is masked by 0b111, and clearing bit 0 leaves 6, which hides columns 1 and 2.
    const auto n = wholeNumber(trimmed(text));
    if (!n || *n < 0) return 0;
    // The move column always shows; bits beyond the grid are dropped.
    const std::uint32_t all = columns >= 32 ? ~0u : (1u << columns) - 1u;
    return static_cast<std::uint32_t>(*n) & all & ~1u;
}

std::string hiddenColumnsText(std::uint32_t hidden) {
    // Bit 31 is dropped so the saved number fits the int that hiddenColumnsFromText parses, and
    // bit 0, the move column, is never saved.
    return std::to_string(hidden & 0x7fffffffu & ~1u);
}

// Returns at most one question. It asks when neither book source is on, or when GUI books are on
// but learning strength is 99 or less, variation is 25 or more, or distribution is not 1.
std::vector<std::string> matchStartQuestions(int useFlags, const SelectionSettings& s) {
    std::vector<std::string> questions;
    if (!(useFlags & (kUseGuiBooks | kUseEngineBooks)))
        questions.emplace_back(
            "No books are selected, are you sure you want to continue this match ?");
    else if ((useFlags & kUseGuiBooks) &&
             !(s.learningStrength > 99 && s.variation < 25 && s.distribution == 1))
        questions.emplace_back(
            "The book settings are not suited to a match: the books learn best with Variation "
            "15, learning strength 100 and distribution by learned scores (Books options "
            "page).\nAre you sure you want to continue this match ?");
    return questions;
}

std::string BookPreview::text() const {
    if (!recognised) return "Not a recognised book format !";
    std::string out = summary;
    if (!firstMoves.empty()) {
        out += out.empty() ? "" : "\n";
        out += "First moves:";
        for (const std::string& m : firstMoves) out += " " + m;
    }
    return out;
}

// A failed summary read marks the file as unrecognised. If the later read-only open fails, the
// recognised summary is returned without moves. The first moves come from the normal start
// position, capped at maxMoves, and the book is closed again after a successful open.
BookPreview previewBook(folianto::IZWFolianto* scratch, const std::string& file, int maxMoves) {
    BookPreview p;
    if (!scratch || file.empty()) return p;
    if (failed(scratch->GetBookInfoSummary(file, &p.summary))) return p;
    p.recognised = true;
    int handle = -1;
    if (failed(scratch->OpenBook(file, kOpenReadOnly, &handle))) return p;
    std::string moves;
    if (succeeded(scratch->GetBookMoves(std::string(kStartFen) + "\n", &moves)))
        for (const BookMoveRow& r : parseBookText(moves)) {
            if (r.separator) continue;
            if (static_cast<int>(p.firstMoves.size()) >= maxMoves) break;
            p.firstMoves.push_back(r.move);
        }
    scratch->CloseBook(handle);
    return p;
}

}  // namespace zw::books
