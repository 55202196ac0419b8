#pragma once
// Sets of squares as 64-bit words (bit rank * 8 + file) and their constant tables,
// for counting moves many at a time. The bit order keeps the 0x88 order of the
// squares, so "sorts before a square" is "below its bit".
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board_tables.h"

namespace zw::chess::detail {

using Bits = std::uint64_t;

constexpr int bitIndex(int sq) {
    return (sq + (sq & 7)) >> 1;
}
constexpr Bits bitOf(int sq) {
    return Bits{1} << bitIndex(sq);
}

// The x86-64 baseline lacks the popcnt instruction, and GCC calls a library routine
// for std::popcount there. `Hw`: the caller is built for the instruction.
#if defined(__x86_64__) && !defined(__POPCNT__)
#define ZW_POPCNT_DISPATCH 1
#endif

template <bool Hw = false>
inline int bitCount(Bits x) {
#if defined(ZW_POPCNT_DISPATCH)
    if constexpr (Hw) return __builtin_popcountll(x);
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
#else
    return std::popcount(x);
#endif
}

// Directions 0-3 step up the bit order (east, north, north-east, north-west),
// 4-7 are their opposites in the same order; 2, 3, 6 and 7 are diagonal.
inline constexpr int kSteps88[8] = {1, 16, 17, 15, -1, -16, -17, -15};
constexpr bool diagonalDir(int d) {
    return (d & 3) >= 2;
}

struct BitTables {
    Bits ray[8][64];  // squares from a square to the edge, the square itself excluded
    Bits diagonals[64];
    Bits lines[64];  // ranks and files
    Bits knight[64];
    Bits king[64];
    Bits pawn[2][64];       // squares a pawn of side 0 / 1 attacks
    std::int8_t dirOf[35];  // direction of a 0x88 unit step, indexed step + 17
};

inline constexpr BitTables kBitTables = [] {
    BitTables t{};
    auto bit = [](int sq) { return Bits{1} << ((sq + (sq & 7)) >> 1); };
    constexpr int knightSteps[8] = {-18, -33, -31, -14, 18, 33, 31, 14};
    for (int d = 0; d < 8; ++d) t.dirOf[kSteps88[d] + 17] = static_cast<std::int8_t>(d);
    for (int sq = 0; sq < 0x78; ++sq) {
        if (sq & 0x88) continue;
        const int i = (sq + (sq & 7)) >> 1;
        for (int d = 0; d < 8; ++d) {
            for (int s = sq + kSteps88[d]; !(s & 0x88); s += kSteps88[d]) t.ray[d][i] |= bit(s);
            (diagonalDir(d) ? t.diagonals[i] : t.lines[i]) |= t.ray[d][i];
            const int k = sq + kSteps88[d];
            if (!(k & 0x88)) t.king[i] |= bit(k);
        }
        for (int step : knightSteps)
            if (!((sq + step) & 0x88)) t.knight[i] |= bit(sq + step);
        for (int side = 0; side < 2; ++side)
            for (int step : {side == 0 ? 15 : -17, side == 0 ? 17 : -15})
                if (!((sq + step) & 0x88)) t.pawn[side][i] |= bit(sq + step);
    }
    return t;
}();

// The squares a slider on bit i reaches in direction d: up to and including the
// first occupied one.
inline Bits rayAttacks(int d, int i, Bits occupied) {
    const Bits r = kBitTables.ray[d][i];
    // The corner bit stands in for a missing blocker: its own ray that way is empty.
    if (d < 4) return r ^ kBitTables.ray[d][std::countr_zero((r & occupied) | (Bits{1} << 63))];
    return r ^ kBitTables.ray[d][63 - std::countl_zero((r & occupied) | 1)];
}

inline Bits diagonalAttacks(int i, Bits occupied) {
    return rayAttacks(2, i, occupied) | rayAttacks(3, i, occupied) | rayAttacks(6, i, occupied) |
           rayAttacks(7, i, occupied);
}

inline Bits lineAttacks(int i, Bits occupied) {
    return rayAttacks(0, i, occupied) | rayAttacks(1, i, occupied) | rayAttacks(4, i, occupied) |
           rayAttacks(5, i, occupied);
}

// Bits 7 to 3 of the piece codes on the board: the diagonal, straight and leaper
// bits and the two side bits.
struct CodePlanes {
    Bits diagonal, straight, leaper, white, black;
};

// From the 0x88 cells; `lists` and `counts` (king first) say where the pieces stand.
inline CodePlanes planesOf(const std::uint8_t* b, const std::uint8_t* const lists[2],
                           const int counts[2]) {
    Bits p[5] = {};
#if defined(__SSE2__)
    // Two ranks a vector, one movemask per code bit: a fixed cost, whatever stands.
    (void)lists;
    (void)counts;
    for (int pair = 0; pair < 4; ++pair) {
        std::uint64_t lower, upper;
        std::memcpy(&lower, b + 32 * pair, 8);
        std::memcpy(&upper, b + 32 * pair + 16, 8);
        __m128i v = _mm_set_epi64x(static_cast<long long>(upper), static_cast<long long>(lower));
        for (int k = 0; k < 5; ++k) {
            p[k] |= Bits{static_cast<unsigned>(_mm_movemask_epi8(v))} << (16 * pair);
            v = _mm_add_epi8(v, v);
        }
    }
#else
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < counts[side]; ++i) {
            const int sq = lists[side][i];
            for (int k = 0; k < 5; ++k) p[k] |= Bits{(b[sq] >> (7 - k)) & 1u} << bitIndex(sq);
        }
#endif
    return CodePlanes{p[0], p[1], p[2], p[3], p[4]};
}

