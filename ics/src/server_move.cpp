/*
 * Translates user moves into the notation the server accepts and picks moves out of the server's
 * move-list lines. toServerMove removes annotations, normalises castling, reduces long-form moves
 * to two squares and maps the piece letters D, T, L, S and P to English ones. It uses the position
 * before the move to tell whether P means a knight or a pawn. moveListLineMoves extracts move
 * tokens from a numbered list line.
 */
#include "zw/ics/server_move.h"

#include <cctype>
#include <cstdlib>

namespace zw::ics {
namespace {

bool isFile(char c) {
    return c >= 'a' && c <= 'h';
}
bool isRank(char c) {
    return c >= '1' && c <= '8';
}

// Maps a promotion letter from either letter set to Q, R, B or N, ignoring case; it returns 0 for
// anything else, and callers then leave the promotion off.
char englishPromotion(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'Q':
        case 'D':
            return 'Q';
        case 'R':
        case 'T':
            return 'R';
        case 'B':
        case 'L':
            return 'B';
        case 'N':
        case 'P':
        case 'S':
            return 'N';
        default:
            return 0;
    }
}

// The piece on a square of a FEN board; 0 when unknown.
char pieceAt(std::string_view fen, int file, int rank) {
    // Walks the board field from rank 8 (r = 7) downward, with digits skipping empty squares; file
    // and rank count from 0 at a1. Example: in "8/8/8/8/8/8/8/R3K3", file 4 and rank 0 give 'K'.
    int r = 7, f = 0;
    for (const char c : fen) {
        if (c == ' ') break;
        if (c == '/') {
            --r;
            f = 0;
        } else if (c >= '1' && c <= '8') {
            f += c - '0';
        } else {
            if (r == rank && f == file) return c;
            ++f;
        }
    }
    return 0;
}

// Looks for a knight of the side to move, read from the FEN field after the board, one knight's
// jump away from the target square. A FEN without that field gives false.
bool knightCanReach(std::string_view fen, int file, int rank) {
    const auto sp = fen.find(' ');
    if (sp == std::string_view::npos || sp + 1 >= fen.size()) return false;
    const char knight = fen[sp + 1] == 'b' ? 'n' : 'N';
    static const int d[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                                {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    for (const auto& o : d) {
        const int f = file + o[0], r = rank + o[1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8 && pieceAt(fen, f, r) == knight) return true;
    }
    return false;
}

}  // namespace

std::string toServerMove(std::string_view move, std::string_view fenBefore) {
    std::string m;
    for (const char c : move)
        if (c != '+' && c != '#' && c != '!' && c != '?' && c != ' ') m.push_back(c);
    // Castling written with zeros is rewritten with letters, so 0-0-0 becomes O-O-O.
    if (m == "O-O" || m == "O-O-O" || m == "0-0" || m == "0-0-0") {
        for (char& c : m)
            if (c == '0') c = 'O';
        return m;
    }
    // Long form: optional piece letter, square, "-" or "x", square, promotion.
    std::size_t i = 0;
    // An uppercase first letter is taken as a piece letter and skipped, since the long form keeps
    // only the two squares.
    if (!m.empty() && std::isupper(static_cast<unsigned char>(m[0]))) i = 1;
    if (m.size() >= i + 4 && isFile(m[i]) && isRank(m[i + 1])) {
        std::size_t j = i + 2;
        if (j < m.size() && (m[j] == '-' || m[j] == 'x' || m[j] == ':')) ++j;
        if (j + 1 < m.size() && isFile(m[j]) && isRank(m[j + 1])) {
            // Example: "Ng1-f3" becomes "g1f3" and "e7e8D" becomes "e7e8=Q"; a promotion letter
            // that englishPromotion does not know is dropped.
            std::string out = m.substr(i, 2) + m.substr(j, 2);
            std::size_t k = j + 2;
            if (k < m.size() && (m[k] == '=' || m[k] == '/')) ++k;
            if (k < m.size()) {
                if (const char p = englishPromotion(m[k])) out += std::string("=") + p;
            }
            return out;
        }
    }
    // Short form: translate the piece letter.
    if (m.empty()) return m;
    std::string out = m;
    switch (m[0]) {
        case 'D':
            out[0] = 'Q';
            break;
        case 'T':
            out[0] = 'R';
            break;
        case 'L':
            out[0] = 'B';
            break;
        case 'S':
            out[0] = 'N';
            break;
        case 'P': {
            // Target square: the last file and rank in the text.
            int file = -1, rank = -1;
            for (std::size_t k = 0; k + 1 < m.size(); ++k)
                if (isFile(m[k]) && isRank(m[k + 1])) file = m[k] - 'a', rank = m[k + 1] - '1';
            // 'P' is read as a knight when a knight of the mover could reach the target square,
            // and otherwise as a pawn letter, which is removed. Example: "Pf3" with White to move
            // and a white knight on g1 gives "Nf3"; without such a knight it gives "f3".
            if (file >= 0 && !fenBefore.empty() && knightCanReach(fenBefore, file, rank))
                out[0] = 'N';
            else
                out.erase(0, 1);  // an English pawn letter
            break;
        }
        default:
            break;
    }
    // A promotion in short form is translated too, so "e8=D" becomes "e8=Q".
    const auto eq = out.find('=');
    if (eq != std::string::npos && eq + 1 < out.size()) {
        if (const char p = englishPromotion(out[eq + 1])) out[eq + 1] = p;
    }
    return out;
}

// Returns the moves on a line that starts with a move number and a dot; any other line gives none.
// Tokens are split on blanks outside parentheses or braces, so a clock reading such as "(0:00)"
// stays one token and is then rejected like any other non-move word.
std::vector<std::string> moveListLineMoves(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == digits || i >= line.size() || line[i] != '.') return out;
    ++i;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        int depth = 0;
        while (i < line.size() && (line[i] != ' ' || depth > 0)) {
            if (line[i] == '(' || line[i] == '{') ++depth;
            if ((line[i] == ')' || line[i] == '}') && depth > 0) --depth;
            ++i;
        }
        const std::string_view tok = line.substr(start, i - start);
        // Tokens longer than eight characters are never taken as moves.
        if (tok.empty() || tok.size() > 8) continue;
        const char c = tok[0];
        const bool castle = tok.rfind("O-O", 0) == 0;
        bool ok = castle;
        // A token must start with a file or an English piece letter, contain a square and use only
        // move characters; tokens beginning with "O-O" pass as castling.
        if (!ok && (isFile(c) || std::string_view("NBRQK").find(c) != std::string_view::npos)) {
            // Must hold a square and only move characters.
            bool square = false;
            ok = true;
            for (std::size_t k = 0; k < tok.size(); ++k) {
                const char t = tok[k];
                if (k + 1 < tok.size() && isFile(t) && isRank(tok[k + 1])) square = true;
                if (std::string_view("abcdefgh12345678NBRQKx=+#").find(t) == std::string_view::npos)
                    ok = false;
            }
            ok = ok && square;
        }
        if (ok) out.emplace_back(tok);
    }
    return out;
}

}  // namespace zw::ics
