// The tool's rules as tables: schedules, clocks, adjudication, statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "zw/engine/level_ms.h"
#include "zw/tnx/adjudication.h"
#include "zw/tnx/referee.h"
#include "zw/tnx/schedule.h"
#include "zw/tnx/statistics.h"
#include "zw/tnx/time_control.h"

namespace zw::tnx {
namespace {

// Collects the pairings of cycle c by asking for game indices c*gamesPerCycle() through
// c*gamesPerCycle()+gamesPerCycle()-1. With six games per cycle, cycle 1 is games 6 to 11.
std::vector<Pairing> cycle(const Schedule& s, int c) {
    std::vector<Pairing> out;
    for (int g = 0; g < s.gamesPerCycle(); ++g) out.push_back(s.pairing(c * s.gamesPerCycle() + g));
    return out;
}

// Each row gives the type, the engine count, the cycles, the games per encounter, the pairing
// order every cycle must repeat, and the total. Round robin with 3 engines has 3 pairs × 2 games ×
// 2 cycles = 12. One-against-all with 4 engines has engine 0 meet 3 others twice, so 6. The
// one-colour round robin with 4 engines has 6 pairs × 3 cycles = 18, so perEncounter does not
// double its cycle.
TEST(Schedule, OrdersOfTheThreeTypes) {
    struct Case {
        ScheduleType type;
        int engines, cycles, perEncounter;
        std::vector<Pairing> firstCycle;
        std::int64_t total;
    } cases[] = {
        {ScheduleType::RoundRobin, 3, 2, 2, {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}}, 12},
        {ScheduleType::OneAgainstAll, 4, 1, 2, {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {0, 3}, {3, 0}}, 6},
        {ScheduleType::RoundRobinOneColour,
         4,
         3,
         2,
         {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}},
         18},
        {ScheduleType::RoundRobin, 2, 5, 1, {{0, 1}}, 5},
        {ScheduleType::OneAgainstAll, 3, 1, 1, {{0, 1}, {0, 2}}, 2},
    };
    for (const auto& c : cases) {
        Schedule s;
        ASSERT_TRUE(s.initialise(c.type, c.engines, c.cycles, c.perEncounter));
        EXPECT_EQ(s.totalGames(), c.total) << scheduleTypeText(c.type);
        // Every cycle is compared with the same list, so the order must repeat unchanged from
        // cycle to cycle.
        for (int k = 0; k < c.cycles; ++k) EXPECT_EQ(cycle(s, k), c.firstCycle) << "cycle " << k;
        // The last game belongs to the last cycle: in the first row game 11 with 6 games per cycle
        // gives cycle 1.
        EXPECT_EQ(s.cycleOf(c.total - 1), c.cycles - 1);
        // The index just past the first cycle must count as a cycle start, even in rows with a
        // single cycle, where that index equals totalGames().
        EXPECT_TRUE(s.firstOfCycle(s.gamesPerCycle()));
    }
}

// One engine, zero cycles and three games per encounter must each be refused.
TEST(Schedule, RefusesWhatCannotBePlayed) {
    Schedule s;
    EXPECT_FALSE(s.initialise(ScheduleType::RoundRobin, 1, 1));
    EXPECT_FALSE(s.initialise(ScheduleType::RoundRobin, 3, 0));
    EXPECT_FALSE(s.initialise(ScheduleType::RoundRobin, 3, 1, 3));
    // No call has succeeded on this object, so it must still report no games.
    EXPECT_EQ(s.totalGames(), 0);
}

