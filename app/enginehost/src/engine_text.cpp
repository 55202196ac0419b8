/*
 * Turns move records into the text engines read, formats scores and cleans outside text before it
 * reaches an engine. Squares use a 0x88 layout: the low three bits hold the file and bits 4 to 6
 * the rank. longMoveText adds the piece letter, the capture mark, an upper-case promotion letter,
 * "ep" and check or mate marks. coordinateMoveText gives only the squares and a lower-case
 * promotion letter.
 */
#include "zw/enginehost/engine_text.h"

#include <cstdio>
#include <cstdlib>

#include "zw/chess/position.h"
#include "zw/engine/engine_records.h"

namespace zw {

std::string stripControlChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A tab becomes a space, other bytes below 0x20 and DEL are dropped, and bytes from 0x80
        // up are kept, so UTF-8 survives.
        if (u == '\t')
            out += ' ';
        else if (u >= 0x20 && u != 0x7F)
            out += c;
    }
    return out;
}

namespace {

// For example, square 0x14 gives "e2".
void appendSquare(std::string& s, std::uint8_t sq) {
    s += static_cast<char>('a' + (sq & 7));
    s += static_cast<char>('1' + ((sq >> 4) & 7));
}

char promotionLetter(const EVAR& m, bool upper) {
    const int type = (m.flags & chess::kPromoMask) >> 4;
    // Types outside knight through queen give 0, which the callers treat as no promotion letter.
    if (type < chess::kKnight || type > chess::kQueen) return 0;
    const char c = "..nbrq"[type];
    return upper ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isCastling(const EVAR& m) {
    return (m.flags & chess::kCastling) != 0;
}

std::string castlingText(const EVAR& m) {
    // The king moving to a higher file is the short castle; only the file bits are compared.
    return (m.to & 7) > (m.from & 7) ? "O-O" : "O-O-O";
}

}  // namespace

std::string longMoveText(const EVAR& m, const CHSBRD& before) {
    std::string s;
    if (isCastling(m)) {
        s = castlingText(m);
    } else {
        const int from = m.from & 0x77;
        // The board array is 8×8 with rank × 8 + file, so from-square 0x06 (g1) reads index 6.
        const std::uint8_t piece = before.board[((from >> 4) * 8) + (from & 7)];
        const int type = piece & 7;
        // Pawns get no letter; only types from knight to king are written.
        if (type >= chess::kKnight && type <= chess::kKing) s += " PNBRQK"[type];
        appendSquare(s, m.from);
        const int to = m.to & 0x77;
        const bool ep = (m.flags & chess::kEnPassant) != 0;
        // A move is a capture when it is en passant, the record names a capture, or the target
        // square is occupied.
        const bool capture = ep || m.capture != 0 || before.board[((to >> 4) * 8) + (to & 7)] != 0;
        s += capture ? 'x' : '-';
        appendSquare(s, m.to);
        if (char p = promotionLetter(m, true)) s += p;
        if (ep) s += "ep";
    }
    // All kMateBits set gives '#'; otherwise kCheckBit alone gives '+'. Castling moves get these
    // marks too.
    if ((m.to & chess::kMateBits) == chess::kMateBits)
        s += '#';
    else if (m.to & chess::kCheckBit)
        s += '+';
    return s;
}

std::string coordinateMoveText(const EVAR& m) {
    if (isCastling(m)) return castlingText(m);
    std::string s;
    appendSquare(s, m.from);
    s += '-';
    appendSquare(s, m.to);
    if (char p = promotionLetter(m, false)) s += p;
    return s;
}

std::string scoreText(int score) {
    char buf[32];
    // Scores within 1000 of SCORE_MATE are mates, counted in moves: SCORE_MATE − 3 gives (3 + 1) /
    // 2, printed "#2". Other scores are hundredths: 150 gives "+1.50" and −5 gives "-0.05".
    const int mateBand = SCORE_MATE - 2 * 500;
    if (score >= mateBand) {
        std::snprintf(buf, sizeof buf, "#%d", (SCORE_MATE - score + 1) / 2);
    } else if (score <= -mateBand) {
        std::snprintf(buf, sizeof buf, "-#%d", (SCORE_MATE + score + 1) / 2);
    } else {
        const int a = std::abs(score);
        std::snprintf(buf, sizeof buf, "%c%d.%02d", score < 0 ? '-' : '+', a / 100, a % 100);
    }
    return buf;
}

}  // namespace zw
