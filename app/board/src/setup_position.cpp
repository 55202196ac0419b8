/*
 * Holds a board under setup and turns it into a legal FEN. SetupBoard edits 64 squares, refusing
 * pawns on the first or last rank and any drop onto a king. finish then re-checks pawn ranks and
 * king counts, builds a CHSBRD, and derives castling flags from the choices and from
 * possibleCastling. It validates the result on a ChessPosition before writing the FEN. Chess960
 * rights given as text go through finish960 instead, which splices them into a FEN and reads that
 * back.
 */
#include "zw/board/setup_position.h"

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace zw::board {
namespace {

using chess::pieceCode;
// Squares count from a1 = 0, file first and then rank, so e1 is 4, a8 is 56 and h8 is 63.
constexpr int kE1 = 4, kA1 = 0, kH1 = 7, kE8 = 60, kA8 = 56, kH8 = 63;

bool isKing(std::uint8_t p) {
    return (p & 7) == chess::kKing;
}

}  // namespace

SetupBoard::SetupBoard() {
    startPosition();
}

void SetupBoard::startPosition() {
    static constexpr int kBack[8] = {chess::kRook, chess::kKnight, chess::kBishop, chess::kQueen,
                                     chess::kKing, chess::kBishop, chess::kKnight, chess::kRook};
    squares_.fill(0);
    for (int f = 0; f < 8; ++f) {
        // Side 0 is White, on ranks 1 and 2; side 1 is Black, on ranks 7 and 8.
        squares_[static_cast<std::size_t>(f)] = pieceCode(kBack[f], 0);
        squares_[static_cast<std::size_t>(8 + f)] = pieceCode(chess::kPawn, 0);
        squares_[static_cast<std::size_t>(48 + f)] = pieceCode(chess::kPawn, 1);
        squares_[static_cast<std::size_t>(56 + f)] = pieceCode(kBack[f], 1);
    }
}

void SetupBoard::emptyBoard() {
    squares_.fill(0);
    squares_[kE1] = pieceCode(chess::kKing, 0);
    squares_[kE8] = pieceCode(chess::kKing, 1);
}

bool SetupBoard::put(int sq, std::uint8_t piece) {
    if (sq < 0 || sq >= 64) return false;
    // Ranks 1 and 8 are sq/8 values 0 and 7; no pawn may stand there.
    if ((piece & 7) == chess::kPawn && (sq / 8 == 0 || sq / 8 == 7)) return false;
    // A king is never overwritten, so a drop cannot capture it.
    if (isKing(at(sq))) return false;
    squares_[static_cast<std::size_t>(sq)] = piece;
    return true;
}

bool SetupBoard::move(int from, int to) {
    if (from < 0 || from >= 64 || to < 0 || to >= 64 || from == to || !at(from)) return false;
    std::uint8_t piece = at(from);
    if (!put(to, piece)) return false;
    // The source is emptied only after put accepted the piece, so a refused move leaves the board
    // untouched.
    squares_[static_cast<std::size_t>(from)] = 0;
    return true;
}

bool SetupBoard::clear(int sq) {
    if (sq < 0 || sq >= 64 || !at(sq) || isKing(at(sq))) return false;
    squares_[static_cast<std::size_t>(sq)] = 0;
    return true;
}

SetupChoices SetupBoard::possibleCastling() const {
    auto is = [&](int sq, int type, int side) { return at(sq) == pieceCode(type, side); };
    SetupChoices c;
    // Rights are possible only with king and rook on their standard squares, so Chess960
    // placements get none from here.
    bool wk = is(kE1, chess::kKing, 0), bk = is(kE8, chess::kKing, 1);
    c.whiteShort = wk && is(kH1, chess::kRook, 0);
    c.whiteLong = wk && is(kA1, chess::kRook, 0);
    c.blackShort = bk && is(kH8, chess::kRook, 1);
    c.blackLong = bk && is(kA8, chess::kRook, 1);
    return c;
}

namespace {

SetupResult finish960(CHSBRD b, const std::string& rights) {
    SetupResult r;
    b.castle = 0x77;
    // The rights are read as a FEN's castling field, where each letter must name
    // a rook beside its king on the back rank.
    std::string fen = chess::writeFen(b);
    // a, c and d are the first three spaces, so the field between c and d is the castling field.
    // With rights GAga, the FEN becomes placement, w, GAga, then the rest unchanged.
    const std::size_t a = fen.find(' '), c = fen.find(' ', a + 1), d = fen.find(' ', c + 1);
    fen = fen.substr(0, c + 1) + rights + fen.substr(d);
    CHSBRD pos{};
    chess::CastlingFiles files;
    if (chess::readFen960(fen, pos, files) != 0) {
        r.error = "the Chess960 castling rights name no rook beside its king";
        return r;
    }
    chess::ChessPosition probe;
    // Here too, the position is refused if the side not to move is in check.
    if (probe.setPosition(pos, files) != 0) {
        r.error = "the position has too many pieces, or the side not to move is in check";
        return r;
    }
    // Shredder-FEN: file letters say Chess960 without a variant beside them.
    r.fen = chess::writeFen960(pos, files, true);
    r.ok = true;
    return r;
}

}  // namespace

SetupResult SetupBoard::finish(const SetupChoices& choices) const {
    SetupResult r;
    int kings[2] = {0, 0};
    for (int sq = 0; sq < 64; ++sq) {
        std::uint8_t p = at(sq);
        if (!p) continue;
        // A piece with 0x10 set counts as White.
        int side = (p & 0x10) ? 0 : 1;
        if (isKing(p)) ++kings[side];
        if ((p & 7) == chess::kPawn && (sq / 8 == 0 || sq / 8 == 7)) {
            r.error = "a pawn stands on the first or last rank";
            return r;
        }
    }
    if (kings[0] != 1 || kings[1] != 1) {
        r.error = "each side needs exactly one king";
        return r;
    }
    // Rights whose king or rook has left its square cannot be kept, whatever
    // the boxes say: the game would otherwise offer an impossible castling.
    SetupChoices possible = possibleCastling();
    CHSBRD b{};
    for (int sq = 0; sq < 64; ++sq) b.board[sq] = at(sq);
    b.color = choices.sideToMove == 1 ? 1 : 0;
    b.ply_no = 1;
    // With Chess960 rights present, the boxes are ignored.
    if (!choices.chess960Rights.empty()) return finish960(b, choices.chess960Rights);
    std::uint8_t castle = 0;
    // A set bit removes a right. Each bit is set unless its box is ticked and the right is
    // possible. 0x02 and 0x20 are also set whenever that side's king is off its start square.
    if (!(choices.whiteShort && possible.whiteShort)) castle |= 0x01;
    if (!(choices.whiteLong && possible.whiteLong)) castle |= 0x04;
    if (at(kE1) != pieceCode(chess::kKing, 0)) castle |= 0x02;
    if (!(choices.blackShort && possible.blackShort)) castle |= 0x10;
    if (!(choices.blackLong && possible.blackLong)) castle |= 0x40;
    if (at(kE8) != pieceCode(chess::kKing, 1)) castle |= 0x20;
    b.castle = castle;
    chess::ChessPosition probe;
    if (probe.setPosition(b) != 0) {
        r.error = "the position has too many pieces";
        return r;
    }
    // Only the side not to move is checked; the mover may be in check.
    if (probe.inCheck(1 - b.color)) {
        r.error = "the side not to move is in check";
        return r;
    }
    r.fen = chess::writeFen(b);
    r.ok = true;
    return r;
}

}  // namespace zw::board