// The pieces of one side, by how they attack.
struct Attackers {
    Bits pawns, knights, diagonal, straight, king;  // queens in both slider sets
};

// Whether `a` attacks bit i with the squares in `occupied` taken, `side` being the
// side attacked (its pawns' captures mirror the attacker's).
inline bool attackedBy(const Attackers& a, int side, int i, Bits occupied) {
    if ((kBitTables.pawn[side][i] & a.pawns) || (kBitTables.knight[i] & a.knights) ||
        (kBitTables.king[i] & a.king))
        return true;
    if ((kBitTables.diagonals[i] & a.diagonal) && (diagonalAttacks(i, occupied) & a.diagonal))
        return true;
    return (kBitTables.lines[i] & a.straight) && (lineAttacks(i, occupied) & a.straight);
}

// The bit of the first square of `set` seen from a square in direction d.
inline int nearest(int d, Bits set) {
    return d < 4 ? std::countr_zero(set) : 63 - std::countl_zero(set);
}

// Single and double steps of pawns of side Us.
template <int Us>
Bits pawnSteps(Bits pawns, Bits occupied, Bits& two) {
    if constexpr (Us == 0) {
        const Bits one = (pawns << 8) & ~occupied;
        two = ((one & (Bits{0xFF} << 16)) << 8) & ~occupied;
        return one;
    } else {
        const Bits one = (pawns >> 8) & ~occupied;
        two = ((one & (Bits{0xFF} << 40)) >> 8) & ~occupied;
        return one;
    }
}

template <int Us>
Bits pawnTargets(int i, Bits occupied, Bits enemy) {
    Bits two;
    const Bits one = pawnSteps<Us>(Bits{1} << i, occupied, two);
    return one | two | (kBitTables.pawn[Us][i] & enemy);
}

// Whether side Us can take en passant after the move `last`.
template <int Us>
bool enPassantOpen(const std::uint8_t* b, const EVAR& last) {
    constexpr std::uint8_t pawnCode = Us == 0 ? 0x11 : 0x09;
    constexpr std::uint8_t enemyPawn = Us == 0 ? 0x09 : 0x11;
    constexpr int up = Us == 0 ? 16 : -16;
    const int lf = last.from, lt = last.to;
    return last.flags == kPawn && lf == lt + 2 * up && b[lt] == enemyPawn && !b[lt + up] &&
           (b[lt + 1] == pawnCode || b[lt - 1] == pawnCode);
}

// The board as the side to move sees it: its pieces by kind (the sets of kinds
// hold both sides) and the enemy's attackers.
struct BoardSets {
    Bits own, enemy, occupied;
    Bits diagonals, straights, pawns, knights;  // queens in both slider sets
    Attackers attackers;
    int kingSq, k;  // the king's 0x88 square and bit

    int dirTo(int i) const { return kBitTables.dirOf[lineDir(kingSq, i + (i & 0x38)) + 17]; }
    // The line a pinned piece on bit i keeps: from the king through it.
    Bits pinLine(int i) const { return kBitTables.ray[dirTo(i)][k]; }
    // Off the board the king no longer shields the squares behind it.
    bool kingSafe(int side, int i) const {
        return !attackedBy(attackers, side, i, occupied ^ (Bits{1} << k));
    }
    // Whether the own piece on bit i is pinned to the king.
    bool pinnedAt(int i) const {
        if (!lineDir(kingSq, i + (i & 0x38))) return false;
        const int d = dirTo(i);
        const Bits sliders = diagonalDir(d) ? attackers.diagonal : attackers.straight;
        const Bits ray = kBitTables.ray[d][k];
        if (!(ray & sliders)) return false;
        // An enemy slider stands behind the own piece, when that is the first.
        const Bits blockers = ray & occupied;
        return nearest(d, blockers) == i &&
               ((Bits{1} << nearest(d, blockers ^ (Bits{1} << i))) & sliders);
    }
    // The pieces giving check; `allowed` gets the targets that answer them: the
    // checker's square and the squares between, none in double check.
    Bits checkers(int side, Bits& allowed) const {
        Bits c = (kBitTables.pawn[side][k] & attackers.pawns) |
                 (kBitTables.knight[k] & attackers.knights);
        Bits sliders = 0;
        if (kBitTables.diagonals[k] & attackers.diagonal)
            sliders |= diagonalAttacks(k, occupied) & attackers.diagonal;
        if (kBitTables.lines[k] & attackers.straight)
            sliders |= lineAttacks(k, occupied) & attackers.straight;
        c |= sliders;
        if (!c) {
            allowed = ~Bits{0};
        } else if (c & (c - 1)) {
            allowed = 0;
        } else {
            allowed = c;
            if (sliders) {
                const int i = std::countr_zero(sliders);
                allowed = kBitTables.ray[dirTo(i)][k] ^ kBitTables.ray[dirTo(i)][i];
            }
        }
        return c;
    }
};

