// The chess-core stand-in for the game object: it keeps the main line's move
// words and leaves checking them to the book manager, which plays every word and
// ends the line at the first that is no legal move.
#include <vector>

#include "zw/chess/notation.h"
#include "zw/transfol/import_game.h"

namespace zw::transfol {

namespace {

// The whitespace set also includes form feed and vertical tab.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// These characters end a move word even without a blank before them, so "e4{" yields "e4" and then
// a comment.
bool delimiter(char c) {
    return c == '{' || c == '}' || c == '(' || c == ')' || c == ';' || c == '$';
}

bool isResult(std::string_view w) {
    return w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*";
}

// Keeps a private copy of each loaded text in buffer_, and words_ and result_ are views into that
// copy. Every load therefore starts with clear(), and no view may outlive the next load.
class CoreGame final : public ImportGame {
  public:
    Status loadPgn(std::string_view text) override;
    Status loadEpd(std::string_view line) override;
    Status loadRecord(std::span<const std::uint8_t>) override { return E_NOTIMPL; }
    Status loadMoveText(std::string_view text) override;
    int plyCount() override { return plies_; }
    Status bookText(int plies, std::string_view comment, std::string* text) override;

  private:
    // The views go together with the buffer they point into.
    void clear() {
        buffer_.clear();
        words_.clear();
        fen_.clear();
        result_ = {};
        plies_ = 0;
    }
    void addWord(std::string_view w) {
        words_.push_back(w);
        if (!w.starts_with('{')) ++plies_;
    }
    // The FEN is read and written back, so bookText emits the writer's form. A FEN the reader
    // rejects fails the whole load.
    bool setFen(std::string_view fen) {
        CHSBRD board{};
        if (chess::readFen(fen, board) != 0) return false;
        fen_ = chess::writeFen(board);
        return true;
    }

