#pragma once
// Constant tables of the 0x88 board shared by the position and the generator.
#include <array>
#include <cstdint>

#include "zw/chess/position.h"

namespace zw::chess::detail {

inline constexpr int kKingDirs[8] = {-1, -17, -16, -15, 1, 17, 16, 15};
inline constexpr int kKnightDirs[8] = {-18, -33, -31, -14, 18, 33, 31, 14};
inline constexpr int kBishopDirs[4] = {-17, -15, 17, 15};
inline constexpr int kRookDirs[4] = {-1, -16, 1, 16};

inline constexpr std::uint32_t kMaterial[8] = {0,          0x00010080, 0x00100180, 0x00400180,
                                               0x01000280, 0x10000480, 0,          0};

// Unit step from one square towards another on a queen line, 0 when they do not
// share one; indexed by (to - from + 119).
inline constexpr std::array<std::int8_t, 239> kLineDir = [] {
    std::array<std::int8_t, 239> t{};
    for (int d : kKingDirs)
        for (int k = 1; k < 8; ++k) t[d * k + 119] = static_cast<std::int8_t>(d);
    return t;
}();

inline constexpr std::array<bool, 239> kKnightDelta = [] {
    std::array<bool, 239> t{};
    for (int d : kKnightDirs) t[d + 119] = true;
    return t;
}();

inline constexpr std::array<bool, 239> kKingDelta = [] {
    std::array<bool, 239> t{};
    for (int d : kKingDirs) t[d + 119] = true;
    return t;
}();

constexpr int lineDir(int from, int to) {
    return kLineDir[to - from + 119];
}

// Castle-byte bits set by a move of a side from / to a square.
struct CastleMasks {
    std::uint8_t from[2][128];
    std::uint8_t to[2][128];
};
inline constexpr CastleMasks kCastleMasks = [] {
    CastleMasks m{};
    m.from[0][0x04] = 0x02;
    m.from[0][0x00] = 0x04;
    m.from[0][0x07] = 0x01;
    m.to[0][0x70] = 0x40;
    m.to[0][0x77] = 0x10;
    m.from[1][0x74] = 0x20;
    m.from[1][0x70] = 0x40;
    m.from[1][0x77] = 0x10;
    m.to[1][0x00] = 0x04;
    m.to[1][0x07] = 0x01;
    return m;
}();

constexpr bool isPieceCode(std::uint8_t c) {
    switch (c) {
        case 0x11:
        case 0x32:
        case 0x93:
        case 0x54:
        case 0xD5:
        case 0xF6:
        case 0x09:
        case 0x2A:
        case 0x8B:
        case 0x4C:
        case 0xCD:
        case 0xEE:
            return true;
        default:
            return false;
    }
}

// Whether `by` (0 White, 1 Black) attacks square s on a padded 0x88 board (b may
// be indexed 64 below and above the 128 cells).
inline bool attackedOn(const std::uint8_t* b, int s, int by) {
    const std::uint8_t own = by == 0 ? 0x10 : 0x08;
    const std::uint8_t pawn = by == 0 ? 0x11 : 0x09;
    const std::uint8_t king = by == 0 ? 0xF6 : 0xEE;
    const std::uint8_t knight = by == 0 ? 0x32 : 0x2A;
    const int pawnBack = by == 0 ? -16 : 16;
    if (b[s + pawnBack + 1] == pawn || b[s + pawnBack - 1] == pawn) return true;
    for (int d : kKnightDirs)
        if (b[s + d] == knight) return true;
    for (int d : kKingDirs)
        if (b[s + d] == king) return true;
    // A line is decided by its first piece: an own slider of the line's kind
    // attacks, anything else (leapers included, so the king) shields.
    for (int d : kBishopDirs) {
        for (int t = s + d; !(t & 0x88); t += d) {
            const std::uint8_t p = b[t];
            if (!p) continue;
            if ((p & (own | kDiagBit | kLeaperBit)) == (own | kDiagBit)) return true;
            break;
        }
    }
    for (int d : kRookDirs) {
        for (int t = s + d; !(t & 0x88); t += d) {
            const std::uint8_t p = b[t];
            if (!p) continue;
            if ((p & (own | kOrthoBit | kLeaperBit)) == (own | kOrthoBit)) return true;
            break;
        }
    }
    return false;
}

}  // namespace zw::chess::detail
