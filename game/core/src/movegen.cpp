// Move generation. One pseudo-legal generator visits the moves in the order the
// handed-out list depends on (castling, en passant, then the piece list); a
// legality test from pins and checks replaces make/test/unmake for every move
// except en passant, whose rank pins are rare enough to test on the board.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bitboards.h"
#include "board_tables.h"
#include "count_before.h"
#include "zw/chess/position.h"

namespace zw::chess {

using detail::kBishopDirs;
using detail::kKingDirs;
using detail::kKnightDirs;
using detail::kRookDirs;
using detail::lineDir;

namespace {

struct Checks {
    int king;
    int count;   // number of pieces giving check
    int square;  // the (last found) checker
    int dir;     // step from the king towards a sliding checker, else 0
    bool pins;
    std::int8_t pin[128];  // step from the king towards a pinned piece; valid when pins
};

struct Gen {
    EVAR m;
    bool legal;
};

}  // namespace

// The piece codes, steps and squares that depend on the side to move.
template <int Us>
struct SideCodes {
    static constexpr int them = Us ^ 1;
    static constexpr std::uint8_t ownBit = Us == 0 ? kWhiteBit : kBlackBit;
    static constexpr std::uint8_t enemyBit = Us == 0 ? kBlackBit : kWhiteBit;
    static constexpr std::uint8_t pawnCode = Us == 0 ? 0x11 : 0x09;
    static constexpr std::uint8_t enemyPawn = Us == 0 ? 0x09 : 0x11;
    static constexpr std::uint8_t rookCode = Us == 0 ? 0x54 : 0x4C;
    static constexpr int up = Us == 0 ? 16 : -16;
    static constexpr int home = Us == 0 ? 0x04 : 0x74;
    static constexpr int secondRank = Us == 0 ? 1 : 6;
    static constexpr int seventhRank = Us == 0 ? 6 : 1;
    static constexpr int doubleStepRank = Us == 0 ? 3 : 4;
};

struct ChessPosition::Impl {
    template <int Us>
    static void findChecks(const ChessPosition& p, Checks& c) {
        constexpr int them = Us ^ 1;
        constexpr std::uint8_t ownBit = Us == 0 ? kWhiteBit : kBlackBit;
        const int k = p.list_sq_[Us][0];
        c.king = k;
        c.count = 0;
        c.square = -1;
        c.dir = 0;
        c.pins = false;
        const std::uint8_t* l = p.list_sq_[them];
        for (int i = 1, n = p.nlist_[them]; i < n; ++i) {
            const int sq = l[i];
            const std::uint8_t code = p.at(sq);
            const int d = sq - k;
            switch (code & 7) {
                case kPawn:
                    if (Us == 0 ? (d == 15 || d == 17) : (d == -15 || d == -17)) {
                        ++c.count;
                        c.square = sq;
                        c.dir = 0;
                    }
                    break;
                case kKnight:
                    if (detail::kKnightDelta[d + 119]) {
                        ++c.count;
                        c.square = sq;
                        c.dir = 0;
                    }
                    break;
                default: {
                    const int dir = detail::kLineDir[d + 119];
                    if (!dir) break;
                    const bool diagonal = dir == 15 || dir == -15 || dir == 17 || dir == -17;
                    if (!(code & (diagonal ? kDiagBit : kOrthoBit))) break;
                    int blocker = -1;
                    bool blocked = false;
                    for (int t = k + dir; t != sq; t += dir) {
                        const std::uint8_t q = p.at(t);
                        if (!q) continue;
                        if (blocker >= 0 || !(q & ownBit)) {
                            blocked = true;
                            break;
                        }
                        blocker = t;
                    }
                    if (blocked) break;
                    if (blocker < 0) {
                        ++c.count;
                        c.square = sq;
                        c.dir = dir;
                    } else {
                        if (!c.pins) {
                            std::memset(c.pin, 0, sizeof c.pin);
                            c.pins = true;
                        }
                        c.pin[blocker] = static_cast<std::int8_t>(dir);
                    }
                }
            }
        }
    }

    // Legality of a move that is neither a king move nor en passant.
    static bool ordinaryLegal(const Checks& c, int from, int to) {
        if (c.count) {
            if (c.count > 1) return false;
            if (to != c.square) {
                if (!c.dir || lineDir(c.king, to) != c.dir) return false;
                if (c.dir > 0 ? to > c.square : to < c.square) return false;
            }
        }
        if (c.pins && c.pin[from] && lineDir(c.king, to) != c.pin[from]) return false;
        return true;
    }

    template <int Us>
    static bool enPassantLegal(ChessPosition& p, int from, int to, int captured) {
        const std::uint8_t pawn = p.at(from), victim = p.at(captured);
        p.at(from) = 0;
        p.at(captured) = 0;
        p.at(to) = pawn;
        const bool ok = !detail::attackedOn(p.board(), p.list_sq_[Us][0], Us ^ 1);
        p.at(to) = 0;
        p.at(captured) = victim;
        p.at(from) = pawn;
        return ok;
    }

