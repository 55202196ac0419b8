// Score arithmetic, solving times and the suite summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zw/analysis/epd_report.h"
#include "zw/analysis/played_move.h"
#include "zw/analysis/position_analysis.h"
#include "zw/analysis/scores.h"
#include "zw/engine/engine_records.h"

namespace zw::analysis {
namespace {

// Each case checks that a mate score becomes 32767 minus the plies to mate, negated when the side
// to move is mated, and that ordinary scores are scaled by the pawn value: -128 with a pawn of 128
// gives -100.
TEST(AnalysisScores, EpdCentipawnsFromTheSideToMove) {
    struct Case {
        // Columns are the engine score, the pawn value it is scaled by, and the expected ce value;
        // a pawn value of 0 leaves the score as it is.
        int score, pawn, ce;
    } cases[] = {
        {mateScore(2), 100, 32764},    // mate in 2: three plies
        {mateScore(1), 100, 32766},    // mate in 1
        {mateScore(-2), 100, -32763},  // mated in 2: four plies
        {mateScore(0), 100, 32767},
        {-SCORE_MATE, 100, -32767},  // mated on the board
        {35, 100, 35},
        {-128, 128, -100},
        {64, 0, 64},
        {32000, 100, 32000},  // the adapter's largest centipawn score is no mate
    };
    for (const auto& c : cases)
        EXPECT_EQ(epdCentipawns(c.score, c.pawn, 512), c.ce) << c.score << "/" << c.pawn;
}

// The loss is the drop in the mover's direction: 30 to -50 is 80 when the flag is set, while the
// opposite drop of -80 is clamped to zero when it is not.
TEST(AnalysisScores, ErrorsCountForTheMoverOnly) {
    EXPECT_EQ(moverLoss(30, -50, true), 80);
    EXPECT_EQ(moverLoss(30, -50, false), 0);  // Black gained
    EXPECT_EQ(moverLoss(-20, 60, false), 80);
    // Class boundaries: below 0.1 pawns is class 0, 0.1 starts class 1, 2.0 reaches class 5, and
    // larger losses such as 5000 stay in class 5.
    const std::pair<double, int> classes[] = {{0.0, 0},  {0.09, 0}, {0.1, 1}, {0.3, 2},
                                              {0.99, 3}, {1.5, 4},  {2.0, 5}, {5000, 5}};
    for (auto [pawns, cls] : classes) EXPECT_EQ(errorClass(pawns), cls) << pawns;
    // SideStats sums every loss, keeps the largest and counts each loss in its class, so 0.3 and
    // 2.5 give 2.8 in all and one count in each of classes 2 and 5.
    SideStats s;
    s.add(0.3);
    s.add(2.5);
    EXPECT_DOUBLE_EQ(s.errorPawns, 2.8);
    EXPECT_DOUBLE_EQ(s.largestPawns, 2.5);
    EXPECT_EQ(s.classes[2], 1);
    EXPECT_EQ(s.classes[5], 1);
}

TEST(EpdScoring, SolvingTimeIsTheStartOfTheLastRunOfSolvingReports) {
    auto record = epd::parseRecord(
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";");
    ASSERT_TRUE(record);
    SolveClock clock(epd::scoredMoves(*record));
    // The solving time is when the last unbroken run of solving reports began: 100 and 900 give
    // 100, the other move at 1200 clears it, and 3400 starts a new run.
    clock.report("g3g6", 100);
    EXPECT_EQ(clock.solvedAtMs(), 100);
    clock.report("g3g6", 900);
    EXPECT_EQ(clock.solvedAtMs(), 100);
    clock.report("e5f7", 1200);
    EXPECT_FALSE(clock.solvedAtMs());
    clock.report("g3g6", 3400);
    EXPECT_EQ(clock.solvedAtMs(), 3400);

    // Avoid moves alone: anything else solves; neither: nothing does.
    epd::ScoredMoves avoid;
    avoid.avoid = {"a4b6"};
    EXPECT_TRUE(solves(avoid, "b2b3"));
    EXPECT_FALSE(solves(avoid, "a4b6"));
    EXPECT_FALSE(solves(epd::ScoredMoves{}, "b2b3"));
}

TEST(EpdScoring, ResultOperationsReplaceEarlierOnesAndAcsOnlyWhenSolved) {
    auto r = epd::parseRecord(
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; acs 9; ce 1; id \"a\";");
    ASSERT_TRUE(r);
    // The 3400 ms solving time appears as acs 3, and the score and principal variation replace ce
    // and add pv.
    PositionResult solved{"a", true, true, 3400, "Qg6", 32764, {"Qg6", "fxg6", "Nxg6+"}};
    annotate(*r, solved);
    EXPECT_EQ(epd::writeRecord(*r),
              "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; acs 3; ce 32764; "
              "id \"a\"; pv Qg6 fxg6 Nxg6+;");
    // Annotating the same record again replaces ce and pv instead of adding copies, and because
    // this result is unsolved the earlier acs is dropped.
    PositionResult missed{"a", true, false, 0, "Nf7", -50, {"Nf7"}};
    annotate(*r, missed);
    EXPECT_EQ(epd::writeRecord(*r),
              "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; ce -50; id \"a\"; "
              "pv Nf7;");
}

TEST(EpdScoring, SummaryMatrixHasTenPositionsARow) {
    SuiteSummary s{"Stockfish", {}};
    // Positions with i % 3 == 1 fail, which leaves 8 of 12 solved, each after i seconds plus 400
    // ms.
    for (int i = 0; i < 12; ++i) {
        PositionResult r;
        r.scored = true;
        r.solved = i % 3 != 1;
        r.solveMs = i * 1000 + 400;
        s.results.push_back(r);
    }
    const std::string text = summaryText(s);
    EXPECT_NE(text.find("Engine: Stockfish\n"), std::string::npos);
    EXPECT_NE(text.find("Analyzed 12 positions of which 8 were solved.\n"), std::string::npos);
    // 0+2+3+5+6+8+9+11 seconds (rounded)
    EXPECT_NE(text.find("Total time for the solved positions 44 seconds.\n"), std::string::npos);
    // Ten columns headed 1 to 0, rows labelled by their first position, '-' for unsolved: position
    // 11 shows '-' and position 12 shows 11 seconds.
    EXPECT_NE(text.find("\t1\t2\t3\t4\t5\t6\t7\t8\t9\t0\n  1\t0\t-\t2\t3\t-\t5\t6\t-\t8\t9\n 11\t-"
                        "\t11\n"),
              std::string::npos)
        << text;
}

TEST(EpdScoring, SummaryGoesBesideTheSuiteUnderATimeStamp) {
    const auto when = std::chrono::system_clock::from_time_t(1700000000);
    // The summary sits in the suite's folder, is named from the suite's stem, '-results-' and a
    // time stamp, and changes when the time moves by one second.
    const auto p = summaryPath("/data/suites/wac.epd", when);
    EXPECT_EQ(p.parent_path(), "/data/suites");
    EXPECT_EQ(p.filename().string().rfind("wac-results-20", 0), 0u) << p;
    EXPECT_EQ(p.extension(), ".txt");
    EXPECT_NE(summaryPath("/data/suites/wac.epd", when + std::chrono::seconds(1)), p);

    const auto dir = std::filesystem::path(ZW_TEST_BIN_DIR) / "analysis-summary";
    // Removing the folder first keeps a file from an earlier run from passing the read-back check.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SuiteSummary s{"x", {}};
    ASSERT_EQ(writeSummary(dir / "a.txt", s), S_OK);
    std::ifstream in(dir / "a.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), summaryText(s));
    // Writing into a folder that does not exist fails rather than creating it.
    EXPECT_NE(writeSummary(dir / "missing" / "a.txt", s), S_OK);
}

TEST(PlayedMove, FoundBetweenTwoPositions) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // moveBetween finds the legal move leading from the first FEN to the second and gives it in
    // SAN and as from-to squares; identical positions yield nothing.
    const auto e4 =
        moveBetween(start, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    ASSERT_TRUE(e4);
    EXPECT_EQ(e4->san, "e4");
    EXPECT_EQ(e4->squares, "e2e4");
    const auto castles =
        moveBetween("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2");
    ASSERT_TRUE(castles);
    EXPECT_EQ(castles->san, "O-O-O");
    EXPECT_FALSE(moveBetween(start, start));
}

// A Chess960 game's X-FEN: castling is found and offered only in its own reading.
TEST(PlayedMove, Chess960CastlingInTheGamesReading) {
    const std::string before = "4rkr1/4p1p1/8/8/8/8/6PP/6KR w K - 0 1";
    const std::string after = "4rkr1/4p1p1/8/8/8/8/6PP/5RK1 b - - 1 1";
    const auto castles = moveBetween(before, after, true);
    ASSERT_TRUE(castles);
    // Chess960 castling is given as the king moving onto its own rook, g1 to h1, and is found only
    // when the position is read as Chess960.
    EXPECT_EQ(castles->squares, "g1h1");
    EXPECT_EQ(castles->san.substr(0, 3), "O-O");
    EXPECT_FALSE(moveBetween(before, after, false));
    auto offers = [&](bool chess960) {
        const auto legal = legalMoves(before, chess960);
        return std::any_of(legal.begin(), legal.end(),
                           [](const LegalMove& m) { return m.squares == "g1h1"; });
    };
    EXPECT_TRUE(offers(true));
    EXPECT_FALSE(offers(false));
}

TEST(PositionChoice, MovesLeftOutForEachChoice) {
    const auto legal = legalMoves("7k/8/8/8/8/8/8/K7 w - - 0 1");  // Ka2 Kb1 Kb2
    ASSERT_EQ(legal.size(), 3u);
    struct Case {
        MoveChoice choice;
        std::vector<std::string> checked;
        int skipped;  // -1: refused
    } cases[] = {
        {MoveChoice::All, {}, 0},
        {MoveChoice::All, {"a1b1"}, 0},
        {MoveChoice::Only, {"a1b1"}, 2},
        {MoveChoice::Only, {}, -1},
        {MoveChoice::AllBut, {"a1b1"}, 1},
        {MoveChoice::AllBut, {}, -1},
        {MoveChoice::AllBut, {"a1a2", "a1b1", "a1b2"}, -1},
    };
    // All skips nothing whatever is checked, Only skips the unchecked moves and AllBut the checked
    // ones; Only with nothing checked and AllBut with every move checked leave no move and are
    // refused.
    for (const auto& c : cases) {
        std::string error;
        const auto skip = movesToSkip(legal, c.checked, c.choice, &error);
        if (c.skipped < 0) {
            EXPECT_FALSE(skip);
            EXPECT_EQ(error, kNoMovesText);
        } else {
            ASSERT_TRUE(skip);
            EXPECT_EQ(static_cast<int>(skip->size()), c.skipped);
        }
    }
}

}  // namespace
}  // namespace zw::analysis