template <int Us>
BoardSets boardSets(const CodePlanes& planes, int kingSq) {
    BoardSets v;
    v.own = Us == 0 ? planes.white : planes.black;
    v.enemy = Us == 0 ? planes.black : planes.white;
    v.occupied = v.own | v.enemy;
    const Bits sliders = ~planes.leaper;  // the king has the slider bits too
    v.diagonals = planes.diagonal & sliders;
    v.straights = planes.straight & sliders;
    v.pawns = v.occupied & ~(planes.diagonal | planes.straight | planes.leaper);
    v.knights = planes.leaper & ~planes.diagonal;
    v.attackers = Attackers{v.pawns & v.enemy, v.knights & v.enemy, v.diagonals & v.enemy,
                            v.straights & v.enemy, planes.leaper & planes.diagonal & v.enemy};
    v.kingSq = kingSq;
    v.k = bitIndex(kingSq);
    return v;
}

// The squares the king castles to: out of check with the king at home, its squares
// tested with the king on the board, as the generator does. The caller rules out
// check.
template <int Us>
Bits castleTargets(const std::uint8_t* b, std::uint8_t castle, const BoardSets& v) {
    constexpr std::uint8_t rookCode = Us == 0 ? 0x54 : 0x4C;
    constexpr int home = Us == 0 ? 0x04 : 0x74;
    if (v.kingSq != home || (castle & (Us == 0 ? 0x02 : 0x20))) return 0;
    auto safe = [&](int sq) { return !attackedBy(v.attackers, Us, bitIndex(sq), v.occupied); };
    Bits castles = 0;
    if (!(castle & (Us == 0 ? 0x03 : 0x30)) && b[home + 3] == rookCode && !b[home + 1] &&
        !b[home + 2] && safe(home + 1) && safe(home + 2))
        castles |= bitOf(home + 2);
    if (!(castle & (Us == 0 ? 0x06 : 0x60)) && b[home - 4] == rookCode && !b[home - 1] &&
        !b[home - 2] && !b[home - 3] && safe(home - 1) && safe(home - 2))
        castles |= bitOf(home - 2);
    return castles;
}

// With the checks and pins from the king's lines, found in one walk.
struct SideView : BoardSets {
    Bits checkers, allowed, pinned;
};

template <int Us>
SideView sideView(const CodePlanes& planes, int kingSq) {
    SideView v{boardSets<Us>(planes, kingSq), 0, 0, 0};
    const int k = v.k;
    Bits checkers =
        (kBitTables.pawn[Us][k] & v.attackers.pawns) | (kBitTables.knight[k] & v.attackers.knights);
    Bits allowed = checkers;
    Bits pinned = 0;
    for (int d = 0; d < 8; ++d) {
        const Bits lineSliders = diagonalDir(d) ? v.attackers.diagonal : v.attackers.straight;
        const Bits ray = kBitTables.ray[d][k];
        if (!(ray & lineSliders)) continue;
        // The slider stands on the ray, so there is a first and, behind an own
        // piece, a second piece on it.
        const Bits blockers = ray & v.occupied;
        const int first = nearest(d, blockers);
        const Bits firstBit = Bits{1} << first;
        if (firstBit & lineSliders) {
            checkers |= firstBit;
            allowed |= ray ^ kBitTables.ray[d][first];
        } else if ((firstBit & v.own) &&
                   ((Bits{1} << nearest(d, blockers ^ firstBit)) & lineSliders)) {
            pinned |= firstBit;
        }
    }
    if (!checkers) allowed = ~Bits{0};
    if (checkers & (checkers - 1)) allowed = 0;
    v.checkers = checkers;
    v.allowed = allowed;
    v.pinned = pinned;
    return v;
}

}  // namespace zw::chess::detail