    std::string buffer_;
    std::vector<std::string_view> words_;  // moves and "{??}" marks, into buffer_
    std::string fen_;
    std::string_view result_;
    int plies_ = 0;
};

Status CoreGame::loadPgn(std::string_view text) {
    clear();
    buffer_.assign(text);
    const std::string_view t = buffer_;
    const std::size_t n = t.size();
    std::size_t p = 0;
    // Tag lines.
    for (;;) {
        while (p < n && blank(t[p])) ++p;
        if (p >= n || t[p] != '[') break;
        const auto nl = t.find('\n', p);
        // Example: for [Result "1-0"], i starts after "[", name becomes "Result", q1 and q2 are
        // the first and last quotes, and value is "1-0".
        const std::string_view line = t.substr(p, nl == std::string_view::npos ? n - p : nl - p);
        p = nl == std::string_view::npos ? n : nl + 1;
        std::size_t i = 1;
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t nameStart = i;
        while (i < line.size() && !blank(line[i]) && line[i] != '"') ++i;
        const std::string_view name = line.substr(nameStart, i - nameStart);
        const auto q1 = line.find('"', i);
        const auto q2 = line.rfind('"');
        // A tag without a quoted value is passed over.
        if (q1 == std::string_view::npos || q2 <= q1) continue;
        const std::string_view value = line.substr(q1 + 1, q2 - q1 - 1);
        if (name == "FEN") {
            if (!setFen(value)) return E_FAIL;
        } else if (name == "Result") {
            // An unknown result value is ignored, leaving result_ for the movetext terminator to
            // set.
            if (isResult(value)) result_ = value;
        }
    }
    // Movetext: the main line's moves; comments, variations, NAGs and move numbers go.
    int depth = 0;
    bool lineStart = true;
    while (p < n) {
        const char c = t[p];
        // Line starts are tracked because "%" only begins an escape line in the first column.
        if (c == '\n') {
            lineStart = true;
            ++p;
            continue;
        }
        if (blank(c)) {
            ++p;
            continue;
        }
        const bool atLineStart = lineStart;
        lineStart = false;
        if (c == '{') {
            const auto e = t.find('}', p);
            // An unclosed comment swallows the rest of the text.
            p = e == std::string_view::npos ? n : e + 1;
        } else if (c == ';' || (c == '%' && atLineStart)) {
            const auto e = t.find('\n', p);
            // p stops on the newline itself, so the next pass marks a line start.
            p = e == std::string_view::npos ? n : e;
        } else if (c == '(') {
            ++depth;
            ++p;
        } else if (c == ')') {
            // A ")" with no open variation is ignored.
            if (depth > 0) --depth;
            ++p;
        } else if (c == '$') {
            ++p;
            while (p < n && t[p] >= '0' && t[p] <= '9') ++p;
        } else {
            const std::size_t s = p;
            while (p < n && !blank(t[p]) && !delimiter(t[p])) ++p;
            if (p == s) {
                // This is reached only for a "}" outside a comment, the one delimiter not handled
                // above.
                ++p;  // a stray "}" stands alone
                continue;
            }
            // Words inside variations are consumed but never added.
            if (depth > 0) continue;
            std::string_view w = t.substr(s, p - s);
            if (isResult(w)) {
                // A Result tag takes precedence over the terminator; movetext after the terminator
                // is not read.
                if (result_.empty()) result_ = w;
                break;
            }
            // "12." and "12..." before a move (also without a blank).
            std::size_t k = 0;
            while (k < w.size() && w[k] >= '0' && w[k] <= '9') ++k;
            // Example: "12...Nf6" has k=2 digits followed by dots, so it becomes "Nf6". "12" alone
            // is skipped. "0-0" has a "-" after its digit, so it stays as a move word.
            if (k > 0 && k < w.size() && w[k] == '.') {
                while (k < w.size() && w[k] == '.') ++k;
                w.remove_prefix(k);
            } else if (k == w.size()) {
                continue;  // a bare move number
            }
            while (!w.empty() && (w.back() == '!' || w.back() == '?')) w.remove_suffix(1);
            if (w.empty()) continue;
            if (w == "--" || w == "Z0") break;  // a null move ends what a book can take
            addWord(w);
        }
    }
    return S_OK;
}

// An EPD record's first four fields are placed in the position; " 0 1" supplies the halfmove clock
// and move number a FEN needs.
Status CoreGame::loadEpd(std::string_view line) {
    clear();
    buffer_.assign(line);
    const std::string_view t = buffer_;
    // The four position fields.
    std::size_t p = 0;
    for (int field = 0; field < 4; ++field) {
        while (p < t.size() && blank(t[p])) ++p;
        while (p < t.size() && !blank(t[p])) ++p;
    }
    if (!setFen(std::string(t.substr(0, p)) + " 0 1")) return E_FAIL;
    // The first best move, when the record names one.
    std::size_t at = p;
    // Example: in "... bm Nf3; id x;", "bm" is preceded by a blank and followed by one, so "Nf3"
    // is taken. "abm" or "bmx" would not match. Only the first best move is used.
    while ((at = t.find("bm", at)) != std::string_view::npos) {
        const bool wordStart = at == 0 || blank(t[at - 1]) || t[at - 1] == ';';
        if (wordStart && at + 2 < t.size() && blank(t[at + 2])) {
            std::size_t s = at + 2;
            while (s < t.size() && blank(t[s])) ++s;
            std::size_t e = s;
            while (e < t.size() && !blank(t[e]) && t[e] != ';') ++e;
            std::string_view w = t.substr(s, e - s);
            while (!w.empty() && (w.back() == '!' || w.back() == '?')) w.remove_suffix(1);
            if (!w.empty()) addWord(w);
            break;
        }
        // Skips this non-word occurrence and searches on.
        at += 2;
    }
    return S_OK;
}

Status CoreGame::loadMoveText(std::string_view text) {
    clear();
    buffer_.assign(text);
    const std::string_view t = buffer_;
    std::size_t p = 0;
    while (p < t.size()) {
        while (p < t.size() && blank(t[p])) ++p;
        if (p >= t.size()) break;
        std::size_t e = p;
        if (t[p] == '{') {
            e = t.find('}', p);
            e = e == std::string_view::npos ? t.size() : e + 1;
        } else {
            while (e < t.size() && !blank(t[e])) ++e;
        }
        addWord(t.substr(p, e - p));
        p = e;
    }
    return S_OK;
}

Status CoreGame::bookText(int plies, std::string_view comment, std::string* text) {
    if (!text) return E_POINTER;
    std::string& out = *text;
    out.clear();
    if (!fen_.empty()) {
        out += "[FEN \"";
        out += fen_;
        out += "\"]\n";
    }
    out += '{';
    out += comment;
    out += "} ";
    int played = 0;
    for (const auto w : words_) {
        const bool mark = w.starts_with('{');
        if (!mark && played == plies) break;
        out += w;
        out += ' ';
        if (!mark) ++played;
    }
    // The result is appended even when the line was cut short; it is empty when none was found.
    out += result_;
    return S_OK;
}

}  // namespace

std::unique_ptr<ImportGame> makeCoreGame() {
    return std::make_unique<CoreGame>();
}

}  // namespace zw::transfol
