/*
 * Turns moves written in EPD operations and engine lines into origin-destination text, by matching
 * each against a position loaded from the record's FEN. load chooses the normal or the Chess960
 * reading. scoredMoves sorts bm and am operands into best, avoid and unreadable. readLine plays
 * its moves one after another, so each text is matched in the position the previous one left.
 */
#include "zw/epd/epd_moves.h"

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace zw::epd {
namespace {

bool onlyMarks(const std::string& s) {
    return !s.empty() && s.find_first_not_of("+#!?") == std::string::npos;
}

// A marks-only operand joins the move before it: "Qd1", "+" becomes "Qd1+". A leading one stays
// alone and later lands in unreadable.
std::vector<std::string> movesOf(const Operation* op) {
    std::vector<std::string> out;
    if (!op) return out;
    for (const auto& w : op->operands) {
        if (onlyMarks(w) && !out.empty())
            out.back() += w;
        else
            out.push_back(w);
    }
    return out;
}

// The normal reading is used unless the caller asks for Chess960 or the castling field can only be
// read that way.
bool load(chess::ChessPosition& pos, const std::string& fen, bool chess960) {
    CHSBRD board{};
    if (!chess960 && !chess960Fen(fen))
        return chess::readFen(fen, board) == 0 && pos.setPosition(board) == 0;
    chess::CastlingFiles files{};
    return chess::readFen960(fen, board, files) == 0 && pos.setPosition(board, files) == 0;
}

}  // namespace

bool chess960Fen(const std::string& fen) {
    CHSBRD normal{}, wide{};
    chess::CastlingFiles files{};
    if (chess::readFen960(fen, wide, files) != 0) return false;
    // readFen960 accepts the field but readFen refuses it: the castling field names rook files.
    if (chess::readFen(fen, normal) != 0) return true;  // rook files
    // The normal reading silently drops a right whose king or rook is elsewhere.
    for (int side = 0; side < 2; ++side)
        for (int wing = 0; wing < 2; ++wing)
            if (chess::mayCastle(wide.castle, side, wing) &&
                !chess::mayCastle(normal.castle, side, wing))
                return true;
    return false;
}

// Squares are 0x88 numbers, with the file in bits 0-2 and the rank in bits 4-6: 0x14 gives "e2".
// The promotion piece sits in flags bits 4-6; 5 indexes 'q'.
std::string squareMoveText(const EVAR& m) {
    auto square = [](int sq) {
        return std::string{static_cast<char>('a' + (sq & 7)),
                           static_cast<char>('1' + ((sq >> 4) & 7))};
    };
    std::string s = square(m.from & 0x77) + square(m.to & 0x77);
    if (const int promo = (m.flags >> 4) & 7) s += " pnbrqk"[promo];
    return s;
}

ScoredMoves scoredMoves(const Record& record, bool chess960) {
    ScoredMoves out;
    chess::ChessPosition pos;
    const bool loaded = load(pos, record.fen(), chess960);
    auto collect = [&](const char* opcode, std::vector<std::string>& into) {
        for (const auto& text : movesOf(record.find(opcode))) {
            // Suites disagree on check marks and add judgement marks: the move is
            // what counts.
            const std::string bare = text.substr(0, text.find_last_not_of("+#!?") + 1);
            EVAR m{};
            // Only a text that fits exactly one legal move counts. An ambiguous text, a text
            // fitting no move, or any text when the position failed to load goes to unreadable.
            if (loaded && chess::matchMoveText(pos, bare, m) == 1)
                into.push_back(squareMoveText(m));
            else
                out.unreadable.push_back(text);
        }
    };
    collect("bm", out.best);
    collect("am", out.avoid);
    return out;
}

std::vector<LineMove> readLine(const std::string& fen, const std::vector<std::string>& moves,
                               bool chess960) {
    std::vector<LineMove> out;
    chess::ChessPosition pos;
    if (!load(pos, fen, chess960)) return out;
    for (const auto& text : moves) {
        EVAR m{};
        // Stops at the first text that is not exactly one legal move; everything read so far is
        // kept.
        if (chess::matchMoveText(pos, text, m) != 1) break;
        out.push_back({squareMoveText(m), chess::moveToSan(m)});
        // Playing moves the position on for the next text. A refused move ends the line after its
        // entry has already been added.
        if (pos.makeMatchingMove(m) != 0) break;
    }
    return out;
}

}  // namespace zw::epd
