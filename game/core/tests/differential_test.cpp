// The fast legality filter against the plain make/test/unmake filter, and the
// incremental state (keys, material, pawn counts) against a full recompute, over
// random games that favour castling, en passant and promotions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "test_support.h"

namespace zw::chess {
namespace {

using test::load;

const char* const kStarts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/8/8/K2pP2q/8/8/8/7k w - d6 0 1",                // en passant along a pinned rank
    "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",               // promotions both ways
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",            // castling both sides
    "8/8/8/3pP3/4K3/8/8/7k w - d6 0 1",                // en passant that resolves a check
    "4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1",              // check by a knight, castling rights kept
    "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1",                 // check by a pawn
    "4k3/8/8/8/8/3n4/8/r3K3 w - - 0 1",                // double check
    "4k3/4r3/8/8/1q6/2b5/3PP3/4K3 w - - 0 1",          // pinned pawns: one may take its pinner
    "r3k2r/1b4P1/8/3B4/8/6n1/1p6/R3K2R b KQkq - 0 1",  // castling past attacked squares
    "4rk2/8/8/q7/7b/8/3BRN2/4K3 w - - 0 1",            // pinned sliders and a pinned knight
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                  // stalemate
    "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1",                // mate
    "k7/2Q5/8/8/3Pp3/4K3/8/8 b - d3 0 1",              // en passant the only move
};

::testing::AssertionResult sameLists(const ChessPosition& a, const ChessPosition& b) {
    const std::vector<EVAR> la = test::movesOf(a.legalMoves()), lb = test::movesOf(b.legalMoves());
    if (la.size() != lb.size() || a.legalMoves().count != static_cast<int>(la.size()))
        return ::testing::AssertionFailure() << "sizes " << la.size() << " / " << lb.size();
    for (std::size_t i = 0; i < la.size(); ++i)
        if (std::memcmp(&la[i], &lb[i], sizeof(EVAR)) != 0)
            return ::testing::AssertionFailure()
                   << "move " << i << ": " << test::coord(la[i]) << " to byte " << int(la[i].to)
                   << " vs " << test::coord(lb[i]) << " to byte " << int(lb[i].to);
    for (int side = 0; side < 2; ++side) {
        if (a.pieceCount(side) != b.pieceCount(side) ||
            std::memcmp(a.pieceList(side), b.pieceList(side), a.pieceCount(side) + 1) != 0)
            return ::testing::AssertionFailure() << "piece lists of side " << side;
    }
    return ::testing::AssertionSuccess();
}

// Incremental sums and keys equal those of the same position set up afresh.
::testing::AssertionResult consistent(const ChessPosition& pos) {
    CHSBRD s{};
    pos.getPosition(s);
    const PositionKeys k = ChessPosition::keysOf(s);
    if (k.key32 != pos.key32() || k.key16 != pos.key16())
        return ::testing::AssertionFailure() << "keys differ from keysOf";
    ChessPosition fresh;
    if (fresh.setPosition(s) != 0) return ::testing::AssertionFailure() << "snapshot refused";
    for (int side = 0; side < 2; ++side) {
        if (fresh.material(side) != pos.material(side))
            return ::testing::AssertionFailure() << "material of side " << side;
        for (int f = 0; f < 8; ++f)
            if (fresh.pawnsOnFile(side, f) != pos.pawnsOnFile(side, f))
                return ::testing::AssertionFailure() << "pawns on file " << f;
        const std::uint8_t* l = pos.pieceList(side);
        if ((pos.pieceAt(l[0]) & 7) != kKing) return ::testing::AssertionFailure() << "entry 0";
        for (int i = 0; i <= pos.pieceCount(side); ++i) {
            const std::uint8_t p = pos.pieceAt(l[i]);
            if (!p || ((p & kBlackBit) != 0) != (side == 1))
                return ::testing::AssertionFailure() << "list entry " << i;
        }
        if (fresh.pieceCount(side) != pos.pieceCount(side))
            return ::testing::AssertionFailure() << "piece count";
    }
    return ::testing::AssertionSuccess();
}

bool special(const EVAR& m) {
    return (m.flags & (kCastling | kEnPassant | kPromoMask)) != 0;
}

TEST(Differential, FastFilterEqualsMakeTestUnmake) {
    std::mt19937 rng(20240611);
    ChessPosition fast, ref;
    ref.setReferenceFilter(true);
    int positions = 0, specials = 0;
    for (int game = 0; game < 192; ++game) {
        const char* fen = kStarts[game % std::size(kStarts)];
        ASSERT_TRUE(load(fast, fen));
        ASSERT_TRUE(load(ref, fen));
        for (int ply = 0; ply < 160; ++ply) {
            ASSERT_TRUE(sameLists(fast, ref)) << fen << " game " << game << " ply " << ply;
            ASSERT_TRUE(consistent(fast)) << fen << " game " << game << " ply " << ply;
            ++positions;
            const std::vector<EVAR> moves = test::movesOf(fast.legalMoves());
            if (moves.empty()) break;
            // Now and then take moves back, to exercise undo on the same path.
            if (ply > 4 && rng() % 10 == 0) {
                fast.undoMove();
                ref.undoMove();
                continue;
            }
            std::vector<EVAR> pick;
            for (const EVAR& m : moves)
                if (special(m)) pick.push_back(m);
            const EVAR m = !pick.empty() && rng() % 2 ? pick[rng() % pick.size()]
                                                      : moves[rng() % moves.size()];
            specials += special(m);
            ASSERT_EQ(fast.makeMatchingMove(m), 0);
            ASSERT_EQ(ref.makeMatchingMove(m), 0);
        }
    }
    EXPECT_GT(positions, 5000);
    EXPECT_GT(specials, 200);
}

// The legal moves to each square, of all kinds, of one, and of one with pawns, as
// the list has them.
::testing::AssertionResult sameMovesTo(ChessPosition& pos, int kind) {
    const std::vector<EVAR> all = test::movesOf(pos.legalMoves());
    for (int sq = 0; sq < 0x78; ++sq) {
        if (sq & 0x88) continue;
        const unsigned kinds = sq % 3 == 0   ? ChessPosition::kAllKinds
                               : sq % 3 == 1 ? 1u << kind
                                             : 1u << kind | 1u << kPawn;
        EVAR buf[ChessPosition::kMaxMovesTo];
        const int n = pos.legalMovesTo(sq, buf, kinds);
        std::vector<EVAR> got(buf, buf + n), want;
        for (const EVAR& m : all)
            if ((m.to & 0x77) == sq && (kinds & (1u << (m.flags & 7)))) want.push_back(m);
        auto order = [](const EVAR& a, const EVAR& b) { return std::memcmp(&a, &b, sizeof a) < 0; };
        std::sort(got.begin(), got.end(), order);
        std::sort(want.begin(), want.end(), order);
        if (got.size() != want.size() ||
            !std::equal(got.begin(), got.end(), want.begin(),
                        [](const EVAR& a, const EVAR& b) { return std::memcmp(&a, &b, 4) == 0; }))
            return ::testing::AssertionFailure() << "moves to " << test::squareName(sq) << ": "
                                                 << got.size() << " vs " << want.size();
    }
    return ::testing::AssertionSuccess();
}

// Counts asked for moves that are not legal: every origin square with any target
// and promotion piece (notation marks on the origin), and each legal move with
// every promotion piece. An illegal move is not played.
::testing::AssertionResult sameCountsForProbes(ChessPosition& pos, const std::vector<EVAR>& moves,
                                               std::mt19937& rng) {
    std::vector<EVAR> probes;
    for (int i = 0; i < 64; ++i) {
        const int marks = static_cast<int>(rng() % 4);
        probes.push_back(
            EVAR{static_cast<std::uint8_t>(((i >> 3) << 4 | (i & 7)) | (marks & 1 ? kFileMark : 0) |
                                           (marks & 2 ? kRankMark : 0)),
                 static_cast<std::uint8_t>(rng() & 0x77),
                 static_cast<std::uint8_t>((rng() % 8) << 4), 0});
    }
    for (const EVAR& m : moves)
        for (int promo = 0; promo < 8; ++promo) {
            EVAR p = m;
            p.flags = static_cast<std::uint8_t>((m.flags & ~kPromoMask) | promo << 4);
            probes.push_back(p);
        }
    for (const EVAR& probe : probes) {
        int want = 0;
        bool legal = false;
        for (const EVAR& o : moves) {
            want += compareMoves(o, probe) < 0;
            legal = legal || sameMove(o, probe);
        }
        const int got = pos.legalMovesBefore(probe);
        if (got != want)
            return ::testing::AssertionFailure()
                   << "before " << test::coord(probe) << " (from byte " << int(probe.from)
                   << "): " << got << " vs " << want;
        if (!legal) {
            const std::uint32_t key = pos.key32();
            bool played = true;
            if (pos.legalMovesBeforeThenPlay(probe, played) != want || played || pos.key32() != key)
                return ::testing::AssertionFailure() << "played " << test::coord(probe);
        }
    }
    return ::testing::AssertionSuccess();
}

// A position that replays a game without building lists ends up in the same
// state, list order included, as one that builds every list; and its answers on
// the way (moves to a square, code counts) are the list's.
TEST(Differential, PlayingWithoutListsMatchesBuildingThem) {
    std::mt19937 rng(515);
    ChessPosition eager, lazy;
    int compared = 0;
    for (int game = 0; game < 96; ++game) {
        const char* fen = kStarts[game % std::size(kStarts)];
        ASSERT_TRUE(load(eager, fen));
        ASSERT_TRUE(load(lazy, fen));
        for (int ply = 0; ply < 120; ++ply) {
            const std::vector<EVAR> moves = test::movesOf(eager.legalMoves());
            ASSERT_TRUE(sameMovesTo(eager, 1 + ply % 6))
                << fen << " game " << game << " ply " << ply;
            ASSERT_EQ(lazy.hasLegalMoves(), !moves.empty());
            if (rng() % 8 == 0) {  // now and then read the order, which settles it
                ASSERT_TRUE(sameLists(lazy, eager)) << fen << " game " << game << " ply " << ply;
                ++compared;
            }
            if (moves.empty()) break;
            if (ply > 4 && rng() % 6 == 0) {
                eager.undoMove();
                lazy.undoMove();
                continue;
            }
            std::vector<EVAR> sorted = moves;
            std::sort(sorted.begin(), sorted.end(),
                      [](const EVAR& a, const EVAR& b) { return compareMoves(a, b) < 0; });
            for (std::size_t i = 0; i < sorted.size(); ++i)
                ASSERT_EQ(lazy.legalMovesBefore(sorted[i]), static_cast<int>(i))
                    << fen << " game " << game << " ply " << ply;
            ASSERT_TRUE(sameCountsForProbes(lazy, moves, rng))
                << fen << " game " << game << " ply " << ply;
            const EVAR m = moves[rng() % moves.size()];
            int before = 0;
            for (const EVAR& o : moves) before += compareMoves(o, m) < 0;
            ASSERT_EQ(eager.makeMatchingMove(m), 0);
            if (rng() % 2) {
                bool played = false;
                ASSERT_EQ(lazy.legalMovesBeforeThenPlay(m, played), before);
                ASSERT_TRUE(played);
            } else {
                ASSERT_EQ(lazy.makeMatchingMove(m), 0);
            }
        }
        ASSERT_TRUE(sameLists(lazy, eager)) << fen << " game " << game;
        // A perft walk starts from the list it would have found.
        ChessPosition copy = lazy;
        EXPECT_EQ(copy.perft(2), eager.perft(2));
        ASSERT_TRUE(sameLists(copy, eager)) << fen << " game " << game << " after perft";
    }
    EXPECT_GT(compared, 500);
}

TEST(Differential, TakeBackRestoresEverything) {
    std::mt19937 rng(7);
    ChessPosition pos;
    for (const char* fen : kStarts) {
        ASSERT_TRUE(load(pos, fen));
        CHSBRD start{};
        pos.getPosition(start);
        const std::uint32_t k32 = pos.key32();
        int made = 0;
        for (; made < 120; ++made) {
            const std::vector<EVAR> moves = test::movesOf(pos.legalMoves());
            if (moves.empty()) break;
            pos.makeMatchingMove(moves[rng() % moves.size()]);
        }
        for (int i = 0; i < made; ++i) pos.undoMove();
        pos.undoMove();  // nothing left to take back
        CHSBRD back{};
        pos.getPosition(back);
        EXPECT_EQ(std::memcmp(&start, &back, sizeof start), 0) << fen;
        EXPECT_EQ(pos.key32(), k32) << fen;
        EXPECT_TRUE(consistent(pos)) << fen;
    }
}

}  // namespace
}  // namespace zw::chess