    // The rooks a Chess960 king may castle with now, king side first: both
    // unmoved on their files, every square king or rook crosses or lands on
    // empty but for the two of them, and the king's squares (its own included)
    // not attacked with both lifted off the board.
    template <int Us>
    static int castles960(ChessPosition& p, int* rooks) {
        using S = SideCodes<Us>;
        constexpr int rank = Us == 0 ? 0x00 : 0x70;
        const int king = p.list_sq_[Us][0];
        const int kf = p.files_.king[Us];
        if (kf < 0 || king != (rank | kf) || (p.castle_ & kingMovedBit(Us))) return 0;
        std::uint8_t* b = p.board();
        int n = 0;
        for (int wing : {1, 0}) {
            const int rf = p.files_.rook[Us][wing];
            if (rf < 0 || (rf > kf) != (wing == 1) || !mayCastle(p.castle_, Us, wing)) continue;
            const int rook = rank | rf;
            if (b[rook] != S::rookCode) continue;
            const int kt = rank | kCastleKingFile[wing], rt = rank | kCastleRookFile[wing];
            auto clear = [&](int a, int z) {
                for (int s = std::min(a, z); s <= std::max(a, z); ++s)
                    if (s != king && s != rook && b[s]) return false;
                return true;
            };
            if (!clear(king, kt) || !clear(rook, rt)) continue;
            const std::uint8_t kc = b[king], rc = b[rook];
            b[king] = 0;
            b[rook] = 0;
            bool safe = true;
            for (int s = std::min(king, kt); safe && s <= std::max(king, kt); ++s)
                safe = !detail::attackedOn(b, s, S::them);
            b[rook] = rc;
            b[king] = kc;
            if (safe) rooks[n++] = rook;
        }
        return n;
    }

    // Visits the pseudo-legal moves in generation order. With All, every move is
    // handed to the sink with its legality; without, only the legal ones. Pieces
    // standing above `maxFrom` are skipped.
    template <int Us, bool All, class Sink>
    static void generate(ChessPosition& p, const Checks& c, Sink& sink, int maxFrom = 0x77) {
        using S = SideCodes<Us>;
        std::uint8_t* b = p.board();
        auto emit = [&](bool capture, int from, int to, int flags, int cap, bool legal) {
            if (!All && !legal) return;
            sink.add(capture,
                     EVAR{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to),
                          static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(cap)},
                     legal);
        };
        const int king = c.king;

        // Castling: the king unmoved, at home and not in check.
        const std::uint8_t castle = p.castle_;
        if (p.chess960_) {
            int rooks[2];
            if (king <= maxFrom && c.count == 0)
                for (int i = 0, n = castles960<Us>(p, rooks); i < n; ++i)
                    emit(false, king, rooks[i], 0x86, 0, true);
        } else if (!(castle & (Us == 0 ? 0x02 : 0x20)) && king == S::home && c.count == 0 &&
                   S::home <= maxFrom) {
            if (!(castle & (Us == 0 ? 0x03 : 0x30)) && b[S::home + 3] == S::rookCode &&
                !b[S::home + 1] && !b[S::home + 2] &&
                !detail::attackedOn(b, S::home + 1, S::them) &&
                !detail::attackedOn(b, S::home + 2, S::them))
                emit(false, S::home, S::home + 2, 0x86, 0, true);
            if (!(castle & (Us == 0 ? 0x06 : 0x60)) && b[S::home - 4] == S::rookCode &&
                !b[S::home - 1] && !b[S::home - 2] && !b[S::home - 3] &&
                !detail::attackedOn(b, S::home - 1, S::them) &&
                !detail::attackedOn(b, S::home - 2, S::them))
                emit(false, S::home, S::home - 2, 0x86, 0, true);
        }

        // En passant right after the enemy's double step (file to the right first).
        {
            const EVAR& last = p.undo_[p.undoTop_].move;
            const int lf = last.from, lt = last.to;
            if (last.flags == kPawn && lf == lt + 2 * S::up && b[lt] == S::enemyPawn &&
                !b[lt + S::up]) {
                for (int side : {1, -1}) {
                    const int from = lt + side;
                    if (b[from] == S::pawnCode && from <= maxFrom)
                        emit(true, from, lt + S::up, 0x09, S::enemyPawn,
                             enPassantLegal<Us>(p, from, lt + S::up, lt));
                }
            }
        }

