/*
 * Tests the setting keys, the Random15 generator, candidate selection with its weighted draws,
 * learning, and the merge, text form and display order of records. Records come from test::record
 * with a SAN move, priority, score and an optional FEN. Every draw uses a fixed seed so runs
 * repeat, and frequencies measures the distributions by counting choices over many calls.
 */
#include "zw/folianto/selection.h"

#include <gtest/gtest.h>

#include <map>

#include "test_support.h"
#include "zw/chess/notation.h"

namespace zw::folianto {
namespace {

using test::record;

// Frequencies of the chosen move over many seeded draws.
std::map<std::string, double> frequencies(const MoveRecords& moves, const SelectionParams& p,
                                          int draws = 30000) {
    // A fixed seed makes the frequencies repeatable. chooseBookMove copies the list, so each draw
    // starts from the same moves, and the empty callback skips learning.
    Random15 rng(12345);
    std::map<std::string, double> f;
    for (int i = 0; i < draws; ++i) {
        const Choice c = chooseBookMove(moves, p, rng, {});
        f[chess::moveToSan(c.ranked[c.chosen].move)] += 1.0 / draws;
    }
    return f;
}

TEST(SelectionParams, PutAndGetFollowTheAcceptedRanges) {
    struct Case {
        const char* key;
        const char* value;
        Status status;
        const char* after;
    };
    // For a rejected put, the after column is the default left in place: MinSelectPriority 3,
    // Variation 50, LearningStrength 50, Distribution 0, MaxLearningDepth 30. Key case is ignored,
    // and PrioritySelect 7 keeps only its low bits, giving 3.
    const Case cases[] = {
        {"PrioritySelect", "7", S_OK, "3"},       {"priorityselect", "2", S_OK, "2"},
        {"MinSelectPriority", "5", S_OK, "5"},   {"MinSelectPriority", "6", E_FAIL, "3"},
        {"Variation", "100", S_OK, "100"},       {"Variation", "-1", E_FAIL, "50"},
        {"LearningStrength", "0", S_OK, "0"},    {"LearningStrength", "101", E_FAIL, "50"},
        {"Distribution", "2", S_OK, "2"},        {"Distribution", "3", E_FAIL, "0"},
        {"MaxLearningDepth", "2", S_OK, "2"},    {"MaxLearningDepth", "1", E_FAIL, "30"},
        {"Variation", "abc", E_FAIL, "50"},      {"NoSuchKey", "1", E_FAIL, nullptr},
    };
    for (const Case& c : cases) {
        SelectionParams p;
        EXPECT_EQ(p.put(c.key, c.value), c.status) << c.key << "=" << c.value;
        std::string v;
        if (c.after) {
            ASSERT_EQ(p.get(c.key, &v), S_OK) << c.key;
            EXPECT_EQ(v, c.after) << c.key << "=" << c.value;
        } else {
            EXPECT_EQ(p.get(c.key, &v), E_FAIL);
        }
    }
}

TEST(Random15, StaysInRangeAndRepeatsForASeed) {
    Random15 a(7), b(7);
    int low = 32767, high = 0;
    // 100000 draws reach both ends, so next() spans 0 through 32767, the range pickIndex divides
    // by.
    for (int i = 0; i < 100000; ++i) {
        const int v = a.next();
        ASSERT_EQ(v, b.next());
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
}

TEST(Selection, VariationZeroAlwaysPicksTheBestAndListsNoOthers) {
    SelectionParams p;
    p.variation = 0;
    // c4 has priority 5 and ranks first despite scoring 10; at variation 0 the count stays 1, so
    // no draw is made.
    const MoveRecords moves = {record("d4", 3, 150), record("e4", 3, 200), record("c4", 5, 10)};
    Random15 rng(1);
    for (int i = 0; i < 50; ++i) {
        const Choice c = chooseBookMove(moves, p, rng, {});
        ASSERT_EQ(c.candidates, 1);
        EXPECT_EQ(choiceText(c), "c4");  // priority before score
    }
}

TEST(Selection, CandidateCountGrowsOverEqualScores) {
    struct Case {
        int s1, s2, s3;
        int variation;
        int expected;
    };
    const Case cases[] = {
        {100, 90, 90, 50, 3},   // ceil(1.5) = 2, the third ties the second
        {100, 90, 80, 50, 2},   // no tie
        {100, 100, 100, 1, 3},  // ceil(0.03) = 1, then both ties
        {100, 90, 90, 1, 1},    // the first stands alone
        {100, 90, 80, 100, 3},
    };
    for (const Case& k : cases) {
        SelectionParams p;
        p.variation = k.variation;
        const MoveRecords moves = {record("e4", 3, k.s1), record("d4", 3, k.s2),
                                   record("c4", 3, k.s3)};
        Random15 rng(3);
        EXPECT_EQ(chooseBookMove(moves, p, rng, {}).candidates, k.expected)
            << k.s1 << "," << k.s2 << "," << k.s3 << " v" << k.variation;
    }
}

TEST(Selection, TopPriorityOnlyLimitsTheGroup) {
    SelectionParams p;
    p.variation = 100;
    p.prioritySelect = 3;
    // prioritySelect 3 keeps only the two priority-5 moves in the group, and variation 100 takes
    // both; c4's higher score does not bring it in.
    const MoveRecords moves = {record("e4", 5, 10), record("d4", 5, 5), record("c4", 3, 300)};
    Random15 rng(5);
    const Choice c = chooseBookMove(moves, p, rng, {});
    EXPECT_EQ(c.candidates, 2);
    EXPECT_NE(choiceText(c).find("d4"), std::string::npos);
    EXPECT_EQ(choiceText(c).find("c4"), std::string::npos);
}

TEST(Selection, MovesBelowMinimumPriorityAreNeverChosen) {
    SelectionParams p;
    // Both moves sit below the default minimum of 3, so none remains and chosen is -1. A minimum
    // of 2 lets e4 through alone.
    const MoveRecords low = {record("e4", 2, 100), record("d4", 0, 100)};
    Random15 rng(1);
    EXPECT_EQ(chooseBookMove(low, p, rng, {}).chosen, -1);
    p.minSelectPriority = 2;
    EXPECT_EQ(choiceText(chooseBookMove(low, p, rng, {})), "e4");
}

TEST(Selection, WeightedWalkFollowsTheCumulativeWeights) {
    const std::vector<int> w = {70, 70, 10};
    // A target equal to a running total stays on that move: 70 ends move 0 and 140 ends move 1,
    // and one more moves on.
    const std::pair<long long, int> cases[] = {{0, 0},   {70, 0},  {71, 1},
                                               {140, 1}, {141, 2}, {150, 2}};
    for (auto [t, k] : cases) EXPECT_EQ(weightedWalk(w, t), k) << t;
}

TEST(Selection, DistributionsMatchTheirExpectedFrequencies) {
    struct Case {
        int distribution;
        std::vector<int> scores;
        std::vector<int> played;
        std::vector<double> expected;
    };
    // Distribution 2 weighs plays, 30, 10 and 60 out of 100. With no plays the sum is 0 and the
    // draw turns uniform, and distribution 0 ignores both scores and plays.
    const Case cases[] = {
        // Shifted scores 70, 70, 10.
        {1, {100, 100, 40}, {0, 0, 0}, {70 / 150.0, 70 / 150.0, 10 / 150.0}},
        {2, {100, 100, 40}, {30, 10, 60}, {0.3, 0.1, 0.6}},
        {2, {100, 100, 40}, {0, 0, 0}, {1 / 3.0, 1 / 3.0, 1 / 3.0}},
        {0, {100, 90, 40}, {5, 0, 0}, {1 / 3.0, 1 / 3.0, 1 / 3.0}},
    };
    const char* names[] = {"e4", "d4", "c4"};
    for (const Case& k : cases) {
        SelectionParams p;
        p.variation = 100;
        p.distribution = k.distribution;
        MoveRecords moves;
        for (int i = 0; i < 3; ++i) {
            moves.push_back(record(names[i], 3, k.scores[i]));
            moves.back().timesPlayed = k.played[i];
        }
        auto f = frequencies(moves, p);
        // 30000 draws, with each frequency allowed 0.015 of error.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(f[names[i]], k.expected[i], 0.015)
                << "distribution " << k.distribution << " move " << names[i];
    }
}

TEST(Selection, ResultListsTheChosenMoveFirstThenTheOtherCandidates) {
    SelectionParams p;
    p.variation = 100;
    // Ranked by score the moves are e4, d4, c4; the text must be the chosen move, then the other
    // two in that order.
    const MoveRecords moves = {record("c4", 3, 10), record("e4", 3, 30), record("d4", 3, 20)};
    Random15 rng(9);
    const Choice c = chooseBookMove(moves, p, rng, {});
    const std::string text = choiceText(c);
    const std::string first = chess::moveToSan(c.ranked[c.chosen].move);
    std::string rest;
    for (const char* m : {"e4", "d4", "c4"})
        if (first != m) rest += std::string("\n") + m;
    EXPECT_EQ(text, first + rest);
}

TEST(Learning, ValueIsClampedAndScaled) {
    struct Case {
        int own, opp, strength, expected;
    };
    // Worked rows: 3 wins and 1 loss at 50 give 20*50/100 = 10; 40 wins at 75 clamp to 200, then
    // give 150; 1 win and 2 losses at 33 truncate -3.3 to -3.
    const Case cases[] = {{0, 0, 100, 0},    {0, 30, 50, -100}, {0, 30, 100, -200},
                          {3, 1, 50, 10},    {40, 0, 75, 150},  {1, 2, 33, -3}};
    for (const Case& c : cases)
        EXPECT_EQ(learningValue(c.own, c.opp, c.strength), c.expected)
            << c.own << "/" << c.opp << " @" << c.strength;
}

TEST(Learning, ReplaceAndAddModes) {
    SelectionParams p;
    p.distribution = 1;
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    MoveRecords learned = {record("e5", 3, 0, afterE4)};
    learned[0].whiteWins = 4;  // Black to move lost four games with e5
    learned[0].blackWins = 0;
    learned[0].timesPlayed = 4;
    for (LearningMode mode : {LearningMode::Replace, LearningMode::Add}) {
        MoveRecords list = {record("e5", 3, 100, afterE4), record("c5", 3, 90, afterE4)};
        list[0].timesPlayed = 10;
        MoveRecords l = learned;
        // Black is to move, so own is blackWins 0 and opp is whiteWins 4. Replace copies 4 plays
        // and lowers the score by 20; Add sums the plays to 14 and leaves the score at 100.
        const LearningOutcome o = applyLearning(list, l, true, p, mode);
        EXPECT_TRUE(o.applied);
        // e5's counterpart is at priority 3 and c5 has none, so no reset is written; c5 also gets
        // no learning.
        EXPECT_FALSE(o.resetWritten);
        EXPECT_EQ(list[0].learning, -20);  // -40 at 50 %
        EXPECT_TRUE(list[0].has(kHasLearning));
        EXPECT_EQ(list[0].score, mode == LearningMode::Replace ? 80 : 100);
        EXPECT_EQ(list[0].timesPlayed, mode == LearningMode::Replace ? 4 : 14);
        EXPECT_FALSE(list[1].has(kHasLearning));
    }
}

TEST(Learning, PreconditionsAndTheResetRule) {
    const std::string fen = test::kStartFen;
    SelectionParams p;
    p.distribution = 1;
    MoveRecords list = {record("e4", 3, 100), record("d4", 3, 90)};
    MoveRecords learned = {record("e4", 0, 0), record("d4", 1, 0), record("c4", 0, 0)};
    for (auto& l : learned) l.blackWins = 30;
    // Every listed move has a low counterpart: all learned moves return to 3.
    MoveRecords l = learned;
    // White is to move, so own is whiteWins 0 and opp is blackWins 30. The reset also lifts c4,
    // which is not listed.
    const LearningOutcome o = applyLearning(list, l, false, p, LearningMode::Replace);
    EXPECT_TRUE(o.resetWritten);
    for (const auto& m : l) EXPECT_EQ(m.priority, 3);
    EXPECT_EQ(list[0].learning, -100);  // lost every game: -200 at 50 %

    // Not all listed moves have low counterparts: nothing is reset; at variation 25
    // and full strength the low priority is taken over.
    MoveRecords list2 = {record("e4", 3, 100), record("d4", 3, 90), record("Nf3", 3, 80)};
    p.variation = 25;
    p.learningStrength = 100;
    l = learned;
    // Nf3 has no counterpart, so no reset happens and the counterparts keep priorities 0 and 1 for
    // the takeover.
    EXPECT_FALSE(applyLearning(list2, l, false, p, LearningMode::Replace).resetWritten);
    EXPECT_EQ(list2[0].priority, 0);
    EXPECT_EQ(list2[1].priority, 1);
    EXPECT_EQ(list2[0].learning, -200);

    struct Pre {
        int distribution, strength;
        std::size_t moves;
    };
    // Each row breaks one precondition: distribution 0 or 2, strength 0, or a single move. Nothing
    // is applied and no learning flag is set.
    for (const Pre pre : {Pre{0, 50, 2}, Pre{2, 50, 2}, Pre{1, 0, 2}, Pre{1, 50, 1}}) {
        SelectionParams q;
        q.distribution = pre.distribution;
        q.learningStrength = pre.strength;
        MoveRecords fresh = {record("e4", 3, 100), record("d4", 3, 90)};
        MoveRecords one(fresh.begin(), fresh.begin() + pre.moves);
        l = learned;
        EXPECT_FALSE(applyLearning(one, l, false, q, LearningMode::Replace).applied);
        EXPECT_FALSE(one[0].has(kHasLearning));
    }
}

TEST(Learning, ALostMoveLosesTheChoiceAfterward) {
    SelectionParams p;
    p.distribution = 1;
    p.variation = 100;
    p.learningStrength = 100;
    const MoveRecords moves = {record("e4", 3, 100), record("d4", 3, 100)};
    MoveRecords learned = {record("e4", 3, 0), record("d4", 3, 0)};
    learned[0].blackWins = 25;  // e4 lost every game
    learned[1].whiteWins = 25;  // d4 won every game
    // Each draw works on a fresh copy of learned, so reset writes never carry over between draws.
    auto learn = [&](MoveRecords& list) {
        MoveRecords l = learned;
        applyLearning(list, l, false, p, LearningMode::Replace);
    };
    Random15 rng(4);
    int d4 = 0;
    // 2000 draws compared with a tolerance of 0.02.
    for (int i = 0; i < 2000; ++i) {
        const Choice c = chooseBookMove(moves, p, rng, learn);
        d4 += chess::moveToSan(c.ranked[c.chosen].move) == "d4";
    }
    // Scores 100-200 and 100+200 shift to 10 and 410.
    EXPECT_NEAR(d4 / 2000.0, 410.0 / 420.0, 0.02);
}

TEST(BookMoveRecords, MergeKeepsTheFirstUnlessItIsGray) {
    MoveRecords list;
    INTERNAL_MOVES gray = record("e4", 0, 0);
    gray.present |= kGray;
    gray.bookpriority = 0;
    // mergeBookMove returns the index it fills or replaces, or -1 when it drops a duplicate. A
    // real e4 replaces the gray one and brings its bookpriority. A further e4 is dropped and the
    // first priority kept, and a new d4 is appended at index 1.
    EXPECT_EQ(mergeBookMove(list, gray), 0);
    INTERNAL_MOVES real = record("e4", 3, 5);
    real.bookpriority = 1;
    EXPECT_EQ(mergeBookMove(list, real), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].gray());
    EXPECT_EQ(list[0].bookpriority, 1);
    INTERNAL_MOVES again = record("e4", 5, 99);
    EXPECT_EQ(mergeBookMove(list, again), -1);
    EXPECT_EQ(list[0].priority, 3);
    EXPECT_EQ(mergeBookMove(list, record("d4", 3, 0)), 1);
}

TEST(BookMoveRecords, TextFormHasTheFixedAttributeOrder) {
    INTERNAL_MOVES m = record("Nf3", 3, 40);
    m.present = 0xFFFF;  // every attribute
    m.bookpriority = 1;
    m.flag = 7;
    m.learning = -5;
    m.whiteWins = 2;
    m.blackWins = 3;
    m.timesPlayed = 9;
    m.sscore = 11;
    m.permilPlayed = 250;
    m.avgElo = 2400;
    m.avgEloPerf = 2450;
    m.player = "Tal";
    m.bestGame = "x-y";
    // Every attribute prints in a fixed order with text values quoted; a plain record prints only
    // move, priority and score.
    EXPECT_EQ(recordText(m),
              "Nf3 bookpriority=1 priority=3 gray=1 flag=7 score=40 learning=-5 WhiteWins=2 "
              "BlackWins=3 TimesPlayed=9 sscore=11 PermilPlayed=250 AvgElo=2400 AvgEloPerf=2450 "
              "EocPlayer=\"Tal\" EocBestGame=\"x-y\"");
    EXPECT_EQ(recordText(record("e4", 3, 0)), "e4 priority=3 score=0");
}

TEST(BookMoveRecords, DisplaySort) {
    MoveRecords list = {record("a3", 3, 10), record("b3", 5, 0), record("c3", 3, 10),
                        record("d3", 3, 20), record("e3", 6, 0)};
    list[0].timesPlayed = 5;
    list[4].present |= kGray;
    list[3].present |= kHasLearning;
    list[3].learning = -15;  // 20 - 15 = 5
    list[1].bookpriority = 1;
    // Without the flag b3 leads; with it the order becomes a3, c3, d3, b3. The gray e3 is last in
    // both orders.
    sortForDisplay(list, false);
    std::string order;
    for (const auto& m : list) order += chess::moveToSan(m.move) + " ";
    EXPECT_EQ(order, "b3 a3 c3 d3 e3 ");
    sortForDisplay(list, true);
    order.clear();
    for (const auto& m : list) order += chess::moveToSan(m.move) + " ";
    EXPECT_EQ(order, "a3 c3 d3 b3 e3 ");
}

}  // namespace
}  // namespace zw::folianto
