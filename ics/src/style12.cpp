/*
 * Parses a space-separated Style 12 board line into a Style12 record, then renders that record as
 * FEN and as a coordinate move. parseStyle12 splits at most 40 fields and checks the eight board
 * rows, the side letter and every numeric field. It refuses the whole line on the first failure,
 * so fen and previousMove only ever read a record whose required fields parsed. previousMove reads
 * the verbose move first and takes a missing promotion letter from the short move.
 */
#include "zw/ics/style12.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace zw::ics {
namespace {

// Succeeds only when from_chars consumes the whole string, so "12x" is refused even though out
// already holds 12; an empty string returns before out is touched.
bool toInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A row is exactly eight characters, each '-' for an empty square or one of the twelve piece
// letters.
bool validRow(std::string_view row) {
    if (row.size() != 8) return false;
    for (const char c : row)
        if (c != '-' && std::string_view("pnbrqkPNBRQK").find(c) == std::string_view::npos)
            return false;
    return true;
}

bool isSquare(std::string_view s) {
    return s.size() == 2 && s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8';
}

}  // namespace

std::optional<Style12> parseStyle12(std::string_view text) {
    std::vector<std::string_view> f;
    std::size_t i = 0;
    // Runs of blanks count as one separator, and splitting stops after 40 fields, leaving any
    // remaining text unread.
    while (i < text.size() && f.size() < 40) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) f.push_back(text.substr(start, i - start));
    }
    // 8 rows and 22 more fields; the flip flag and what follows may be missing.
    if (f.size() < 30) return std::nullopt;
    Style12 b;
    for (int r = 0; r < 8; ++r) {
        if (!validRow(f[r])) return std::nullopt;
        b.rows[r] = std::string(f[r]);
    }
    if (f[8] != "W" && f[8] != "B") return std::nullopt;
    b.side = f[8][0];
    // v holds the four castling numbers; any nonzero value counts as the right being available.
    int v[4];
    // Because ok is chained with &&, toInt calls after the first failure are skipped and those
    // fields keep their defaults, but the line is refused further down.
    bool ok = toInt(f[9], b.doublePawnFile);
    for (int k = 0; k < 4; ++k) {
        ok = ok && toInt(f[10 + k], v[k]);
        b.castle[k] = v[k] != 0;
    }
    ok = ok && toInt(f[14], b.halfMoves) && toInt(f[15], b.game);
    b.white = std::string(f[16]);
    b.black = std::string(f[17]);
    ok = ok && toInt(f[18], b.relation) && toInt(f[19], b.initialMinutes) &&
         toInt(f[20], b.increment) && toInt(f[21], b.whiteMaterial) &&
         toInt(f[22], b.blackMaterial) && toInt(f[23], b.whiteSeconds) &&
         toInt(f[24], b.blackSeconds) && toInt(f[25], b.moveNumber);
    // The move number is limited to 1..100000 and the half-move clock to nonnegative values; fen
    // prints both unchanged.
    if (!ok || b.moveNumber < 1 || b.moveNumber > 100000 || b.halfMoves < 0) return std::nullopt;
    b.verboseMove = std::string(f[26]);
    b.moveTime = std::string(f[27]);
    b.shortMove = std::string(f[28]);
    int flip = 0;
    // f[29] always exists after the size check, but a flip field that is not numeric just gives
    // false instead of refusing the line.
    b.flip = toInt(f[29], flip) && flip != 0;
    return b;
}

std::string Style12::fen() const {
    std::string out;
    for (int r = 0; r < 8; ++r) {
        if (r) out.push_back('/');
        int run = 0;
        // Runs of '-' become digits, so the row "--p-----" gives "2p5"; a run never exceeds 8, so
        // one digit always suffices.
        for (const char c : rows[r]) {
            if (c == '-') {
                ++run;
                continue;
            }
            if (run) out.push_back(static_cast<char>('0' + run));
            run = 0;
            out.push_back(c);
        }
        if (run) out.push_back(static_cast<char>('0' + run));
    }
    out += side == 'W' ? " w " : " b ";
    std::string castling;
    if (castle[0]) castling += 'K';
    if (castle[1]) castling += 'Q';
    if (castle[2]) castling += 'k';
    if (castle[3]) castling += 'q';
    out += castling.empty() ? "-" : castling;
    out += ' ';
    // Only files 0..7 produce an en passant square, on rank 6 when White is to move and rank 3
    // otherwise; -1 or any other value gives '-'.
    if (doublePawnFile >= 0 && doublePawnFile <= 7) {
        out.push_back(static_cast<char>('a' + doublePawnFile));
        out.push_back(side == 'W' ? '6' : '3');
    } else {
        out += '-';
    }
    out += ' ' + std::to_string(halfMoves) + ' ' + std::to_string(moveNumber);
    return out;
}

// Castling comes back as "O-O" or "O-O-O"; anything else becomes from and to squares plus a
// lowercase promotion, so "P/e7-e8=Q" gives "e7e8q", and malformed input gives an empty string.
std::string Style12::previousMove() const {
    if (verboseMove == "o-o" || verboseMove == "O-O") return "O-O";
    if (verboseMove == "o-o-o" || verboseMove == "O-O-O") return "O-O-O";
    // "P/e7-e8=Q": the piece letter, then from and to squares, then a promotion.
    const auto slash = verboseMove.find('/');
    if (slash == std::string::npos) return {};
    const std::string_view rest = std::string_view(verboseMove).substr(slash + 1);
    if (rest.size() < 5 || !isSquare(rest.substr(0, 2)) || rest[2] != '-' ||
        !isSquare(rest.substr(3, 2)))
        return {};
    std::string move = std::string(rest.substr(0, 2)) + std::string(rest.substr(3, 2));
    char promo = 0;
    const auto eq = rest.find('=');
    if (eq != std::string_view::npos && eq + 1 < rest.size()) promo = rest[eq + 1];
    // Some servers leave the promotion out of the verbose form; the short form has it.
    if (!promo) {
        const auto seq = shortMove.find('=');
        if (seq != std::string::npos && seq + 1 < shortMove.size()) promo = shortMove[seq + 1];
    }
    // Only knight, bishop, rook and queen letters are kept, lowercased; any other character after
    // '=' is dropped.
    if (promo && std::string_view("NBRQnbrq").find(promo) != std::string_view::npos)
        move.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(promo))));
    return move;
}

}  // namespace zw::ics