        const std::uint8_t* list = p.list_sq_[Us];
        // The king, tested for attack with itself lifted off the board so that a
        // slider's line through its square counts.
        if (king <= maxFrom) {
            const std::uint8_t kc = b[king];
            b[king] = 0;
            for (int d : kKingDirs) {
                if constexpr (requires { sink.done; }) {
                    if (sink.done) break;
                }
                const int to = king + d;
                if (to & 0x88) continue;
                const std::uint8_t q = b[to];
                if (q & S::ownBit) continue;
                emit(q != 0, king, to, kKing, q, !detail::attackedOn(b, to, S::them));
            }
            b[king] = kc;
        }
        if (!All && c.count > 1) return;

        for (int i = 1, n = p.nlist_[Us]; i < n; ++i) {
            // A sink that has seen enough ends the walk between pieces.
            if constexpr (requires { sink.done; }) {
                if (sink.done) return;
            }
            const int from = list[i];
            if (from > maxFrom) continue;
            const std::uint8_t code = b[from];
            const int type = code & 7;
            if (!All && c.pins && c.pin[from] && type == kKnight) continue;
            switch (type) {
                case kPawn: {
                    const int rank = from >> 4;
                    const int one = from + S::up;
                    const bool promo = rank == S::seventhRank;
                    if (!(one & 0x88) && !b[one]) {
                        const bool legal = ordinaryLegal(c, from, one);
                        if (promo) {
                            for (int t = kKnight; t <= kQueen; ++t)
                                emit(false, from, one, kPawn | (t << 4), 0, legal);
                        } else {
                            emit(false, from, one, kPawn, 0, legal);
                            if (rank == S::secondRank && !b[one + S::up])
                                emit(false, from, one + S::up, kPawn, 0,
                                     ordinaryLegal(c, from, one + S::up));
                        }
                    }
                    for (int to : {one - 1, one + 1}) {
                        if (to & 0x88) continue;
                        const std::uint8_t q = b[to];
                        if (!(q & S::enemyBit)) continue;
                        const bool legal = ordinaryLegal(c, from, to);
                        if (promo) {
                            for (int t = kKnight; t <= kQueen; ++t)
                                emit(true, from, to, kPawn | (t << 4), q, legal);
                        } else {
                            emit(true, from, to, kPawn, q, legal);
                        }
                    }
                    break;
                }
                case kKnight:
                    for (int d : kKnightDirs) {
                        const int to = from + d;
                        if (to & 0x88) continue;
                        const std::uint8_t q = b[to];
                        if (q & S::ownBit) continue;
                        emit(q != 0, from, to, kKnight, q, ordinaryLegal(c, from, to));
                    }
                    break;
                case kBishop:
                    slide<All>(b, c, from, kBishop, kBishopDirs, S::ownBit, emit);
                    break;
                case kRook:
                    slide<All>(b, c, from, kRook, kRookDirs, S::ownBit, emit);
                    break;
                case kQueen:
                    slide<All>(b, c, from, kQueen, kKingDirs, S::ownBit, emit);
                    break;
                default:
                    break;
            }
        }
    }

    template <bool All, std::size_t N, class Emit>
    static void slide(const std::uint8_t* b, const Checks& c, int from, int type,
                      const int (&dirs)[N], std::uint8_t ownBit, Emit& emit) {
        const bool pinned = c.pins && c.pin[from];
        for (int d : dirs) {
            // A pinned slider can only move along its pin line.
            const bool lineOk = !pinned || d == c.pin[from] || d == -c.pin[from];
            if (!All && !lineOk) continue;
            for (int to = from + d; !(to & 0x88); to += d) {
                const std::uint8_t q = b[to];
                if (q & ownBit) break;
                emit(q != 0, from, to, type, q, lineOk && ordinaryLegal(c, from, to));
                if (q) break;
            }
        }
    }

    struct Collect {
        Gen* items;
        int quiet = 0;     // filled upwards from 0
        int captures = 0;  // filled downwards from the end
        int capacity;
        void add(bool capture, const EVAR& m, bool legal) {
            if (capture)
                items[capacity - 1 - captures++] = Gen{m, legal};
            else
                items[quiet++] = Gen{m, legal};
        }
    };

    struct Count {
        std::uint64_t n = 0;
        void add(bool, const EVAR&, bool) { ++n; }
    };

    struct Any {
        bool done = false;
        void add(bool, const EVAR&, bool) { done = true; }
    };

    struct Moves {
        EVAR* m;
        int n = 0;
        void add(bool, const EVAR& mv, bool) { m[n++] = mv; }
    };

    // The step from a to b when they share a rank, file or diagonal, else 0.
    static int lineStep(int a, int b) {
        const int df = (b & 7) - (a & 7), dr = (b >> 4) - (a >> 4);
        if ((df == 0 && dr == 0) || (df != 0 && dr != 0 && std::abs(df) != std::abs(dr))) return 0;
        return ((dr > 0) - (dr < 0)) * 16 + ((df > 0) - (df < 0));
    }

