/*
 * Packs a position into a short byte string and back, and tests whether a snapshot is fit to set
 * up. The encoding holds the castle bits and side to move, the en-passant byte, a mask of the
 * piece types present and, for each type, its occupied squares. Move counters are not in it, so
 * decoding sets the ply from the side to move alone. Both plausibleSnapshot overloads require
 * exactly one king per side. The second checks castling rights against given Chess960 files
 * instead of the standard corner squares.
 */
#include "zw/chess/keys.h"
#include "zw/chess/position.h"
#include "zw/pgn/game_record.h"

namespace zw::pgn {

namespace {
int typeOf(std::uint8_t code) {
    return code & 0x07;
}
bool blackPiece(std::uint8_t code) {
    return (code & chess::kBlackBit) != 0;
}
}  // namespace

// Layout: byte 0 is castle & 0x7F, with 0x80 added for a non-zero color. Byte 1 is the en-passant
// byte, and byte 2 has bit t-1 set for each type t from 1 to 6 on the board. Then comes one byte
// per piece, grouped by type in ascending square order: the square, plus 0x40 for Black, plus 0x80
// on the type's last square. Example: one type on squares 4 (White) and 60 (Black) gives 0x04,
// 0xFC.
std::string encodeCompactPosition(const CHSBRD& pos) {
    std::string out;
    out += static_cast<char>((pos.castle & 0x7F) | (pos.color ? 0x80 : 0));
    out += static_cast<char>(pos.ep_flag);
    std::uint8_t mask = 0;
    for (std::uint8_t code : pos.board) {
        int t = typeOf(code);
        if (code && t >= 1 && t <= 6) mask = static_cast<std::uint8_t>(mask | 1 << (t - 1));
    }
    out += static_cast<char>(mask);
    for (int t = 1; t <= 6; ++t) {
        if (!(mask & 1 << (t - 1))) continue;
        std::size_t last = 0;
        for (int sq = 0; sq < 64; ++sq) {
            std::uint8_t code = pos.board[sq];
            if (!code || typeOf(code) != t) continue;
            last = out.size();
            out += static_cast<char>(sq | (blackPiece(code) ? 0x40 : 0));
        }
        // The mask bit guarantees at least one square was written for this type, so last points at
        // the type's final byte.
        out[last] = static_cast<char>(static_cast<std::uint8_t>(out[last]) | 0x80);
    }
    return out;
}

bool decodeCompactPosition(std::string_view bytes, CHSBRD& out) {
    if (bytes.size() < 5 || bytes.size() > 40) return false;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    CHSBRD pos{};
    pos.castle = byte(0) & 0x7F;
    pos.color = byte(0) & 0x80 ? 1 : 0;
    pos.ep_flag = byte(1);
    // The move number lives in a chunk of its own; without it the game starts at move 1.
    pos.ply_no = static_cast<std::uint16_t>(1 + pos.color);
    std::uint8_t mask = byte(2);
    // Bits 6 and 7 would name types 7 and 8, which the encoder never writes.
    if (mask & 0xC0) return false;
    std::size_t i = 3;
    for (int t = 1; t <= 6; ++t) {
        if (!(mask & 1 << (t - 1))) continue;
        for (;;) {
            if (i >= bytes.size()) return false;
            std::uint8_t b = byte(i++);
            int sq = b & 0x3F;
            if (pos.board[sq]) return false;  // two pieces on one square
            pos.board[sq] = chess::pieceCode(t, b & 0x40 ? 1 : 0);
            if (b & 0x80) break;
        }
    }
    // Trailing bytes make the input invalid, so the whole string must be exactly one encoding.
    if (i != bytes.size()) return false;
    out = pos;
    return true;
}

bool plausibleSnapshot(const CHSBRD& pos) {
    int kings[2] = {0, 0};
    for (std::uint8_t code : pos.board)
        if (code && typeOf(code) == chess::kKing) ++kings[blackPiece(code) ? 1 : 0];
    if (kings[0] != 1 || kings[1] != 1) return false;
    auto has = [&](int sq, int type, int side) {
        return pos.board[sq] == chess::pieceCode(type, side);
    };
    int rights = chess::castleRights(pos.castle);
    // bit 0 White queen-side, 1 White king-side, 2 Black queen-side, 3 Black king-side
    const struct {
        int bit, side, king, rook;
    } need[4] = {{1, 0, 4, 0}, {2, 0, 4, 7}, {4, 1, 60, 56}, {8, 1, 60, 63}};
    // Each entry gives a rights bit, a side, and the king and rook squares of the standard start;
    // squares number from 0, with Black's back rank at 56 to 63.
    for (const auto& r : need) {
        if (!(rights & r.bit)) continue;
        if (!has(r.king, chess::kKing, r.side) || !has(r.rook, chess::kRook, r.side)) return false;
    }
    return true;
}

bool plausibleSnapshot(const CHSBRD& pos, const chess::CastlingFiles& files) {
    CHSBRD plain = pos;
    // The base check runs on a copy whose castle field is 0x77, so its outcome does not depend on
    // the rights in pos; those rights are tested against files below.
    plain.castle = 0x77;
    if (!plausibleSnapshot(plain)) return false;
    for (int side = 0; side < 2; ++side) {
        for (int wing = 0; wing < 2; ++wing) {
            if (!chess::mayCastle(pos.castle, side, wing)) continue;
            const int king = files.king[side], rook = files.rook[side][wing];
            // Files run from 0 to 7, and -1 means absent. A wing-1 rook must lie on a higher file
            // than the king, and side * 56 places the files on White's or Black's back rank:
            // Black's king on file 4 is square 60.
            if (king < 0 || rook < 0 || (rook > king) != (wing == 1) ||
                pos.board[side * 56 + king] != chess::pieceCode(chess::kKing, side) ||
                pos.board[side * 56 + rook] != chess::pieceCode(chess::kRook, side))
                return false;
        }
    }
    return true;
}

}  // namespace zw::pgn
