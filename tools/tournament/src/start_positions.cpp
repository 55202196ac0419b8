/*
 * Loads opening start positions from an EPD/FEN list or a PGN file and hands one out per match
 * cycle. load reads the whole file, capped at kMaxFileBytes, and passes the text to loadText.
 * loadText replaces any earlier positions and stops at kMaxPositions. FEN lines are rewritten in
 * the board's own FEN form, and PGN games keep their FEN tag, a name and their main-line move
 * tokens. forCycle picks a position by cycle number, either in file order from a start index or by
 * a seeded hash, and cuts its moves to the configured ply count.
 */
#include "zw/tnx/start_positions.h"

#include <fstream>
#include <sstream>

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"

namespace zw::tnx {

namespace {

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// The EPD's "id" operation, when it has one.
std::string epdId(const std::string& line) {
    const auto at = line.find(" id ");
    if (at == std::string::npos) return {};
    // Skipping " id " leaves the value. id "Pos 12"; gives Pos 12, while an unquoted value ends at
    // the first semicolon.
    std::string rest = trim(std::string_view(line).substr(at + 4));
    if (!rest.empty() && rest[0] == '"') {
        const auto close = rest.find('"', 1);
        return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return rest.substr(0, rest.find(';'));
}

std::string tagName(const std::string& line) {
    std::size_t e = 1;
    while (e < line.size() && line[e] != ' ' && line[e] != '"') ++e;
    return line.substr(1, e - 1);
}

std::string tagValue(const std::string& line) {
    const auto q = line.find('"');
    const auto e = line.rfind('"');
    // Needs two distinct quotes. The value lies between the first and last quote, and a backslash
    // keeps the character after it: [Event "a \"b\""] gives a "b".
    if (q == std::string::npos || e <= q) return {};
    std::string v;
    for (std::size_t i = q + 1; i < e; ++i) {
        if (line[i] == '\\' && i + 1 < e) ++i;
        v += line[i];
    }
    return v;
}

bool caseEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Move tokens of a movetext: a token begins with a piece letter, a file or
// "O" and goes on over the characters a move text has; numbers, results,
// comments, variations and NAGs are skipped.
std::vector<std::string> moveTokens(std::string_view text) {
    constexpr std::string_view first = "NBRQKabcdefghO";
    constexpr std::string_view rest = "NBRQKabcdefgh123456789=-xO";
    std::vector<std::string> out;
    int depth = 0;
    // Braces and semicolons skip comments, and parentheses track variation depth so only main-line
    // tokens are kept. A dollar sign skips its NAG number.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '{') {
            const auto close = text.find('}', i);
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == ';') {
            const auto nl = text.find('\n', i);
            i = nl == std::string_view::npos ? text.size() : nl + 1;
        } else if (c == '(') {
            ++depth, ++i;
        } else if (c == ')') {
            if (depth) --depth;
            ++i;
        } else if (c == '$') {
            ++i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        } else if (depth == 0 && first.find(c) != std::string_view::npos) {
            std::size_t e = i + 1;
            // A token stops at any other character or at 19 characters. Check and mate signs
            // therefore end a token, so Nf3+ yields Nf3. Move numbers and results are skipped
            // because a digit cannot start a token.
            while (e < text.size() && e - i < 19 && rest.find(text[e]) != std::string_view::npos)
                ++e;
            out.emplace_back(text.substr(i, e - i));
            i = e;
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

bool looksLikePgn(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    return caseEqual(ext, ".pgn");
}

std::string StartPositions::load(const std::filesystem::path& file, bool pgnFormat) {
    std::error_code ec;
    // The size is checked before reading, so an oversized file is rejected without loading it.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return "cannot read start positions " + file.string() + ": " + ec.message();
    if (size > kMaxFileBytes) return "start positions file too large: " + file.string();
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        return "cannot read start positions " + file.string();
    std::string error = loadText(text, pgnFormat);
    // Errors from the text get the file name appended; on success the empty string is returned
    // unchanged.
    return error.empty() ? error : error + ": " + file.string();
}

std::string StartPositions::loadText(std::string_view text, bool pgnFormat) {
    positions_.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    if (!pgnFormat) {
        while (std::getline(in, line) && positions_.size() < kMaxPositions) {
            line = trim(line);
            // Blank lines and lines starting with # are ignored. Lines that do not parse as a
            // position are skipped silently.
            if (line.empty() || line[0] == '#') continue;
            CHSBRD pos{};
            chess::CastlingFiles files;
            if ((chess960_ ? chess::readFen960(line, pos, files) : chess::readFen(line, pos)) != 0)
                continue;
            StartPosition p;
            // Rewriting the parsed board normalises the FEN and drops any EPD operations after the
            // position.
            p.fen = chess960_ ? chess::writeFen960(pos, files) : chess::writeFen(pos);
            p.name = epdId(line);
            positions_.push_back(std::move(p));
        }
    } else {
        StartPosition cur;
        std::string movetext;
        bool inTags = false, inMoves = false;
        // Closes the current game only if a tag or move line was seen, so a stray blank line
        // outside a game adds nothing.
        auto finish = [&] {
            if (!inTags && !inMoves) return;
            cur.moves = moveTokens(movetext);
            positions_.push_back(std::move(cur));
            cur = {};
            movetext.clear();
            inTags = inMoves = false;
        };
        while (std::getline(in, line) && positions_.size() < kMaxPositions) {
            const std::string t = trim(line);
            if (!t.empty() && t[0] == '[') {
                // A tag after movetext starts a new game, so games with no blank line between them
                // still split.
                if (inMoves) finish();
                inTags = true;
                const std::string name = tagName(t);
                if (caseEqual(name, "FEN")) cur.fen = tagValue(t);
                // The first Opening or ECO tag met names the position; later ones never replace
                // it.
                if (caseEqual(name, "Opening") && cur.name.empty()) cur.name = tagValue(t);
                if (caseEqual(name, "ECO") && cur.name.empty()) cur.name = tagValue(t);
            } else if (t.empty()) {
                if (inMoves) finish();
            } else {
                inMoves = true;
                movetext += t;
                movetext += ' ';
            }
        }
        finish();
    }
    // A file of only invalid lines also fails here, so a successful load always holds at least one
    // position.
    if (positions_.empty()) return "no start position could be read";
    return {};
}

StartPosition StartPositions::forCycle(std::int64_t cycle) const {
    if (positions_.empty()) return {};
    const auto n = static_cast<std::uint64_t>(positions_.size());
    std::uint64_t index;
    if (order_.random) {
        // splitmix64 of seed and cycle: the same seed gives the same sequence.
        std::uint64_t z =
            order_.seed + 0x9E3779B97F4A7C15ull * (static_cast<std::uint64_t>(cycle) + 1);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        index = (z ^ (z >> 31)) % n;
    } else {
        // start is one-based. With start 3 and 10 positions, cycle 0 gets index 2 and cycle 9
        // wraps to index 1; start 0 and start 1 both begin at the first position.
        const std::uint64_t first =
            order_.start > 1 ? static_cast<std::uint64_t>(order_.start - 1) : 0;
        index = (first + static_cast<std::uint64_t>(cycle)) % n;
    }
    StartPosition p = positions_[static_cast<std::size_t>(index)];
    // A negative plies keeps every move. Otherwise longer move lists are cut: plies 4 keeps the
    // first four of six tokens.
    if (order_.plies >= 0 && static_cast<int>(p.moves.size()) > order_.plies)
        p.moves.resize(static_cast<std::size_t>(order_.plies));
    return p;
}

}  // namespace zw::tnx