    // A slider of the side with colour bit `own` that moves along step d.
    static bool sliderAlong(std::uint8_t q, std::uint8_t own, int d) {
        const std::uint8_t kind = (d == 1 || d == -1 || d == 16 || d == -16) ? kOrthoBit : kDiagBit;
        return (q & (own | kind | kLeaperBit)) == (own | kind);
    }

    // Whether a pseudo-legal move attacks the other king. A plain move is decided
    // from the moved piece's lines and the line it leaves; castling, en passant and
    // promotions set the changed squares on the board and run the attack test.
    template <int Us>
    static bool givesCheck(ChessPosition& p, const EVAR& m) {
        std::uint8_t* b = p.board();
        const int from = m.from & 0x77, to = m.to & 0x77;
        const int king = p.list_sq_[Us ^ 1][0];
        constexpr std::uint8_t own = Us == 0 ? 0x10 : 0x08;
        if (!(m.flags & (kCastling | kEnPassant | kPromoMask))) {
            const std::uint8_t piece = b[from];
            const int type = piece & 7;
            // Direct: the piece attacks the king from its new square.
            if (type == kPawn) {
                constexpr int up = Us == 0 ? 16 : -16;
                if (to + up + 1 == king || to + up - 1 == king) return true;
            } else if (type == kKnight) {
                const int df = std::abs((to & 7) - (king & 7)),
                          dr = std::abs((to >> 4) - (king >> 4));
                if ((df == 1 && dr == 2) || (df == 2 && dr == 1)) return true;
            } else if (type != kKing) {
                const int d = lineStep(to, king);
                if (d && sliderAlong(piece, own, d)) {
                    int t = to + d;
                    while (t != king && (!b[t] || t == from)) t += d;
                    if (t == king) return true;
                }
            }
            // Discovered: the piece leaves a line between the king and a slider.
            const int d = lineStep(king, from);
            if (!d || lineStep(king, to) == d) return false;
            for (int t = king + d; t != from; t += d)
                if (b[t]) return false;
            for (int t = from + d; !(t & 0x88); t += d) {
                if (b[t]) return sliderAlong(b[t], own, d);
            }
            return false;
        }
        if ((m.flags & kCastling) && p.chess960_) {
            const int wing = (to & 7) > (from & 7) ? 1 : 0;
            const int kt = (from & 0x70) | kCastleKingFile[wing];
            const int rt = (from & 0x70) | kCastleRookFile[wing];
            const std::uint8_t kc = b[from], rc = b[to];
            b[from] = 0;
            b[to] = 0;
            const std::uint8_t savedKt = b[kt], savedRt = b[rt];
            b[kt] = kc;
            b[rt] = rc;
            const bool check = detail::attackedOn(b, king, Us);
            b[rt] = savedRt;
            b[kt] = savedKt;
            b[to] = rc;
            b[from] = kc;
            return check;
        }
        const std::uint8_t piece = b[from];
        int extra = -1, extraTo = -1;  // the castling rook or the pawn taken en passant
        std::uint8_t savedExtra = 0, savedExtraTo = 0;
        std::uint8_t placed = piece;
        if (m.flags & kCastling) {
            extra = to > from ? from + 3 : from - 4;
            extraTo = to > from ? from + 1 : from - 1;
        } else if (m.flags & kEnPassant) {
            extra = to + (Us == 0 ? -16 : 16);
        } else if ((piece & 7) == kPawn && ((m.flags >> 4) & 7)) {
            placed = pieceCode((m.flags >> 4) & 7, Us);
        }
        const std::uint8_t savedTo = b[to];
        if (extra >= 0) savedExtra = b[extra];
        if (extraTo >= 0) savedExtraTo = b[extraTo];
        b[from] = 0;
        b[to] = placed;
        if (extra >= 0) b[extra] = 0;
        if (extraTo >= 0) b[extraTo] = savedExtra;
        const bool check = detail::attackedOn(b, king, Us);
        if (extraTo >= 0) b[extraTo] = savedExtraTo;
        if (extra >= 0) b[extra] = savedExtra;
        b[to] = savedTo;
        b[from] = piece;
        return check;
    }

