/*
 * Provides small chess helpers for the controller. They unpack stored moves, compare positions by
 * what matters for play, test for check and for mating material, and format elapsed time.
 * Comparing positions ignores the move counters, compares castling through castleRights, and
 * compares an en-passant square only when a pawn could actually capture there. This lets the
 * controller treat differently written FENs of one position as equal.
 */
#include "game_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zw/chess/castling.h"
#include "zw/chess/keys.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/engine/engine_records.h"

namespace zw {

// Bytes are taken from low to high, so 0x04030201 unpacks to {1, 2, 3, 4}.
EVAR unpackMove(std::int32_t packed) {
    const auto u = static_cast<std::uint32_t>(packed);
    return EVAR{static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>((u >> 8) & 0xFF),
                static_cast<std::uint8_t>((u >> 16) & 0xFF),
                static_cast<std::uint8_t>((u >> 24) & 0xFF)};
}

namespace {

constexpr std::uint8_t kWhitePawn = chess::pieceCode(chess::kPawn, 0);
constexpr std::uint8_t kBlackPawn = chess::pieceCode(chess::kPawn, 1);

// The en-passant value uses the high nibble for the rank and the low three bits for the file. It
// counts only if an own pawn stands beside the target on the capturing rank. For example, with
// 0x54 and side 0 to move, squares 4*8+3 and 4*8+5 are checked; otherwise the function returns -1.
int effectiveEp(const CHSBRD& b) {
    if (!b.ep_flag || (b.ep_flag & 0x88)) return -1;
    const int file = b.ep_flag & 7, rank = b.ep_flag >> 4;
    const int pawnRank = b.color == 0 ? rank - 1 : rank + 1;
    if (pawnRank < 0 || pawnRank > 7) return -1;
    const std::uint8_t own = b.color == 0 ? kWhitePawn : kBlackPawn;
    for (int df : {-1, 1}) {
        const int f = file + df;
        if (f >= 0 && f < 8 && b.board[pawnRank * 8 + f] == own) return b.ep_flag;
    }
    return -1;
}

bool sameBoards(const CHSBRD& a, const CHSBRD& b) {
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 && a.color == b.color &&
           chess::castleRights(a.castle) == chess::castleRights(b.castle) &&
           effectiveEp(a) == effectiveEp(b);
}

}  // namespace

// An unreadable FEN makes the positions unequal.
bool samePosition(std::string_view fenA, std::string_view fenB) {
    CHSBRD a{}, b{};
    if (chess::readFen(fenA, a) != 0 || chess::readFen(fenB, b) != 0) return false;
    return sameBoards(a, b);
}

// The Chess960 castling files are read and then discarded.
int readGameFen(std::string_view fen, CHSBRD& out, bool chess960) {
    if (!chess960) return chess::readFen(fen, out);
    chess::CastlingFiles files{};
    return chess::readFen960(fen, out, files);
}

bool sameAsBoard(std::string_view fen, const CHSBRD& board, bool chess960) {
    CHSBRD a{};
    if (readGameFen(fen, a, chess960) != 0) return false;
    return sameBoards(a, board);
}

bool sideInCheck(std::string_view fen) {
    CHSBRD b{};
    if (chess::readFen(fen, b) != 0) return false;
    chess::ChessPosition pos;
    if (pos.setPosition(b) != 0) return false;
    return pos.inCheck(pos.sideToMove());
}

bool hasMatingMaterial(std::string_view fen, int side) {
    CHSBRD b{};
    // An unreadable FEN counts as mating material, so it never turns a loss into a draw. Any pawn,
    // rook or queen is enough, and so are any two minor pieces, including two knights.
    if (chess::readFen(fen, b) != 0) return true;
    int minors = 0;
    for (std::uint8_t code : b.board) {
        if (!code) continue;
        if (((code & chess::kBlackBit) ? 1 : 0) != side) continue;
        const int type = code & 7;
        if (type == chess::kPawn || type == chess::kRook || type == chess::kQueen) return true;
        if (type == chess::kKnight || type == chess::kBishop) ++minors;
    }
    return minors >= 2;
}

// Time is truncated to tenths, and the text ends with a space. For example, 3723456 ms gives
// "01:02:03.4 ", and 5300 ms gives "5.3 ".
std::string elapsedText(long long ms) {
    const long long tenths = ms / 100;
    const long long seconds = tenths / 10, t = tenths % 10;
    const long long minutes = seconds / 60, s = seconds % 60;
    const long long hours = minutes / 60, m = minutes % 60;
    char buf[48];
    if (hours > 0)
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%lld ", hours, m, s, t);
    else if (minutes > 0)
        std::snprintf(buf, sizeof buf, "%02lld:%02lld.%lld ", m, s, t);
    else
        std::snprintf(buf, sizeof buf, "%lld.%lld ", s, t);
    return buf;
}

}  // namespace zw
