// The count is a sum over the pieces standing before the move's origin of their
// legal moves (a pinned piece keeps those along its pin line, in check a piece
// those that take the checker or step between), plus the moves of the piece on
// the origin that sort before the move.
#include "count_before.h"

#include <algorithm>
#include <bit>

#include "bitboards.h"
#include "board_tables.h"
#include "zw/chess/position.h"

namespace zw::chess::detail {
namespace {

constexpr Bits kFileA = 0x0101010101010101u;
constexpr Bits kFileH = kFileA << 7;

// The moves of a set of pawns of side Us that end in `allowed`, each promotion
// counted four times.
template <int Us, bool Hw>
[[gnu::always_inline]] inline int pawnMoves(Bits pawns, Bits occupied, Bits enemy, Bits allowed) {
    constexpr Bits last = Us == 0 ? Bits{0xFF} << 56 : Bits{0xFF};
    Bits two;
    const Bits one = pawnSteps<Us>(pawns, occupied, two) & allowed;
    two &= allowed;
    const Bits targets = enemy & allowed;
    const Bits left = (Us == 0 ? (pawns & ~kFileA) << 7 : (pawns & ~kFileA) >> 9) & targets;
    const Bits right = (Us == 0 ? (pawns & ~kFileH) << 9 : (pawns & ~kFileH) >> 7) & targets;
    // Single and double steps never share a square: a double step passes over the
    // square a single step onto it would start from. Two captures may.
    int n = bitCount<Hw>(one | two) + bitCount<Hw>(left) + bitCount<Hw>(right);
    if ((one | left | right) & last)
        n +=
            3 * (bitCount<Hw>(one & last) + bitCount<Hw>(left & last) + bitCount<Hw>(right & last));
    return n;
}

// Inlined, as pawnMoves, so that its bit counts are built for the caller's target.
template <int Us, bool Hw>
[[gnu::always_inline]] inline bool countFor(const BeforeQuery& q, BeforeAnswer& answer) {
    constexpr int seventhRank = Us == 0 ? 6 : 1;
    const std::uint8_t* b = q.board;
    if (q.counts[Us] < 1 || enPassantOpen<Us>(b, q.last)) return false;

    const SideView v = sideView<Us>(planesOf(b, q.lists, q.counts), q.lists[Us][0]);
    const Bits own = v.own, enemy = v.enemy, occupied = v.occupied;
    const Bits free = ~own;
    const Bits diagonals = v.diagonals, straights = v.straights, pawnSet = v.pawns,
               knights = v.knights;
    const int k = v.k;
    const Bits checkers = v.checkers, allowed = v.allowed, pinned = v.pinned;
    auto pinLine = [&](int i) { return v.pinLine(i); };
    auto kingSafe = [&](int i) { return v.kingSafe(Us, i); };

    const int f = bitIndex(q.from);
    const Bits below = (Bits{1} << f) - 1;
    const Bits reach = free & allowed;
    int n = 0;
    if (allowed) {
        for (Bits s = knights & own & below & ~pinned; s; s &= s - 1)
            n += bitCount<Hw>(kBitTables.knight[std::countr_zero(s)] & reach);
        // A queen is in both slider sets: its diagonal and straight moves never
        // share a square, so they count apart.
        auto slide = [&](Bits set, auto attacks) {
            for (; set; set &= set - 1) {
                const int i = std::countr_zero(set);
                Bits t = attacks(i, occupied) & reach;
                if ((pinned >> i) & 1) t &= pinLine(i);
                n += bitCount<Hw>(t);
            }
        };
        slide(diagonals & own & below, diagonalAttacks);
        slide(straights & own & below, lineAttacks);
        const Bits pawns = pawnSet & own & below;
        n += pawnMoves<Us, Hw>(pawns & ~pinned, occupied, enemy, allowed);
        for (Bits s = pawns & pinned; s; s &= s - 1) {
            const int i = std::countr_zero(s);
            const int each = (i >> 3) == seventhRank ? 4 : 1;
            n += each * bitCount<Hw>(pawnTargets<Us>(i, occupied, enemy) & allowed & pinLine(i));
        }
    }

    const Bits castles = k <= f && !checkers ? castleTargets<Us>(b, q.castle, v) : 0;
    if (k < f) {
        n += bitCount<Hw>(castles);
        for (Bits s = kBitTables.king[k] & free; s; s &= s - 1) n += kingSafe(std::countr_zero(s));
    }

    // The piece on the origin: its moves to smaller targets, and at the target
    // itself those with a smaller promotion piece (0 when it does not promote).
    if (!((own >> f) & 1)) {
        answer.n = n;
        return true;
    }
    const int t = bitIndex(q.to);
    const Bits toBit = Bits{1} << t;
    const std::uint8_t code = b[q.from];
    const int type = code & 7;
    Bits targets = 0;
    bool promoting = false;
    switch (type) {
        case kPawn:
            targets = pawnTargets<Us>(f, occupied, enemy);
            promoting = (f >> 3) == seventhRank;
            break;
        case kKnight:
            if (!((pinned >> f) & 1)) targets = kBitTables.knight[f];
            break;
        case kBishop:
            targets = diagonalAttacks(f, occupied);
            break;
        case kRook:
            targets = lineAttacks(f, occupied);
            break;
        case kQueen:
            targets = diagonalAttacks(f, occupied) | lineAttacks(f, occupied);
            break;
        default:
            break;
    }
    targets &= reach;
    if ((pinned >> f) & 1) targets &= pinLine(f);
    if (type == kKing) {
        targets = castles;
        for (Bits s = kBitTables.king[k] & free & ((toBit << 1) - 1); s; s &= s - 1)
            if (kingSafe(std::countr_zero(s))) targets |= s & (0 - s);
    }
    const int promo = q.promo >> 4;
    bool found = false;
    if (promoting) {
        n += 4 * bitCount<Hw>(targets & (toBit - 1));
        if (targets & toBit) {
            n += std::clamp(promo - kKnight, 0, 4);
            found = promo >= kKnight && promo <= kQueen;
        }
    } else {
        n += bitCount<Hw>(targets & (toBit - 1));
        if (targets & toBit) {
            n += promo > 0;
            found = promo == 0;
        }
    }
    answer.n = n;
    if (found) {
        int flags = type;
        if (type == kPawn)
            flags |= q.promo;
        else if (type == kKing && (q.to == q.from + 2 || q.to == q.from - 2))
            flags = 0x86;
        answer.found = true;
        answer.same = EVAR{static_cast<std::uint8_t>(q.from), static_cast<std::uint8_t>(q.to),
                           static_cast<std::uint8_t>(flags), b[q.to]};
    }
    return true;
}

#if defined(ZW_POPCNT_DISPATCH)
// Chosen at run time: nearly every x86-64 processor has the instruction.
[[gnu::target("popcnt")]] bool countWithPopcnt(const BeforeQuery& query, BeforeAnswer& answer) {
    return query.side == 0 ? countFor<0, true>(query, answer) : countFor<1, true>(query, answer);
}
#endif

}  // namespace

bool countBefore(const BeforeQuery& query, BeforeAnswer& answer) {
#if defined(ZW_POPCNT_DISPATCH)
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    if (popcnt) return countWithPopcnt(query, answer);
#endif
    return query.side == 0 ? countFor<0, false>(query, answer) : countFor<1, false>(query, answer);
}

}  // namespace zw::chess::detail