    // Builds the handed-out list: non-captures newest first, then captures newest
    // first. Every pseudo-legal move is made and taken back in that order as the
    // plain filter does, or for illegal moves only the filter's lasting effect is
    // reproduced: a captured piece re-enters its list at the end.
    template <int Us>
    static void buildList(ChessPosition& p, bool reference) {
        static thread_local Gen items[kPoolNodes];
        Checks c;
        findChecks<Us>(p, c);
        Collect col{items, 0, 0, kPoolNodes};
        generate<Us, true>(p, c, col);
        MoveList& list = p.list_;
        list.count = 0;
        list.first = nullptr;
        MoveNode** link = &list.first;
        auto visit = [&](Gen& g, bool capture) {
            bool legal = g.legal;
            bool check = false;
            if (reference) {
                p.doMove(g.m);
                legal = !p.inCheck(Us);
                check = legal && p.inCheck(Us ^ 1);
                p.undoInternal();
            } else {
                if (legal) check = givesCheck<Us>(p, g.m);
                // Making and taking back a capture leaves the captured piece at the
                // end of its list; the order stays as the plain filter leaves it.
                if (capture) {
                    const int sq =
                        (g.m.flags & kEnPassant) ? g.m.to - (Us == 0 ? 16 : -16) : g.m.to;
                    p.moveToEnd(Us ^ 1, sq);
                }
            }
            if (!legal) return;
            MoveNode* node = &p.pool_[list.count++];
            node->move = g.m;
            if (check) node->move.to |= kCheckBit;
            node->next = nullptr;
            *link = node;
            link = &node->next;
        };
        for (int i = col.quiet - 1; i >= 0; --i) visit(items[i], false);
        for (int i = kPoolNodes - col.captures; i < kPoolNodes; ++i) visit(items[i], true);
    }

    // Reproduces what building the list does to the other side's piece list: every
    // pseudo-legal capture, visited newest first, moves the captured piece to the
    // end. Generation order as in generate(); a square taken twice in a row (the
    // promotions of one capture, both en-passant pawns) moves once.
    template <int Us>
    static void reorder(ChessPosition& p) {
        using S = SideCodes<Us>;
        const std::uint8_t* b = p.board();
        std::uint8_t taken[32 * 8 + 2];
        int n = 0;
        auto take = [&](int sq) {
            if (n == 0 || taken[n - 1] != sq) taken[n++] = static_cast<std::uint8_t>(sq);
        };
        {
            const EVAR& last = p.undo_[p.undoTop_].move;
            const int lf = last.from, lt = last.to;
            if (last.flags == kPawn && lf == lt + 2 * S::up && b[lt] == S::enemyPawn &&
                !b[lt + S::up]) {
                if (b[lt + 1] == S::pawnCode || b[lt - 1] == S::pawnCode) take(lt);
            }
        }
        const int king = p.list_sq_[Us][0];
        for (int d : kKingDirs) {
            const int to = king + d;
            if (!(to & 0x88) && (b[to] & S::enemyBit)) take(to);
        }
        auto ray = [&](int from, const int* dirs, int count) {
            for (int k = 0; k < count; ++k) {
                const int d = dirs[k];
                for (int to = from + d; !(to & 0x88); to += d) {
                    const std::uint8_t q = b[to];
                    if (!q) continue;
                    if (q & S::enemyBit) take(to);
                    break;
                }
            }
        };
        const std::uint8_t* list = p.list_sq_[Us];
        for (int i = 1, count = p.nlist_[Us]; i < count; ++i) {
            const int from = list[i];
            switch (b[from] & 7) {
                case kPawn:
                    for (int to : {from + S::up - 1, from + S::up + 1})
                        if (!(to & 0x88) && (b[to] & S::enemyBit)) take(to);
                    break;
                case kKnight:
                    for (int d : kKnightDirs) {
                        const int to = from + d;
                        if (!(to & 0x88) && !(b[to] & S::ownBit) && b[to]) take(to);
                    }
                    break;
                case kBishop:
                    ray(from, kBishopDirs, 4);
                    break;
                case kRook:
                    ray(from, kRookDirs, 4);
                    break;
                case kQueen:
                    ray(from, kKingDirs, 8);
                    break;
                default:
                    break;
            }
        }
        for (int i = n - 1; i >= 0; --i) p.moveToEnd(S::them, taken[i]);
    }

    // Whether the side to move has an en passant capture on the board.
    template <int Us>
    static bool enPassantOpen(const ChessPosition& p) {
        return detail::enPassantOpen<Us>(p.board(), p.undo_[p.undoTop_].move);
    }

    static detail::CodePlanes planes(const ChessPosition& p) {
        const std::uint8_t* const lists[2] = {p.list_sq_[0], p.list_sq_[1]};
        const int counts[2] = {p.nlist_[0], p.nlist_[1]};
        return detail::planesOf(p.board(), lists, counts);
    }

