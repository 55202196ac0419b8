/*
 * Checks what readPositionMoves returns for positions built with putMove. The first test matches
 * stored moves against a list of legal EVAR moves, drops stored moves with no legal match, and
 * keeps the promotion piece. The second test derives win counts, per-mille play shares,
 * side-dependent sscore values and scores assigned by move order. Both use a fresh ZWSTD or ZWSTD2
 * book in a temporary folder.
 */
#include <gtest/gtest.h>

#include "book_test_util.h"
#include "zw/book/book.h"

namespace zw::book {
namespace {

TEST(BookRead, StoredMovesMatchLegalMovesOnly) {
    test::TempDir dir;
    CBook b;
    ASSERT_EQ(b.create(dir.file("r.bk"), "ZWSTD"), S_OK);
    const PositionKey k{0x4321, 9};
    ASSERT_EQ(b.putMove(k, encodeStoredMove(0x11, 0x00, 2), -7, 0), S_OK);     // b2-a1=N
    ASSERT_EQ(b.putMove(k, encodeStoredMove(0x44, 0x55, 0), 3, 0x15), S_OK);   // not legal
    ASSERT_EQ(b.putMove(k, encodeStoredMove(0x16, 0x06, 2), 12, 0x40), S_OK);  // g2-g1=N, gray
    // Each stored move is matched by its squares and its promotion piece. Squares match under the
    // 0x77 mask, so 0x86 still lands on g1, and the flags then choose among the four promotions of
    // one move.
    const std::vector<EVAR> legal = {
        {0x11, 0x00, 0x51, 0}, {0x11, 0x00, 0x41, 0}, {0x11, 0x00, 0x31, 0},
        {0x11, 0x00, 0x21, 0}, {0x16, 0x86, 0x51, 0}, {0x16, 0x06, 0x21, 0},
    };
    // The unmatched 0x44-0x55 entry is dropped, and the rest come back in stored order.
    auto moves = b.readPositionMoves(k, false, legal);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].move.flags, 0x21);
    EXPECT_EQ(moves[0].score, -7);
    EXPECT_TRUE(moves[0].hasScore);
    // Flags 0 mean the default priority 3. The gray 0x40 entry gets 0.
    EXPECT_EQ(moves[0].priority, 3);
    EXPECT_EQ(moves[1].move.flags, 0x21);  // g1=N: the knight, not the queen
    EXPECT_TRUE(moves[1].gray);
    EXPECT_EQ(moves[1].priority, 0);
    // The last argument caps how many moves are returned.
    EXPECT_EQ(b.readPositionMoves(k, false, legal, 1).size(), 1u);
}

TEST(BookRead, StatisticsAndScoresByMoveOrder) {
    test::TempDir dir;
    CBook b;
    ASSERT_EQ(b.create(dir.file("s.bk"), "ZWSTD2"), S_OK);
    const PositionKey k{0x777, 3};
    struct Play {
        std::uint16_t move;
        std::vector<int> results;
    };
    // Results 1, 2, 3 and 0 are counted as a white win, a black win, a draw and an unfinished
    // game. The ten plays in all split 6/3/1, hence 600/300/100 per mille.
    const Play plays[] = {{0x3414, {1, 1, 1, 1, 2, 3}}, {0x3313, {2, 2, 2}}, {0x2212, {0}}};
    for (const auto& p : plays)
        for (int r : p.results) ASSERT_EQ(b.putMove(k, p.move, 0, 0, r, 0), S_OK);
    // Result -1 adds the score and flag value without counting a play, so played stays 6.
    ASSERT_EQ(b.putMove(k, 0x3414, 25, 0x28, -1, 4), S_OK);  // score and flag value
    const std::vector<EVAR> legal = {{0x14, 0x34, 1, 0}, {0x13, 0x33, 1, 0}, {0x12, 0x22, 1, 0}};
    struct Expect {
        int sscoreWhite, sscoreBlack, permil;
    };
    const Expect expect[] = {{35, 3, 600}, {-22, 41, 300}, {3, 3, 100}};
    const auto white = b.readPositionMoves(k, true, legal);
    const auto black = b.readPositionMoves(k, false, legal);
    ASSERT_EQ(white.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(white[i].sscore, expect[i].sscoreWhite) << i;
        EXPECT_EQ(black[i].sscore, expect[i].sscoreBlack) << i;
        EXPECT_EQ(white[i].permilPlayed, expect[i].permil) << i;
    }
    EXPECT_EQ(white[0].played, 6u);
    EXPECT_EQ(white[0].whiteWins, 4u);
    EXPECT_EQ(white[0].blackWins, 1u);
    EXPECT_TRUE(white[0].hasScore);
    EXPECT_EQ(white[0].score, 25);
    EXPECT_EQ(white[0].flagValue, 4);
    EXPECT_FALSE(white[1].hasScore);

    // With scores by move order, the three priority-3 moves read as 50, 30 and 20 in stored order.
    ASSERT_EQ(b.setScoreByMoveOrder(true), S_OK);
    auto ordered = b.readPositionMoves(k, true, legal);
    EXPECT_EQ(ordered[0].score, 50);
    EXPECT_EQ(ordered[1].score, 30);
    EXPECT_EQ(ordered[2].score, 20);
    // One move of priority 2 leaves two above 2: 60, 40 for the first two stored.
    ASSERT_EQ(b.putMove(k, 0x2212, 0, 0x12 | 0x08, -1, 0), S_OK);
    ordered = b.readPositionMoves(k, true, legal);
    EXPECT_EQ(ordered[0].score, 60);
    EXPECT_EQ(ordered[1].score, 40);
    // The priority-2 move gets no score, while the two above it take 60 and 40.
    EXPECT_FALSE(ordered[2].hasScore);
}

}  // namespace
}  // namespace zw::book
