#include "zw/board/move_input.h"

#include <algorithm>

namespace zw::board {
namespace {

int sideOf(std::uint8_t code) {
    return (code & 0x10) ? 0 : (code & 0x08) ? 1 : -1;
}

}  // namespace

int squareOf0x88(int sq) {
    return ((sq >> 4) & 7) * 8 + (sq & 7);
}
int square0x88(int sq) {
    return (sq / 8) * 16 + sq % 8;
}

std::string squareName(int sq) {
    return {static_cast<char>('a' + sq % 8), static_cast<char>('1' + sq / 8)};
}

std::string moveText(const CHSBRD& board, int from, int to, char promotion) {
    std::string text = squareName(from);
    // A pawn's diagonal step onto an empty square is en passant: a capture too.
    bool enPassant = (board.board[from] & 7) == 1 && from % 8 != to % 8;
    text += board.board[to] || enPassant ? 'x' : '-';
    text += squareName(to);
    if (promotion) text += promotion;
    return text;
}

namespace {

// The Chess960 castling of the king on `from` that a drop on `to` names, if
// any. Standard castling ends on the king's target and reads from the squares.
const EVAR* castlingTo(const CHSBRD& board, const std::vector<EVAR>& moves, int from, int to) {
    for (const EVAR& m : moves) {
        if (!(m.flags & 0x80) || squareOf0x88(m.from & 0x77) != from) continue;
        if (board.board[squareOf0x88(m.to & 0x77)] == 0) continue;
        const bool kingSide = (m.to & 7) > (m.from & 7);
        const int kingTarget = (from / 8) * 8 + (kingSide ? 6 : 2);
        if (to != squareOf0x88(m.to & 0x77) && to != kingTarget) continue;
        // A plain king step to the same square stays that step.
        for (const EVAR& o : moves)
            if (!(o.flags & 0x80) && squareOf0x88(o.from & 0x77) == from &&
                squareOf0x88(o.to & 0x77) == to)
                return nullptr;
        return &m;
    }
    return nullptr;
}

const char* castlingText(const EVAR& m) {
    return (m.to & 7) > (m.from & 7) ? "O-O" : "O-O-O";
}

}  // namespace

std::string dropText(const CHSBRD& board, const std::vector<EVAR>& moves, int from, int to,
                     char promotion) {
    if (const EVAR* c = castlingTo(board, moves, from, to)) return castlingText(*c);
    return moveText(board, from, to, promotion);
}

bool needsPromotion(const CHSBRD& board, int from, int to) {
    std::uint8_t piece = board.board[from];
    if ((piece & 7) != 1) return false;
    int df = std::abs(to % 8 - from % 8);
    if (df > 1) return false;
    if (piece & 0x10) return from / 8 == 6 && to / 8 == 7;
    return from / 8 == 1 && to / 8 == 0;
}

PickUp canPickUp(const CHSBRD& board, int square, int whiteMode, int blackMode) {
    if (square < 0 || square >= 64 || board.board[square] == 0) return PickUp::Empty;
    int side = sideOf(board.board[square]);
    if (side < 0) return PickUp::Empty;
    int mode = side == 0 ? whiteMode : blackMode;
    if (mode != 0) return PickUp::NotYours;
    // The user may lift a piece out of turn; the drop then tells whose move it is.
    if (side != board.color) return PickUp::WrongColour;
    return PickUp::Allowed;
}

std::vector<std::string> smartMoveCandidates(const CHSBRD& board, const std::vector<EVAR>& moves,
                                             int target) {
    std::vector<std::string> out;
    if (target < 0 || target >= 64) return out;
    for (const EVAR& m : moves) {
        // Chess960 castling ends on the king's own rook.
        if ((m.flags & 0x80) && squareOf0x88(m.to & 0x77) == target &&
            sideOf(board.board[target]) == board.color) {
            out.push_back(castlingText(m));
            continue;
        }
        if (sideOf(board.board[target]) == board.color) continue;
        if (squareOf0x88(m.to & 0x77) != target) continue;
        int from = squareOf0x88(m.from & 0x77);
        char promo = 0;
        if (int type = (m.flags & 0x70) >> 4; type >= 2 && type <= 5) promo = " PNBRQ"[type];
        // Castling and en passant read naturally from the squares too.
        std::string text = moveText(board, from, target, promo);
        out.push_back(std::move(text));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int> destinationsFrom(const std::vector<EVAR>& moves, int from) {
    std::vector<int> out;
    for (const EVAR& m : moves)
        if (squareOf0x88(m.from & 0x77) == from) out.push_back(squareOf0x88(m.to & 0x77));
    return out;
}

}  // namespace zw::board