    // The legal moves to one square of the piece kinds in `kinds` (bit 1 << type;
    // castling is the king's), as generate() would hand them out (the order
    // aside), with check bits. The pieces that reach the square are found from
    // its lines, seen from the square.
    template <int Us>
    static int movesTo(ChessPosition& p, int dest, unsigned kinds, EVAR* out) {
        using detail::Bits;
        using detail::kBitTables;
        using S = SideCodes<Us>;
        if (dest & ~0x77) return 0;
        const std::uint8_t* b = p.board();
        const std::uint8_t target = b[dest];
        if (p.chess960_ && (target & S::ownBit)) {
            // Only castling ends on an own piece: the king takes its rook.
            if (!(kinds & (1u << kKing)) || p.inCheck(Us)) return 0;
            int rooks[2], n = 0;
            const int king = p.list_sq_[Us][0];
            for (int i = 0, c = castles960<Us>(p, rooks); i < c; ++i) {
                if (rooks[i] != dest) continue;
                EVAR m{static_cast<std::uint8_t>(king), static_cast<std::uint8_t>(dest), 0x86, 0};
                if (givesCheck<Us>(p, m)) m.to |= kCheckBit;
                out[n++] = m;
            }
            return n;
        }
        if (target & S::ownBit) return 0;
        // Pins are asked of the few pieces that reach the square only.
        const detail::BoardSets v = detail::boardSets<Us>(planes(p), p.list_sq_[Us][0]);
        Bits allowed;
        const Bits checkers = v.checkers(Us, allowed);
        const int t = detail::bitIndex(dest);
        const Bits toBit = Bits{1} << t;
        int n = 0;
        const int enemyKing = p.list_sq_[Us ^ 1][0];
        const int e = detail::bitIndex(enemyKing);
        // As givesCheck for a plain move, from the sets at hand.
        auto checks = [&](int from, int type) {
            const int f = detail::bitIndex(from);
            switch (type) {
                case kPawn:
                    if (kBitTables.pawn[Us][t] & (Bits{1} << e)) return true;
                    break;
                case kKnight:
                    if (kBitTables.knight[t] & (Bits{1} << e)) return true;
                    break;
                case kKing:
                    break;
                default: {
                    const int line = lineDir(dest, enemyKing);
                    const bool diagonal = line == 15 || line == -15 || line == 17 || line == -17;
                    if (line && (type == kQueen || (type == kBishop) == diagonal) &&
                        (detail::rayAttacks(kBitTables.dirOf[line + 17], t,
                                            v.occupied ^ (Bits{1} << f)) &
                         (Bits{1} << e)))
                        return true;
                }
            }
            // Discovered: the piece was the first on a line from the king, and the
            // next one is an own slider of the line's kind.
            const int line = lineDir(enemyKing, from);
            if (!line || lineDir(enemyKing, dest) == line) return false;
            const int d = kBitTables.dirOf[line + 17];
            const Bits blockers = kBitTables.ray[d][e] & v.occupied;
            if (detail::nearest(d, blockers) != f) return false;
            const Bits rest = blockers ^ (Bits{1} << f);
            const Bits sliders = detail::diagonalDir(d) ? v.diagonals : v.straights;
            return rest && ((Bits{1} << detail::nearest(d, rest)) & sliders & v.own);
        };
        auto emit = [&](int from, int flags, std::uint8_t cap) {
            EVAR m{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(dest),
                   static_cast<std::uint8_t>(flags), cap};
            if ((flags & (kCastling | kEnPassant | kPromoMask)) ? givesCheck<Us>(p, m)
                                                                : checks(from, flags & 7))
                m.to |= kCheckBit;
            out[n++] = m;
        };
        if (kinds & (1u << kKing)) {
            if (!p.chess960_ && (dest == S::home + 2 || dest == S::home - 2) && !checkers &&
                (detail::castleTargets<Us>(b, p.castle_, v) & toBit))
                emit(S::home, 0x86, 0);
            if ((kBitTables.king[v.k] & toBit) && v.kingSafe(Us, t)) emit(v.kingSq, kKing, target);
        }
        // En passant, whose rank pins the sets do not see, is tested on the board.
        if ((kinds & (1u << kPawn)) && enPassantOpen<Us>(p)) {
            const int lt = p.undo_[p.undoTop_].move.to;
            if (dest == lt + S::up) {
                for (int side : {1, -1}) {
                    const int from = lt + side;
                    if (b[from] == S::pawnCode && enPassantLegal<Us>(p, from, dest, lt))
                        emit(from, 0x09, S::enemyPawn);
                }
            }
        }
        if (!(allowed & toBit)) return n;

        Bits froms = 0;
        if (kinds & (1u << kKnight)) froms |= kBitTables.knight[t] & v.knights;
        if (kinds & ((1u << kBishop) | (1u << kQueen)))
            froms |= detail::diagonalAttacks(t, v.occupied) & v.diagonals;
        if (kinds & ((1u << kRook) | (1u << kQueen)))
            froms |= detail::lineAttacks(t, v.occupied) & v.straights;
        if (kinds & (1u << kPawn)) {
            if (target) {
                froms |= kBitTables.pawn[Us ^ 1][t] & v.pawns;
            } else {
                const Bits back = Us == 0 ? toBit >> 8 : toBit << 8;
                froms |= back & v.pawns;
                if ((t >> 3) == S::doubleStepRank && !(back & v.occupied))
                    froms |= (Us == 0 ? back >> 8 : back << 8) & v.pawns;
            }
        }
        for (froms &= v.own; froms; froms &= froms - 1) {
            const int i = std::countr_zero(froms);
            const int from = i + (i & 0x38);
            const int type = b[from] & 7;
            if (!(kinds & (1u << type))) continue;
            // A pinned knight never stays on its line.
            if (v.pinnedAt(i) && (type == kKnight || !(v.pinLine(i) & toBit))) continue;
            if (type == kPawn && (from >> 4) == S::seventhRank) {
                for (int promo = kKnight; promo <= kQueen; ++promo)
                    emit(from, kPawn | (promo << 4), target);
            } else {
                emit(from, type, target);
            }
        }
        return n;
    }

