/*
 * Reads and writes Chess960 setups on top of the plain FEN reader and writer. readFen960 blanks
 * the castling field so readFen can parse the rest, then rebuilds the castle byte and the rook
 * files from the field's letters. writeFen960 does the reverse: it writes with every right cleared
 * and splices its own castling field in. chess960Start derives the start position and its files
 * from a number, and filesFromBoard takes them from the outermost rooks.
 */
#include "zw/chess/castling.h"

#include <cstring>
#include <vector>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace zw::chess {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Runs of blanks separate fields, so leading, trailing or repeated blanks yield no empty fields.
std::vector<std::string_view> fields(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool castlingField(std::string_view f) {
    if (f.empty()) return false;
    // Not strchr: it finds a NUL byte at the end of its own string.
    constexpr std::string_view kLetters = "-KQkqABCDEFGHabcdefgh";
    for (char c : f)
        if (kLetters.find(c) == std::string_view::npos) return false;
    // An en-passant square has a digit, so "e3" never gets here; a lone file
    // letter is a castling right.
    return true;
}

// The king's file on the side's home rank (board index side * 56 + file), -1 when it is not there.
int kingFileOn(const CHSBRD& p, int side) {
    const std::uint8_t king = pieceCode(kKing, side);
    for (int f = 0; f < 8; ++f)
        if (p.board[side * 56 + f] == king) return f;
    return -1;
}

// The outermost rook of `side` on a wing of its king, -1 when none.
int outerRook(const CHSBRD& p, int side, int kingFile, int wing) {
    const std::uint8_t rook = pieceCode(kRook, side);
    if (kingFile < 0) return -1;
    if (wing == 1) {
        for (int f = 7; f > kingFile; --f)
            if (p.board[side * 56 + f] == rook) return f;
    } else {
        for (int f = 0; f < kingFile; ++f)
            if (p.board[side * 56 + f] == rook) return f;
    }
    return -1;
}

}  // namespace