// Each row gives the text, whether it parses, the mode, both times in ms, the move count and the
// text written back. "1+0.01" gives 1000 ms with a 10 ms increment. "0.5" gives 500 ms and is
// written back as "0.5+0". "40/60" gives 60000 ms per 40 moves for both periods. The rows also
// expect refusals for moves combined with an increment, four decimals, letters, zero, a missing
// move count and 99999.
TEST(TimeControl, ParsesTheTestersForms) {
    struct Case {
        const char* text;
        bool ok;
        int mode;
        std::int64_t t1, t2;
        int moves;
        const char* pgn;
    } cases[] = {
        {"1+0.01", true, LEVEL_INCREMENT, 1000, 10, 0, "1+0.01"},
        {"0.5", true, LEVEL_INCREMENT, 500, 0, 0, "0.5+0"},
        {"40/60", true, LEVEL_TOURNAMENT, 60000, 60000, 40, "40/60:40/60"},
        {"300+2.5", true, LEVEL_INCREMENT, 300000, 2500, 0, "300+2.5"},
        {"40/60+1", false, 0, 0, 0, 0, ""},
        {"1.2345", false, 0, 0, 0, 0, ""},
        {"abc", false, 0, 0, 0, 0, ""},
        {"0", false, 0, 0, 0, 0, ""},
        {"/60", false, 0, 0, 0, 0, ""},
        {"99999", false, 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto l = parseTimeControl(c.text, error);
        // ASSERT ends the test before the optional is read when a row's outcome differs.
        ASSERT_EQ(l.has_value(), c.ok) << c.text << " " << error;
        if (!l) {
            // A refused text must leave a message in error.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(l->mode, c.mode) << c.text;
        EXPECT_EQ(levelTime1Ms(*l), c.t1) << c.text;
        EXPECT_EQ(levelTime2Ms(*l), c.t2) << c.text;
        EXPECT_EQ(l->moves1, c.moves) << c.text;
        EXPECT_EQ(timeControlText(*l), c.pgn);
    }
}

// Narrows every field to uint16_t. The clock table reads time1 and time2 as seconds: 60 starts the
// clock at 60000 ms.
LEVEL level(int mode, int time1, int moves1 = 0, int time2 = 0, int moves2 = 0) {
    LEVEL l{};
    l.mode = static_cast<std::uint16_t>(mode);
    l.time1 = static_cast<std::uint16_t>(time1);
    l.moves1 = static_cast<std::uint16_t>(moves1);
    l.time2 = static_cast<std::uint16_t>(time2);
    l.moves2 = static_cast<std::uint16_t>(moves2);
    return l;
}

// Each move takes `used` ms; the clock after the move `n`, per level mode.
TEST(SideClock, RunsDownOrUpByLevelMode) {
    using C = SideClock::Clock;
    // Increment row: 60 s, three moves of 1.5 s and 2 s added per move give 60000 - 4500 + 6000.
    // In the tournament rows, 30 s is added at move 40 and again at move 60. With time2 0 nothing
    // is added after move 40. Per-move and depth levels count up the time used, for example 4 ×
    // 700 = 2800.
    struct Case {
        const char* what;
        LEVEL l;
        std::int64_t used;
        int moves;
        std::int64_t expected;
    } cases[] = {
        {"increment", level(LEVEL_INCREMENT, 60, 0, 2), 1500, 3, 60000 - 4500 + 6000},
        {"40 moves then 20 per 30 s: before the control", level(LEVEL_TOURNAMENT, 100, 40, 30, 20),
         1000, 39, 100000 - 39000},
        {"at the control", level(LEVEL_TOURNAMENT, 100, 40, 30, 20), 1000, 40,
         100000 - 40000 + 30000},
        {"second control", level(LEVEL_TOURNAMENT, 100, 40, 30, 20), 1000, 60,
         100000 - 60000 + 60000},
        {"sudden death", level(LEVEL_TOURNAMENT, 100, 40, 0, 0), 1000, 41, 100000 - 41000},
        {"time per move counts up", level(LEVEL_TIME_PER_MOVE, 5), 700, 4, 2800},
        {"depth counts up", level(LEVEL_DEPTH, 0), 250, 2, 500},
    };
    for (const auto& c : cases) {
        SideClock clock;
        clock.reset(c.l);
        // Starts from the epoch time point; only the differences between start and stop matter.
        C::time_point t{};
        for (int m = 1; m <= c.moves; ++m) {
            clock.start(t);
            t += std::chrono::milliseconds(c.used);
            // The move number passed to stop() is what sets off the additions at moves 40 and 60.
            clock.stop(t, m);
        }
        EXPECT_EQ(clock.ms(), c.expected) << c.what;
    }
}

TEST(SideClock, FlagTextsAndDerivedTimeout) {
    EXPECT_EQ(clockText(-250), "-00:00:00");
    EXPECT_EQ(clockText(3725400), " 01:02:05");
    EXPECT_EQ(clockText(-61600), "-00:01:02");
    const LEVEL bullet = level(LEVEL_INCREMENT, 1);
    // For a 1 s increment game the derived timeout must lie between 2 s and 5 minutes. A depth
    // level yields 0.
    EXPECT_GT(derivedGameTimeoutMs(bullet, 0), 2000);
    EXPECT_LT(derivedGameTimeoutMs(bullet, 0), 5 * 60000);  // not the 20-minute default
    EXPECT_EQ(derivedGameTimeoutMs(level(LEVEL_DEPTH, 0), 0), 0);
}

// Each row gives the threshold, White's and Black's scores (both from White's side, since -301 and
// -350 give Black the win), the expected adjudication and the preselected result. With threshold
// 300 both scores must pass 300 on the same side. Thresholds 0 and -1 never adjudicate, even at
// 5000. The preselection rows fit a bound of 200: 201 and 199 still offer a draw.
TEST(Adjudication, ScoreThresholdAndPreselection) {
    struct Case {
        int threshold, white, black;
        std::optional<GameResult> adjudicated;
        GameResult offered;
    } cases[] = {
        {300, 350, 120, std::nullopt, GameResult::Draw},
        {300, 350, 301, GameResult::WhiteWins, GameResult::WhiteWins},
        {300, -301, -350, GameResult::BlackWins, GameResult::BlackWins},
        {0, 5000, 5000, std::nullopt, GameResult::WhiteWins},
        {-1, -5000, -5000, std::nullopt, GameResult::BlackWins},
        // The dialog's threshold is -200 for Black, not -20000.
        {300, -250, -250, std::nullopt, GameResult::BlackWins},
        {300, -150, -250, std::nullopt, GameResult::Draw},
        {300, 201, 199, std::nullopt, GameResult::Draw},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scoreAdjudication(c.threshold, c.white, c.black), c.adjudicated)
            << c.threshold << " " << c.white << " " << c.black;
        EXPECT_EQ(adjudicationPreselection(c.white, c.black), c.offered)
            << c.white << " " << c.black;
    }
}

// The rows fit reading {30, 3, 10} as: from move 30 onward, three moves by each side, six plies in
// all, within 10 of zero. The five plies at move 40 are not enough, and the sixth, at -5, gives
// the draw.
TEST(Adjudication, DrawAndResignRulesNeedTheirRuns) {
    ScoreRules draw({30, 3, 10}, {});
    int moveNo = 27;
    std::optional<GameResult> r;
    // The loop stops on the first result, so any early result fails the expectation below.
    for (int ply = 0; ply < 6 && !r; ++ply) r = draw.addMove(ply % 2, 5, moveNo + ply / 2);
    EXPECT_FALSE(r) << "plies before move 30 do not count";
    for (int ply = 0; ply < 5; ++ply) EXPECT_FALSE(draw.addMove(ply % 2, 5, 40)) << ply;
    EXPECT_EQ(draw.addMove(1, -5, 40), GameResult::Draw);

    // Here scores are from the mover's side: White -600 and Black +600 agree that Black wins. In
    // the two-sided rule, Black's 100 breaks the run. In the one-sided rule, two of Black's -700
    // scores give White the win.
    ScoreRules resign({}, {3, 500, true});
    EXPECT_FALSE(resign.addMove(0, -600, 20));
    EXPECT_FALSE(resign.addMove(1, 600, 20));
    EXPECT_FALSE(resign.addMove(0, -600, 21));
    EXPECT_FALSE(resign.addMove(1, 100, 21)) << "two-sided: the winner disagrees";
    EXPECT_FALSE(resign.addMove(0, -600, 22));
    ScoreRules oneSided({}, {2, 500, false});
    EXPECT_FALSE(oneSided.addMove(1, -700, 10));
    EXPECT_EQ(oneSided.addMove(1, -700, 11), GameResult::WhiteWins);
}

TEST(Statistics, EloErrorAndLosAgainstHandValues) {
    // 60 wins, 40 losses, 100 draws: score 0.55, Elo -400 log10(1/0.55 - 1) = 34.86.
    // Per-game variance: 0.3(0.45)^2 + 0.2(0.55)^2 + 0.5(0.05)^2 = 0.1225, so the
    // standard error is 0.35/sqrt(200) = 0.024749; 95% bounds 0.55 +/- 1.959964 x that.
    const Wld r{60, 40, 100};
    const EloEstimate e = estimateElo(r);
    ASSERT_TRUE(e.valid);
    EXPECT_NEAR(e.diff, 34.86, 0.01);
    const double lo = 0.55 - 1.959964 * 0.0247487, hi = 0.55 + 1.959964 * 0.0247487;
    auto elo = [](double s) { return -400 * std::log10(1 / s - 1); };
    // The Elo mapping is not linear, so the margin is half the width of the mapped interval rather
    // than the mapped half-width.
    EXPECT_NEAR(e.margin, (elo(hi) - elo(lo)) / 2, 0.01);
    EXPECT_NEAR(e.margin, 34.5, 0.5);
    // LOS = Phi((W - L) / sqrt(W + L)) = Phi(2) = 0.97725.
    EXPECT_NEAR(e.los, 0.97725, 1e-4);
    char line[80];
    // The expected line reuses the computed margin, so only the format and the other figures are
    // pinned.
    std::snprintf(line, sizeof line, "Elo difference: 34.9 +/- %.1f, LOS: 97.7 %%", e.margin);
    EXPECT_EQ(eloLine(r), line);

    // A score of 1 makes log10(1/s - 1) infinite, and no games gives no score at all. Both are
    // invalid.
    EXPECT_FALSE(estimateElo({5, 0, 0}).valid);
    EXPECT_FALSE(estimateElo({}).valid);
    // Wins, losses and draws, then the score (7 + 0.5 × 2) / 12 = 0.667, then the game count.
    EXPECT_EQ(scoreLine("A", "B", {7, 3, 2}), "Score of A vs B: 7 - 3 - 2  [0.667] 12");
}

TEST(Statistics, SprtLogLikelihoodAgainstHandValues) {
    // W 60, L 40, D 100: s = 0.55, var = (0.3 + 0.125) - 0.3025 = 0.1225.
    // elo0 0 -> s0 0.5; elo1 10 -> s1 = 1/(1+10^(-1/40)) = 0.5143871.
    // llr = (s1 - s0)(2s - s0 - s1) / (2 var / N) = 0.0143871 x 0.0856129 / 0.001225.
    const SprtSetup setup{0, 10, 0.05, 0.05};
    const double s1 = 1 / (1 + std::pow(10.0, -10.0 / 400));
    EXPECT_NEAR(sprtLlr({60, 40, 100}, setup), (s1 - 0.5) * (1.1 - 0.5 - s1) / 0.001225, 1e-9);
    EXPECT_NEAR(sprtLlr({60, 40, 100}, setup), 1.00549, 1e-4);
    // The bounds are ln(beta/(1 - alpha)) and ln((1 - beta)/alpha), that is ±ln 19.
    EXPECT_NEAR(setup.lowerBound(), -2.944439, 1e-6);
    EXPECT_NEAR(setup.upperBound(), 2.944439, 1e-6);
    EXPECT_EQ(sprtDecision(3.0, setup), SprtDecision::AcceptH1);
    EXPECT_EQ(sprtDecision(-3.0, setup), SprtDecision::AcceptH0);
    EXPECT_EQ(sprtDecision(1.0, setup), SprtDecision::Continue);
    EXPECT_EQ(sprtLlr({10, 0, 5}, setup), 0) << "no loss yet: no estimate";
    // The percentage is the llr as a share of the upper bound: 1.00549 / 2.944439 = 34.1%.
    EXPECT_EQ(sprtLine({60, 40, 100}, setup), "SPRT: llr 1.01 (34.1%), lbound -2.94, ubound 2.94");
}

// record() takes White, Black and the result. Engine 0 gets 2 half points for its win over 1, 1
// for the draw, and 2 for beating 2 as Black. That makes halfPoints(0,1) = 3 and total(0) = 2.5.
// The game with None counts as an abort for engine 1 and not as played.
TEST(Statistics, TalliesMatrixAndText) {
    Standings s;
    s.reset(3);
    s.record(0, 1, GameResult::WhiteWins);
    s.record(1, 0, GameResult::Draw);
    s.record(2, 0, GameResult::BlackWins);
    s.record(1, 2, GameResult::None);
    EXPECT_EQ(s.halfPoints(0, 1), 3);
    EXPECT_EQ(s.halfPoints(1, 0), 1);
    EXPECT_EQ(s.halfPoints(0, 2), 2);
    EXPECT_DOUBLE_EQ(s.total(0), 2.5);
    EXPECT_EQ(s.tally(0).played, 3);
    EXPECT_EQ(s.tally(1).aborts, 1);
    EXPECT_DOUBLE_EQ(s.tally(1).winPercent(), 25.0);  // one draw of two counted games
    EXPECT_DOUBLE_EQ(s.tally(2).winPercent(), 0.0);
    const std::string text = s.text({"A", "B", "C"});
    // The name is padded to 20 columns, then tab-separated figures follow, starting with 2.5/3 =
    // 83.3%.
    EXPECT_NE(text.find("A                   \t83.3 %\t2.5\t1\t1\t1\t0"), std::string::npos)
        << text;
    EXPECT_NE(text.find("CrossTable"), std::string::npos);
}

// Each row gives a position and the ending the referee must find: no mate, mate, two stalemates,
// insufficient material, and the fifty-move count at 99 and at 100 half-moves.
TEST(Referee, RulesOnItsOwnBoard) {
    struct Case {
        const char* fen;
        std::optional<GameResult> result;
    } cases[] = {
        {"7k/8/6K1/8/8/8/8/5Q2 b - - 0 1", std::nullopt},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", GameResult::WhiteWins},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", GameResult::Draw},    // stalemate
        {"7k/5Q2/5K2/8/8/8/8/8 b - - 0 1", GameResult::Draw},    // stalemate
        {"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", GameResult::Draw},    // knight alone
        {"8/8/4k3/3b4/8/3BK3/8/8 w - - 0 1", GameResult::Draw},  // bishops of one colour
        {"8/8/4k3/4b3/8/3BK3/8/8 w - - 0 1", std::nullopt},      // bishops of both colours
        {"8/8/4k3/3n4/8/3NK3/8/8 w - - 0 1", std::nullopt},      // knights can still mate
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 99 80", std::nullopt},
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 100 80", GameResult::Draw},
    };
    for (const auto& c : cases) {
        Referee r;
        ASSERT_TRUE(r.setFen(c.fen)) << c.fen;
        const auto end = r.ruleEnd();
        // Only the result of the ending is compared, not its other fields.
        EXPECT_EQ(end ? std::optional(end->result) : std::nullopt, c.result) << c.fen;
        if (c.result) {
            EXPECT_TRUE(r.claimHolds(*c.result));
        }
        // A claim that White won may hold only in a row whose result is a White win.
        EXPECT_FALSE(r.claimHolds(GameResult::WhiteWins) && c.result != GameResult::WhiteWins);
    }
    // The knight moves return to the start position after every fourth ply. The third occurrence
    // comes only after the eighth ply.
    Referee rep;
    for (const char* m : {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"})
        ASSERT_TRUE(rep.board().play(m));
    EXPECT_FALSE(rep.ruleEnd());
    EXPECT_FALSE(rep.claimHolds(GameResult::Draw)) << "a claim one move early is false";
    ASSERT_TRUE(rep.board().play("Ng8"));
    EXPECT_TRUE(rep.claimHolds(GameResult::Draw));
}

}  // namespace
}  // namespace zw::tnx