    // Whether the side to move has a legal move; nullopt when only an en passant
    // capture is left to decide it.
    template <int Us>
    static std::optional<bool> anyLegal(const ChessPosition& p) {
        using detail::Bits;
        using detail::kBitTables;
        const detail::SideView v = detail::sideView<Us>(planes(p), p.list_sq_[Us][0]);
        for (Bits s = kBitTables.king[v.k] & ~v.own; s; s &= s - 1)
            if (v.kingSafe(Us, std::countr_zero(s))) return true;
        // Castling needs the square next to the king free and safe: a king move.
        if (v.allowed) {
            const Bits reach = ~v.own & v.allowed;
            for (Bits s = v.knights & v.own & ~v.pinned; s; s &= s - 1)
                if (kBitTables.knight[std::countr_zero(s)] & reach) return true;
            auto slides = [&](Bits set, auto attacks) {
                for (; set; set &= set - 1) {
                    const int i = std::countr_zero(set);
                    Bits to = attacks(i, v.occupied) & reach;
                    if ((v.pinned >> i) & 1) to &= v.pinLine(i);
                    if (to) return true;
                }
                return false;
            };
            if (slides(v.diagonals & v.own, detail::diagonalAttacks) ||
                slides(v.straights & v.own, detail::lineAttacks))
                return true;
            const Bits pawns = v.pawns & v.own;
            const Bits free = pawns & ~v.pinned;
            Bits two;
            Bits to = detail::pawnSteps<Us>(free, v.occupied, two);
            to |= two;
            constexpr Bits fileA = 0x0101010101010101u, fileH = fileA << 7;
            to |= (Us == 0 ? (free & ~fileA) << 7 : (free & ~fileA) >> 9) & v.enemy;
            to |= (Us == 0 ? (free & ~fileH) << 9 : (free & ~fileH) >> 7) & v.enemy;
            if (to & v.allowed) return true;
            for (Bits s = pawns & v.pinned; s; s &= s - 1) {
                const int i = std::countr_zero(s);
                if (detail::pawnTargets<Us>(i, v.occupied, v.enemy) & v.allowed & v.pinLine(i))
                    return true;
            }
        }
        if (enPassantOpen<Us>(p)) return std::nullopt;
        return false;
    }

    // Counts the moves that sort before (from, to, promo); generated moves carry no marks.
    struct Before {
        int from, to, promo;
        int n = 0;
        bool found = false;
        EVAR same{};  // the generated move equal to the one asked about, when found
        void add(bool, const EVAR& m, bool) {
            if (m.from != from) {
                n += m.from < from;
                return;
            }
            const int t = m.to & 0x77;
            const int pr = m.flags & kPromoMask;
            if (t < to || (t == to && pr < promo)) {
                ++n;
            } else if (t == to && pr == promo) {
                found = true;
                same = m;
            }
        }
    };

    template <int Us>
    static std::uint64_t perft(ChessPosition& p, int depth) {
        Checks c;
        findChecks<Us>(p, c);
        if (depth <= 1) {
            Count count;
            generate<Us, false>(p, c, count);
            return count.n;
        }
        EVAR buf[kPoolNodes];
        Moves moves{buf};
        generate<Us, false>(p, c, moves);
        std::uint64_t total = 0;
        for (int i = 0; i < moves.n; ++i) {
            p.doMove(buf[i]);
            total += perft<Us ^ 1>(p, depth - 1);
            p.undoInternal();
        }
        return total;
    }
};

void ChessPosition::generate() {
    replayOrder();
    // Building reorders the piece lists once per position: when that was done
    // already, keep the order as it is.
    std::uint8_t lists[2][32], index[128];
    const bool keepOrder = !orderPending_;
    if (keepOrder) {
        std::memcpy(lists, list_sq_, sizeof lists);
        std::memcpy(index, index_, sizeof index);
    }
    if (side_ == 0)
        Impl::buildList<0>(*this, reference_);
    else
        Impl::buildList<1>(*this, reference_);
    if (keepOrder) {
        std::memcpy(list_sq_, lists, sizeof lists);
        std::memcpy(index_, index, sizeof index);
    }
    orderPending_ = false;
    listValid_ = true;
}