// Blanks, dashes and underscores are dropped and ASCII capitals lowered first, so "Chess 960" and
// "FRC" both match.
bool isChess960Name(std::string_view variant) {
    std::string k;
    for (char c : variant) {
        if (c == ' ' || c == '-' || c == '_') continue;
        k += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return k == "chess960" || k == "960" || k == "fischerandom" || k == "fischerrandom" ||
           k == "frc";
}

// The number is peeled digit by digit in mixed radix 4, 4, 6, 10. For example, 518 puts bishops on
// files 5 and 2 and the queen on free slot 2 (file 3). Knight pair 5 ({1, 3}) gives files 1 and 6,
// and rook, king and rook then take files 0, 4 and 7, the usual setup.
bool chess960Start(int n, CHSBRD& out, CastlingFiles& files) {
    if (n < 0 || n > 959) return false;
    static constexpr int kKnights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                            {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    int back[8] = {};
    back[2 * (n % 4) + 1] = kBishop;
    n /= 4;
    back[2 * (n % 4)] = kBishop;
    n /= 4;
    auto nthFree = [&](int k) {
        for (int f = 0; f < 8; ++f)
            if (!back[f] && k-- == 0) return f;
        return -1;
    };
    back[nthFree(n % 6)] = kQueen;
    n /= 6;
    // Both knight slots are looked up before either is placed, so the pair indexes the same five
    // free files.
    const int k1 = nthFree(kKnights[n][0]), k2 = nthFree(kKnights[n][1]);
    back[k1] = kKnight;
    back[k2] = kKnight;
    const int rq = nthFree(0);
    back[rq] = kRook;
    const int k = nthFree(0);
    back[k] = kKing;
    const int rk = nthFree(0);
    back[rk] = kRook;
    CHSBRD s{};
    for (int f = 0; f < 8; ++f) {
        s.board[f] = pieceCode(back[f], kWhiteSide);
        s.board[8 + f] = pieceCode(kPawn, kWhiteSide);
        s.board[48 + f] = pieceCode(kPawn, kBlackSide);
        s.board[56 + f] = pieceCode(back[f], kBlackSide);
    }
    s.ply_no = 1;
    out = s;
    const auto f8 = [](int v) { return static_cast<std::int8_t>(v); };
    // The zero castle byte from s{} leaves every right open, and both sides share the king and
    // rook files.
    files = CastlingFiles{{f8(k), f8(k)}, {{f8(rq), f8(rk)}, {f8(rq), f8(rk)}}};
    return true;
}

CastlingFiles filesFromBoard(const CHSBRD& p) {
    CastlingFiles files;
    for (int side = 0; side < 2; ++side) {
        const int k = kingFileOn(p, side);
        files.king[side] = static_cast<std::int8_t>(k);
        for (int wing = 0; wing < 2; ++wing)
            files.rook[side][wing] = static_cast<std::int8_t>(outerRook(p, side, k, wing));
    }
    return files;
}

int readFen960(std::string_view text, CHSBRD& out, CastlingFiles& files) {
    const std::vector<std::string_view> f = fields(text);
    // Fewer than two fields, a failing readFen, a right without a king on its home rank and a file
    // letter without a matching rook all return 1.
    if (f.size() < 2) return 1;
    const bool hasCastling = f.size() >= 3 && castlingField(f[2]);
    std::string plain;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i) plain += ' ';
        plain += (i == 2 && hasCastling) ? std::string_view("-") : f[i];
    }
    CHSBRD r{};
    if (readFen(plain, r) != 0) return 1;
    CastlingFiles c;
    // Set castle bits mark a lost right, so 0x77 starts with none, and each letter clears its king
    // and rook bits. A position without a castling field keeps no rights.
    std::uint8_t castle = 0x77;
    for (int side = 0; side < 2; ++side)
        c.king[side] = static_cast<std::int8_t>(kingFileOn(r, side));
    if (hasCastling) {
        for (char ch : f[2]) {
            if (ch == '-') continue;
            const int side = (ch >= 'a' && ch <= 'z') ? 1 : 0;
            const char up = static_cast<char>(side ? ch - 'a' + 'A' : ch);
            const int k = c.king[side];
            if (k < 0) return 1;
            int rook = -1, wing = 0;
            if (up == 'K' || up == 'Q') {
                wing = up == 'K' ? 1 : 0;
                // K and Q mean the outermost rook on that wing; a file letter names the rook
                // directly and its side of the king picks the wing.
                rook = outerRook(r, side, k, wing);
            } else {
                rook = up - 'A';
                if (rook == k || r.board[side * 56 + rook] != pieceCode(kRook, side)) return 1;
                wing = rook > k ? 1 : 0;
            }
            if (rook < 0) return 1;
            c.rook[side][wing] = static_cast<std::int8_t>(rook);
            castle &= static_cast<std::uint8_t>(~(kingMovedBit(side) | rookMovedBit(side, wing)));
        }
    }
    r.castle = castle;
    out = r;
    files = c;
    return 0;
}

std::string writeFen960(const CHSBRD& p, const CastlingFiles& files, bool shredder) {
    CHSBRD plain = p;
    plain.castle = 0x77;
    const std::string fen = writeFen(plain);
    std::string rights;
    for (int side = 0; side < 2; ++side) {
        // White's rights come before Black's and the king's wing before the queen's, as in KQkq.
        for (int wing = 1; wing >= 0; --wing) {
            const int rook = files.rook[side][wing];
            if (!mayCastle(p.castle, side, wing) || rook < 0) continue;
            char letter = static_cast<char>('A' + rook);
            // K or Q is written only when it would read back as the same rook, that is, when the
            // rook is the outermost on its wing. Otherwise, and always in shredder form, the file
            // letter is used.
            if (!shredder && outerRook(p, side, files.king[side], wing) == rook)
                letter = wing ? 'K' : 'Q';
            rights += side ? static_cast<char>(letter - 'A' + 'a') : letter;
        }
    }
    if (rights.empty()) return fen;
    // The placement and side fields never hold a blank: the castling field is
    // the third.
    const std::size_t a = fen.find(' '), b = fen.find(' ', a + 1), c = fen.find(' ', b + 1);
    // The text between the second and third blanks is replaced by the rights; the fields after it
    // are kept as written.
    return fen.substr(0, b + 1) + rights + fen.substr(c);
}

}  // namespace zw::chess