void ChessPosition::replayOrder() {
    if (orderLog_.empty()) return;
    // Back to the anchor's position (the order meanwhile does not matter), then
    // forward again, reordering in every position on the way as building its
    // list would have.
    for (auto op = orderLog_.rbegin(); op != orderLog_.rend(); ++op) {
        if (op->undo)
            doMove(op->move);
        else
            undoInternal();
    }
    std::memcpy(list_sq_, anchorLists_, sizeof anchorLists_);
    std::memcpy(index_, anchorIndex_, sizeof anchorIndex_);
    for (const OrderOp& op : orderLog_) {
        if (side_ == 0)
            Impl::reorder<0>(*this);
        else
            Impl::reorder<1>(*this);
        if (op.undo)
            undoInternal();
        else
            doMove(op.move);
    }
    orderLog_.clear();
}

void ChessPosition::settleOrder() {
    replayOrder();
    if (!orderPending_) return;
    orderPending_ = false;
    if (side_ == 0)
        Impl::reorder<0>(*this);
    else
        Impl::reorder<1>(*this);
}

int ChessPosition::legalMovesTo(int square, EVAR* out, unsigned kinds) {
    if (nlist_[side_] == 0) return 0;  // no position set
    if (square != toSquare_ || (kinds & ~toKinds_)) {
        toCount_ = side_ == 0 ? Impl::movesTo<0>(*this, square, kinds, toMoves_)
                              : Impl::movesTo<1>(*this, square, kinds, toMoves_);
        toSquare_ = square;
        toKinds_ = kinds;
    }
    int n = 0;
    for (int i = 0; i < toCount_; ++i)
        if (kinds & (1u << (toMoves_[i].flags & 7))) out[n++] = toMoves_[i];
    return n;
}

int ChessPosition::legalMovesBefore(const EVAR& move) {
    bool played = false;
    return movesBefore(move, false, played);
}

int ChessPosition::legalMovesBeforeThenPlay(const EVAR& move, bool& played) {
    return movesBefore(move, true, played);
}

int ChessPosition::movesBefore(const EVAR& move, bool play, bool& played) {
    played = false;
    if (listValid_) {
        int n = 0;
        for (const MoveNode* m = list_.first; m; m = m->next) n += compareMoves(m->move, move) < 0;
        if (play) played = makeMatchingMove(move) == 0;
        return n;
    }
    const int from = move.from & 0x77;
    const detail::BeforeQuery query{board(),
                                    {list_sq_[0], list_sq_[1]},
                                    {nlist_[0], nlist_[1]},
                                    side_,
                                    castle_,
                                    undo_[undoTop_].move,
                                    from,
                                    move.to & 0x77,
                                    move.flags & kPromoMask};
    detail::BeforeAnswer answer;
    // The counter knows standard castling only.
    if (chess960_ || !detail::countBefore(query, answer)) {
        // En passant is left to the generator. Only pieces standing up to the move's
        // origin can have moves sorting before it.
        Checks c;
        Impl::Before sink{from, query.to, query.promo};
        if (side_ == 0) {
            Impl::findChecks<0>(*this, c);
            Impl::generate<0, false>(*this, c, sink, from);
        } else {
            Impl::findChecks<1>(*this, c);
            Impl::generate<1, false>(*this, c, sink, from);
        }
        answer = detail::BeforeAnswer{sink.n, sink.found, sink.same};
    }
    if (play && answer.found) {
        deferOrder(&answer.same);
        doMove(answer.same);
        entered();
        played = true;
    }
    return answer.n;
}

bool ChessPosition::hasLegalMoves() {
    if (listValid_) return list_.count > 0;
    // A Chess960 castling may be the only move (the king already on its target,
    // the rook alone moving), which the quick answer does not see.
    if (!chess960_) {
        const std::optional<bool> any =
            side_ == 0 ? Impl::anyLegal<0>(*this) : Impl::anyLegal<1>(*this);
        if (any) return *any;
    }
    Checks c;
    Impl::Any sink;
    if (side_ == 0) {
        Impl::findChecks<0>(*this, c);
        Impl::generate<0, false>(*this, c, sink);
    } else {
        Impl::findChecks<1>(*this, c);
        Impl::generate<1, false>(*this, c, sink);
    }
    return sink.done;
}

std::uint64_t ChessPosition::perft(int depth) {
    if (depth <= 0) return 1;
    // The walk reorders the piece lists as it goes: build this position's list first.
    ensureList();
    return side_ == 0 ? Impl::perft<0>(*this, depth) : Impl::perft<1>(*this, depth);
}

}  // namespace zw::chess
