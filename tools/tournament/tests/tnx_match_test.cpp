// Matches with real engines and scripted misbehaving ones, run without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <thread>

#include "tnx_env.h"
#include "zw/apartment.h"
#include "zw/known_folders.h"
#include "zw/tnx/command_line.h"
#include "zw/tnx/engine_books.h"
#include "zw/tnx/match_runner.h"
#include "zw/tnx/referee.h"
#include "zw/tnx/reports.h"
#include "zw/tnx/start_positions.h"
#include "zw/tnx/tnx_file.h"

// Each child started with posix_spawn gets this environment. That includes the private registry,
// XDG, HOME and TMPDIR variables privateHome set, so a spawned program uses the test's folders.
extern char** environ;

namespace zw::tnx {
namespace {

using namespace testing;

// Absolute engine paths. Each test that needs one checks it with REQUIRE_FILE and is skipped, not
// failed, on a machine without it.
const char* kStockfish = "/usr/games/stockfish";
const char* kFairymax = "/usr/games/fairymax";
const fs::path kEpd = "/work/shared/data/epd/sarona-EPD-sets/kaufman.epd";

// The do/while(0) makes the macro one statement, safe after an unbraced if. GTEST_SKIP returns
// from the enclosing function, so the macro only skips the whole test when used in the test body
// itself.
#define REQUIRE_FILE(path)                                                  \
    do {                                                                    \
        if (!fs::exists(path)) GTEST_SKIP() << (path) << " is not present"; \
    } while (0)

// A match of these tests takes seconds; the bounds leave room for a loaded machine.
constexpr auto kMatchBound = std::chrono::minutes(3);
// Two minutes above kMatchBound, so runMatch's own stall check fails first, with the log's last
// lines. The Watchdog's abort is left for a thread that no longer pumps.
constexpr auto kTestBound = std::chrono::minutes(5);
// Distinct from the 7 that the stop test uses for its own timer, so killing this one leaves that
// one alone.
constexpr TimerId kBoundTimer = 99;

// Pumps until the match ends. A match that stalls while the thread still pumps is
// aborted here and fails with the log's last lines; a thread stuck in a call is
// left to the test's Watchdog.
void runMatch(Apartment& apartment, MatchRunner& runner, MatchLog& log) {
    // Shared, because the listener stays in `log` after this function returns. The runner.abort()
    // below and later log lines still call it, and the shared deque stays alive for them.
    auto tail = std::make_shared<std::deque<std::string>>();
    log.addListener([tail](const std::string& line) {
        tail->push_back(line);
        // Keeps the 12 newest lines: the 13th push drops the oldest.
        if (tail->size() > 12) tail->pop_front();
    });
    // Both the matchEnded hook and this timer quit the pump. `stalled` tells the two exits apart
    // once run() returns.
    bool stalled = false;
    apartment.setTimer(kBoundTimer, kMatchBound, [&] {
        stalled = true;
        apartment.quit();
    });
    apartment.run();
    // Removed so the bound cannot fire during a later run of the same apartment after a match that
    // ended in time.
    apartment.killTimer(kBoundTimer);
    if (!stalled) return;
    // Each kept log line is indented by two spaces in the failure message.
    std::string lines;
    for (const auto& l : *tail) lines += "  " + l + "\n";
    ADD_FAILURE() << "the match did not end within " << kMatchBound.count()
                  << " minutes; its last log lines:\n"
                  << lines;
    // Outside any engine call now: the engines stop before the runner goes.
    runner.abort();
}

// Path in the source tree of the scripted engine. The tests start it with python3, passing a
// protocol and a misbehaviour mode as arguments.
std::string script() {
    return std::string(ZW_SOURCE_DIR) + "/tools/tournament/tests/scripted_engine.py";
}

// One match's data. `doc` is the document the runner updates (state, standings, finished games),
// `games` is filled by the gameFinished hook, and `timeLosses` is read after the pump stops.
struct MatchRun {
    MatchDocument doc;
    std::vector<GameRecord> games;
    int timeLosses = 0;
};

class MatchTest : public ::testing::Test {
  protected:
    // Each test starts from a freshly emptied private folder, so settings, learning files and
    // outputs never carry over between tests.
    void SetUp() override { home_ = privateHome(); }

    // A parse error is a non-fatal failure: the partly filled CommandLine is still returned and
    // the test goes on.
    CommandLine parse(std::vector<std::string> args) {
        CommandLine c;
        const std::string err = parseCommandLine(args, c);
        EXPECT_EQ(err, "");
        return c;
    }

    // Plays `doc` to its end (or until `onGame` pauses it) on this thread's apartment.
    void play(MatchRun& run, bool resume = false,
              std::function<void(MatchRunner&, const GameRecord&)> onGame = {}) {
        // Declared first, so it is destroyed last and also bounds the destruction of the runner
        // and apartment below.
        Watchdog dog(kTestBound);
        std::vector<std::string> dirs;
        // A failed ASSERT here only returns from play. The caller then fails on its own checks of
        // run.games.
        ASSERT_EQ(writeEngineProfiles(run.doc, home_, dirs), "");
        Apartment apartment;
        MatchLog log;
        MatchRunner runner(run.doc, log, dirs);
        // The hooks capture run, runner and onGame by reference. That holds because the runner,
        // which calls them, is destroyed before play returns.
        runner.hooks.gameFinished = [&](const GameRecord& g) {
            run.games.push_back(g);
            // onGame gets the runner so a test can pause the match from a game's end, as the
            // resume test does.
            if (onGame) onGame(runner, g);
        };
        // The normal way out of runMatch: quitting the apartment ends apartment.run().
        runner.hooks.matchEnded = [&] { apartment.quit(); };
        // With resume true, a loaded document goes on with the games it has not finished instead
        // of starting over.
        ASSERT_EQ(runner.start(resume), "");
        runMatch(apartment, runner, log);
        // Read while the runner still exists; it is destroyed when play returns.
        run.timeLosses = runner.timeLosses();
    }

    fs::path home_;
};

// Every game of a PGN text replays legally from its start on the runner's board.
int legalGames(const std::string& pgn) {
    StartPositions games;
    // Text that does not load counts as zero legal games.
    if (!games.loadText(pgn, true).empty()) return 0;
    int legal = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        // Each game is fetched by its index, passed as a cycle number.
        const StartPosition g = games.forCycle(static_cast<std::int64_t>(i));
        Referee r;
        // An empty FEN leaves the fresh referee at the standard start. A FEN the referee rejects
        // leaves that game uncounted.
        if (!g.fen.empty() && !r.setFen(g.fen)) continue;
        // A game with no moves never counts. Once one move fails, && stops further moves from
        // being played on a board that is no longer right.
        bool ok = !g.moves.empty();
        for (const auto& m : g.moves) ok = ok && r.board().play(m).has_value();
        // The bool adds 1 for a legal game and 0 otherwise.
        legal += ok;
    }
    return legal;
}

TEST_F(MatchTest, StockfishAgainstFairyMaxFromAnEpd) {
    REQUIRE_FILE(kStockfish);
    REQUIRE_FILE(kFairymax);
    REQUIRE_FILE(kEpd);
    const fs::path pgn = home_ / "games.pgn";
    MatchRun run;
    run.doc = parse({"--engine",
                     std::string("cmd=") + kStockfish,
                     "proto=uci",
                     "depth=4",
                     "name=SF",
                     "--engine",
                     std::string("cmd=") + kFairymax,
                     "proto=xboard",
                     "depth=2",
                     "name=FM",
                     "--rounds",
                     "2",
                     "--games",
                     "2",
                     "--openings",
                     "file=" + kEpd.string(),
                     "--pgnout",
                     pgn.string(),
                     "--log",
                     (home_ / "tnx.log").string()})
                  .doc;
    play(run);
    // Two rounds of two games each: four games.
    ASSERT_EQ(run.games.size(), 4u);
    for (const auto& g : run.games) {
        EXPECT_NE(g.result, GameResult::None) << g.reason;
        EXPECT_FALSE(g.startFen.empty());
        EXPECT_GT(g.moves.size(), 0u);
    }
    // Colours swap within an encounter, openings change with the cycle.
    EXPECT_EQ(run.games[0].white, "SF");
    EXPECT_EQ(run.games[1].white, "FM");
    EXPECT_EQ(run.games[0].startFen, run.games[1].startFen);
    EXPECT_NE(run.games[0].startFen, run.games[2].startFen);
    const std::string text = readAll(pgn);
    EXPECT_EQ(legalGames(text), 4) << text;
    // The crosstable adds up: two half points a game, tallies agree.
    const auto& st = run.doc.standings;
    // Each game hands out two half points between the pair: 4 games × 2 = 8.
    EXPECT_EQ(st.halfPoints(0, 1) + st.halfPoints(1, 0), 8);
    EXPECT_DOUBLE_EQ(st.total(0), st.tally(0).score());
    // Each game counts as played for both engines: 4 games × 2 = 8.
    EXPECT_EQ(st.tally(0).played + st.tally(1).played, 8);
    // A completed match leaves the document Idle.
    EXPECT_EQ(run.doc.state, MatchState::Idle);
    const std::string log = readAll(home_ / "tnx.log");
    EXPECT_NE(log.find("Match Completed"), std::string::npos);
    // Game 4 is the second game of round 2. Colours swap within the encounter, so FM has white.
    EXPECT_NE(log.find("Round 2.2: Game# 4 of 4 started FM - SF"), std::string::npos);
}

// Chess960 from the standard set of start positions, each played with both
// colours, a UCI and a WinBoard engine; the games replay as Chess960 games.
TEST_F(MatchTest, Chess960PositionsWithBothColours) {
    // The WinBoard engine here is a different binary. The variant option is what sets
    // params.chess960, checked before any game is played.
    const char* fairy = "/usr/games/fairy-stockfish";
    const fs::path epd = "/work/shared/data/epd/chess960/FRC_openings.epd";
    REQUIRE_FILE(kStockfish);
    REQUIRE_FILE(fairy);
    REQUIRE_FILE(epd);
    const fs::path pgn = home_ / "frc.pgn";
    MatchRun run;
    run.doc = parse({"--engine",
                     std::string("cmd=") + kStockfish,
                     "proto=uci",
                     "depth=3",
                     "name=SF",
                     "--engine",
                     std::string("cmd=") + fairy,
                     "proto=xboard",
                     "depth=3",
                     "name=FSF",
                     "--variant",
                     "fischerandom",
                     "--rounds",
                     "2",
                     "--games",
                     "2",
                     "--openings",
                     "file=" + epd.string(),
                     "order=random",
                     "--srand",
                     "5",
                     "--maxmoves",
                     "60",
                     "--pgnout",
                     pgn.string()})
                  .doc;
    // Without this flag the games would not be played or replayed as Chess960, and the checks
    // below would mean nothing.
    ASSERT_TRUE(run.doc.params.chess960);
    play(run);
    ASSERT_EQ(run.games.size(), 4u);
    for (const auto& g : run.games) {
        EXPECT_NE(g.result, GameResult::None) << g.reason;
        EXPECT_TRUE(g.chess960);
        EXPECT_GT(g.moves.size(), 0u) << g.reason;
    }
    EXPECT_EQ(run.games[0].startFen, run.games[1].startFen);
    EXPECT_EQ(run.games[0].white, run.games[1].black);
    EXPECT_NE(run.games[0].startFen, run.games[2].startFen);
    const std::string text = readAll(pgn);
    StartPositions games;
    ASSERT_EQ(games.loadText(text, true), "");
    ASSERT_EQ(games.size(), 4u);
    int castlings = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const StartPosition g = games.forCycle(static_cast<std::int64_t>(i));
        Referee r;
        // Set before the FEN and the moves, so the whole replay is checked under Chess960 rules.
        r.setChess960(true);
        ASSERT_TRUE(r.setFen(g.fen)) << g.fen;
        for (const auto& m : g.moves) {
            const auto played = r.board().play(m);
            ASSERT_TRUE(played.has_value()) << m << " in game " << i + 1 << "\n" << text;
            // Counts moves carrying the castling flag. The count is only printed, because a few
            // short games may have none.
            castlings += (played->flags & chess::kCastling) != 0;
        }
    }
    EXPECT_NE(text.find("[Variant \"Chess960\"]"), std::string::npos);
    std::printf("%d castlings in 4 Chess960 games\n", castlings);
}

// The host's book plays each engine's first moves, also to a WinBoard engine,
// up to the book depth; the results reach each engine's learning files.
TEST_F(MatchTest, GamesStartWithBookMovesAndLearn) {
    // A system opening book file; the test is skipped without it.
    const fs::path book = "/usr/share/games/gnuchess/book.bin";
    REQUIRE_FILE(kStockfish);
    REQUIRE_FILE(kFairymax);
    REQUIRE_FILE(book);
    // The folder given as learn=, where each engine's learning files tnx_<name>.wht.bkl and
    // .blk.bkl are expected.
    const fs::path learn = home_ / "learning";
    MatchRun run;
    run.doc = parse({"--engine",
                     std::string("cmd=") + kStockfish,
                     "proto=uci",
                     "depth=3",
                     "name=SF",
                     "--engine",
                     std::string("cmd=") + kFairymax,
                     "proto=xboard",
                     "depth=2",
                     "name=FM",
                     "--games",
                     "2",
                     "--book",
                     book.string(),
                     "bookdepth=6",
                     "learn=" + learn.string(),
                     "--pgnout",
                     (home_ / "book.pgn").string(),
                     "--log",
                     (home_ / "book.log").string()})
                  .doc;
    play(run);
    ASSERT_EQ(run.games.size(), 2u);
    for (const auto& g : run.games) {
        SCOPED_TRACE(g.white + " - " + g.black);
        EXPECT_NE(g.result, GameResult::None) << g.reason;
        // Needs more than six plies so the checks below have moves on both sides of the book depth
        // of six.
        ASSERT_GT(g.moves.size(), 6u) << g.reason;
        // The standard start is in every Polyglot book: at least the first move is the book's.
        EXPECT_EQ(g.moves[0].comment, "book");
        // The book depth counts plies: indexes 0 to 5 may come from the book, index 6 onward
        // never.
        for (std::size_t i = 6; i < g.moves.size(); ++i)
            EXPECT_NE(g.moves[i].comment, "book") << "ply " << i + 1 << " beyond the book depth";
        // Once out of book an engine stays out.
        for (int side = 0; side < 2; ++side) {
            bool out = false;
            // Side 0 walks plies 0, 2 and 4 (white), side 1 walks 1, 3 and 5 (black). `out` turns
            // true at the side's first non-book ply, and any later book ply of that side fails.
            for (std::size_t i = static_cast<std::size_t>(side); i < 6; i += 2) {
                const bool inBook = g.moves[i].comment == "book";
                EXPECT_FALSE(out && inBook) << "ply " << i + 1;
                out |= !inBook;
            }
        }
    }
    EXPECT_EQ(legalGames(readAll(home_ / "book.pgn")), 2);
    const std::string log = readAll(home_ / "book.log");
    // The log must not mention learning at all; the whole log is printed when it does.
    EXPECT_EQ(log.find("learning"), std::string::npos) << log;
    // The games reached the learning files: some differ from new ones (the files
    // are tables of a fixed size, so their length tells nothing). Draws may teach
    // nothing, so this needs a decided game; without a move limit depth 3
    // against depth 2 nearly always decides one.
    const bool decided = std::any_of(run.games.begin(), run.games.end(), [](const auto& g) {
        return g.result == GameResult::WhiteWins || g.result == GameResult::BlackWins;
    });
    if (!decided) GTEST_SKIP() << "both games drawn: nothing to learn from";
    // A baseline: books set up for a made-up name in an empty folder give the untaught learning
    // file, byte for byte.
    fs::create_directories(home_ / "empty");
    EngineBooks fresh;
    EXPECT_EQ(fresh.setup(EngineEntry{}, learningBase((home_ / "empty").string(), "X")), "");
    const std::string empty = readAll(home_ / "empty" / "tnx_X.wht.bkl");
    int taught = 0;
    for (const char* file :
         {"tnx_SF.wht.bkl", "tnx_SF.blk.bkl", "tnx_FM.wht.bkl", "tnx_FM.blk.bkl"}) {
        ASSERT_TRUE(fs::exists(learn / file)) << file;
        // Counts the learning files that differ from the untaught one; one is enough to pass.
        taught += readAll(learn / file) != empty;
    }
    EXPECT_GT(taught, 0);
}

// Pondering engines get "go ponder" (UCI) and "hard" (WinBoard) and lose no time by it.
TEST_F(MatchTest, PonderingEnginesThinkOnTheOpponentsTime) {
    REQUIRE_FILE(kStockfish);
    REQUIRE_FILE(kFairymax);
    // Pondering needs both engines thinking at once, so a single processor skips the test.
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "pondering needs two processors";
    // With this variable set, each engine's traffic is written to the prefix plus
    // "tnx-engine-N.log", read back after the match. It is unset after play so later code does not
    // write traffic files.
    const std::string traffic = (home_ / "traffic-").string();
    ::setenv("TNX_TRAFFIC_LOG_PREFIX", traffic.c_str(), 1);
    MatchRun run;
    run.doc =
        parse({"--engine", std::string("cmd=") + kStockfish, "proto=uci", "tc=4+0.05",
               "option.Threads=1", "ponder", "name=SF", "--engine", std::string("cmd=") + kFairymax,
               "proto=xboard", "tc=4+0.05", "name=FM", "--games", "2", "--maxmoves", "20"})
            .doc;
    // The "ponder" word on one engine sets the match-wide pondering flag.
    ASSERT_TRUE(run.doc.params.pondering);
    play(run);
    ::unsetenv("TNX_TRAFFIC_LOG_PREFIX");
    ASSERT_EQ(run.games.size(), 2u);
    // Pondering must cost no time: no forfeits at all across both games.
    EXPECT_EQ(run.timeLosses, 0);
    for (const auto& g : run.games) EXPECT_EQ(g.termination.find("forfeit"), std::string::npos);
    const std::string sf = readAll(traffic + "tnx-engine-1.log");
    const std::string fm = readAll(traffic + "tnx-engine-2.log");
    // The UCI engine must be told pondering is on and then actually sent "go ponder"; the WinBoard
    // engine must get "hard".
    EXPECT_NE(sf.find("setoption name Ponder value true"), std::string::npos);
    EXPECT_NE(sf.find("go ponder"), std::string::npos);
    EXPECT_NE(fm.find("hard"), std::string::npos);
}

TEST_F(MatchTest, MisbehavingEnginesLoseAndTheMatchGoesOn) {
    REQUIRE_FILE(kStockfish);
    // One case per misbehaviour of the scripted engine. The reason is matched with find, so the
    // empty reason of the "illegal" case matches any reason text.
    struct Case {
        const char* proto;
        const char* mode;
        const char* tc;
        const char* reason;       // in the game's reason
        const char* termination;  // the PGN's
    } cases[] = {
        {"uci", "illegal", "depth=1", "", "illegal move"},
        {"uci", "crash", "depth=1", "ended", "abandoned"},
        {"uci", "hang", "tc=1+0.1", "forfeits on time", "time forfeit"},
        {"uci", "overrun", "tc=0.5+0", "forfeits on time", "time forfeit"},
        {"xboard", "claim", "depth=1", "false claim", "rules infraction"},
    };
    // Each case plays a fresh match in the same private folder, so each PGN is named after its
    // mode to keep the cases apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MatchRun run;
        // Both engines get the case's limit: a fixed depth, or a clock for the cases meant to lose
        // on time.
        run.doc = parse({"--engine", std::string("cmd=") + kStockfish, "proto=uci", c.tc, "name=SF",
                         "--engine", "cmd=/usr/bin/python3", "arg=" + script(),
                         std::string("arg=") + c.proto, std::string("arg=") + c.mode,
                         std::string("proto=") + c.proto, c.tc, "name=Bad", "--games", "2",
                         "--pgnout", (home_ / (std::string(c.mode) + ".pgn")).string()})
                      .doc;
        play(run);
        ASSERT_EQ(run.games.size(), 2u) << "both colours are played";
        for (const auto& g : run.games) {
            // Whatever colour Bad has, the other side must win. Over two games that gives engine 0
            // two wins, checked below.
            const bool badIsWhite = g.white == "Bad";
            EXPECT_EQ(g.result, badIsWhite ? GameResult::BlackWins : GameResult::WhiteWins)
                << g.reason;
            EXPECT_NE(g.reason.find(c.reason), std::string::npos) << g.reason;
            EXPECT_EQ(g.termination, c.termination) << g.reason;
        }
        const std::string pgn = readAll(home_ / (std::string(c.mode) + ".pgn"));
        EXPECT_NE(pgn.find(std::string("[Termination \"") + c.termination), std::string::npos);
        EXPECT_EQ(run.doc.standings.tally(0).wins(), 2);
        // rfind with position 0 tests for the "tc" prefix. Only the clock cases (hang and overrun)
        // count time losses, two each, since Bad loses both games on time.
        if (std::string(c.tc).rfind("tc", 0) == 0) {
            EXPECT_EQ(run.timeLosses, 2);
        }
    }
}

// The operator stops the match while the runner waits in an engine call (here for a
// slow "uciok", with the thread pumping): the engines are stopped once that call has
// returned, not freed under it, and the match ends in the asked state without a game.
TEST_F(MatchTest, StopAskedDuringAnEngineCallEndsTheMatchAfterIt) {
    REQUIRE_FILE(kStockfish);
    // Pause must end the match Paused, abort must end it Idle, in both cases before any game is
    // played.
    const struct Case {
        bool pause;
        MatchState end;
    } cases[] = {{false, MatchState::Idle}, {true, MatchState::Paused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause ? "pause" : "abort");
        Watchdog dog(kTestBound);
        MatchRun run;
        run.doc = parse({"--engine", std::string("cmd=") + kStockfish, "proto=uci", "depth=1",
                         "name=SF", "--engine", "cmd=/usr/bin/python3", "arg=" + script(),
                         "arg=uci", "arg=slowstart", "proto=uci", "depth=1", "name=Slow"})
                      .doc;
        std::vector<std::string> dirs;
        ASSERT_EQ(writeEngineProfiles(run.doc, home_, dirs), "");
        Apartment apartment;
        MatchLog log;
        // `slowLoading` turns true once the listener sees the slow engine being loaded. `asked`
        // makes the timer ask to stop only once.
        bool slowLoading = false, asked = false;
        std::vector<std::string> lines;
        log.addListener([&](const std::string& l) {
            lines.push_back(l);
            slowLoading = slowLoading || l.find("Loading Engine Slow") != std::string::npos;
        });
        MatchRunner runner(run.doc, log, dirs);
        int ended = 0;
        runner.hooks.gameFinished = [&](const GameRecord& g) { run.games.push_back(g); };
        runner.hooks.matchEnded = [&] {
            ++ended;
            apartment.quit();
        };
        // Runs from the pump inside the slow engine's start.
        apartment.setTimer(7, std::chrono::milliseconds(50), [&] {
            if (!slowLoading || asked) return;
            asked = true;
            c.pause ? runner.pause() : runner.abort();
            // Right after the request the runner is still running: the stop waits for the engine
            // call to return.
            EXPECT_TRUE(runner.running()) << "nothing is stopped under the engine call";
        });
        ASSERT_EQ(runner.start(false), "");
        runMatch(apartment, runner, log);
        EXPECT_TRUE(asked);
        // matchEnded must fire exactly once, even though the stop arrived during an engine call.
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(runner.running());
        EXPECT_EQ(run.doc.state, c.end);
        EXPECT_TRUE(run.games.empty());
        // The interrupted game is not recorded as finished, so a resume plays it.
        EXPECT_TRUE(run.doc.finished.empty()) << "the abandoned game is played on resume";
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        EXPECT_NE(all.find("Loading Engine Slow"), std::string::npos) << all;
        // The loading line is there, but no game ever started.
        EXPECT_EQ(all.find("started SF - Slow"), std::string::npos) << all;
    }
}

// Compares one uninterrupted match with the same match paused after game 1 and resumed from its
// saved file. The equality checks expect fixed-depth play to repeat the same games.
TEST_F(MatchTest, PauseAndResumeGiveTheUninterruptedTotals) {
    REQUIRE_FILE(kStockfish);
    const std::vector<std::string> args = {"--engine",
                                           std::string("cmd=") + kStockfish,
                                           "proto=uci",
                                           "depth=5",
                                           "name=Deep",
                                           "--engine",
                                           std::string("cmd=") + kStockfish,
                                           "proto=uci",
                                           "depth=2",
                                           "name=Shallow",
                                           "--rounds",
                                           "2",
                                           "--games",
                                           "2",
                                           "--maxmoves",
                                           "60"};
    MatchRun whole;
    whole.doc = parse(args).doc;
    play(whole);
    ASSERT_EQ(whole.games.size(), 4u);

    MatchRun first;
    first.doc = parse(args).doc;
    // Pausing at the end of game 1 still lets game 2 of the same encounter finish, hence two
    // finished games below.
    play(first, false, [](MatchRunner& r, const GameRecord& g) {
        if (g.number == 1) r.pause();  // in the middle of the first cycle's encounter
    });
    ASSERT_EQ(first.doc.state, MatchState::Paused);
    ASSERT_EQ(first.doc.finished.size(), 2u);
    const fs::path saved = home_ / "paused.tnx";
    // saveTnx reports S_OK on success, while loadTnx reports an error text, empty on success.
    ASSERT_EQ(saveTnx(saved, first.doc), S_OK);

    MatchRun second;
    ASSERT_EQ(loadTnx(saved, second.doc), "");
    // Resumed from the loaded document: only games 3 and 4 remain.
    play(second, true);
    EXPECT_EQ(second.games.size(), 2u) << "only the games left are played";
    EXPECT_EQ(second.doc.finished.size(), 4u);
    EXPECT_EQ(second.doc.standings.text(second.doc.names()),
              whole.doc.standings.text(whole.doc.names()));
    for (std::size_t i = 0; i < 2; ++i) {
        // The resumed match's game i must equal game i+2 of the uninterrupted match in number,
        // result and length.
        EXPECT_EQ(second.games[i].number, whole.games[i + 2].number);
        EXPECT_EQ(second.games[i].result, whole.games[i + 2].result);
        EXPECT_EQ(second.games[i].moves.size(), whole.games[i + 2].moves.size());
    }
}

// The program itself: SIGINT starts no new game and saves, --resume completes.
struct Child {
    // -1 means not started; a pipe or spawn failure leaves it so, and the tests assert on it.
    pid_t pid = -1;
    int out = -1;
};

// Starts the staged program with its standard output piped back to the test; standard error stays
// the test's own. The argv pointers point into `all`, which lives until posix_spawn returns.
Child spawnTnx(const fs::path& home, const std::vector<std::string>& args) {
    std::vector<std::string> all = {(fs::path(ZW_STAGE_DIR) / "tnx").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // Without a pipe the returned Child has pid -1, which the caller's ASSERT_GT catches.
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // In the child, the pipe's write end becomes standard output and the unused read end is
    // closed.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    (void)home;
    Child c;
    if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops its write end, so read() returns 0 once the child's output closes.
    // Otherwise readUntil waiting for the end would block forever.
    close(fds[1]);
    c.out = fds[0];
    return c;
}

// Reads the child's output until `until` appears (or it ends); returns all read.
std::string readUntil(Child& c, const std::string& until, std::string sofar = {}) {
    char buf[4096];
    // An empty `until` reads to end of output. The search runs over all text gathered so far, so a
    // marker split across two reads is still found.
    while (until.empty() || sofar.find(until) == std::string::npos) {
        const ssize_t n = read(c.out, buf, sizeof buf);
        if (n <= 0) break;
        sofar.append(buf, static_cast<std::size_t>(n));
    }
    return sofar;
}

int waitExit(Child& c) {
    int st = 0;
    // Reaps the child. A normal exit gives its status; death by a signal gives -1.
    waitpid(c.pid, &st, 0);
    close(c.out);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(MatchTest, InterruptedProgramResumesToTheEnd) {
    REQUIRE_FILE(kStockfish);
    ASSERT_TRUE(fs::exists(fs::path(ZW_STAGE_DIR) / "tnx"));
    const fs::path saved = home_ / "m.tnx", pgn = home_ / "m.pgn";
    // Reads and waits below have no bound of their own; the children go with the test.
    Child c, r;
    // Before aborting, the watchdog kills both children. The lambda reads c and r by reference, so
    // it sees pids set later. The check skips -1 and 0, for which kill would signal many
    // processes.
    Watchdog dog(kTestBound, [&] {
        for (pid_t pid : {c.pid, r.pid})
            if (pid > 0) kill(pid, SIGKILL);
    });
    c = spawnTnx(home_, {"--engine",
                         std::string("cmd=") + kStockfish,
                         "proto=uci",
                         "depth=4",
                         "name=A",
                         "--engine",
                         std::string("cmd=") + kStockfish,
                         "proto=uci",
                         "depth=2",
                         "name=B",
                         "--rounds",
                         "3",
                         "--games",
                         "2",
                         "--maxmoves",
                         "60",
                         "--save",
                         saved.string(),
                         "--pgnout",
                         pgn.string()});
    ASSERT_GT(c.pid, 0);
    // Waiting for game 2 to start ensures game 1 has finished and its score lines were printed.
    std::string out = readUntil(c, "Started game 2 of 6");
    ASSERT_NE(out.find("Finished game 1 (A vs B)"), std::string::npos) << out;
    EXPECT_NE(out.find("Score of A vs B: "), std::string::npos);
    EXPECT_NE(out.find("Elo difference: "), std::string::npos);
    // SIGINT arrives during game 2. The program must then pause and save rather than start game 3.
    kill(c.pid, SIGINT);
    out = readUntil(c, "", out);
    // An interrupted run exits with status 1.
    EXPECT_EQ(waitExit(c), 1) << out;
    EXPECT_NE(out.find("Match paused"), std::string::npos) << out;
    EXPECT_EQ(out.find("Started game 3"), std::string::npos) << "no new game after the signal";
    MatchDocument doc;
    ASSERT_EQ(loadTnx(saved, doc), "");
    EXPECT_EQ(doc.state, MatchState::Paused);
    // Game 1 at least is saved. Whether game 2 counts depends on when the signal arrived, so only
    // a lower bound is checked.
    const std::size_t done = doc.finished.size();
    EXPECT_GE(done, 1u);

    // The resumed run gets only the saved file; engines and settings come from the document.
    r = spawnTnx(home_, {"--run", saved.string(), "--resume"});
    const std::string rest = readUntil(r, "");
    EXPECT_EQ(waitExit(r), 0) << rest;
    EXPECT_NE(rest.find("Finished match"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("Started game 1 of 6"), std::string::npos)
        << "finished games are not replayed";
    ASSERT_EQ(loadTnx(saved, doc), "");
    EXPECT_EQ(doc.finished.size(), 6u);
    EXPECT_EQ(doc.state, MatchState::Idle);
    EXPECT_EQ(legalGames(readAll(pgn)), 6);
    // Six games × 2 half points = 12.
    EXPECT_EQ(doc.standings.halfPoints(0, 1) + doc.standings.halfPoints(1, 0), 12);
}

TEST_F(MatchTest, ReportsEscapeNamesAndUploadByFtp) {
    REQUIRE_FILE(kStockfish);
    REQUIRE_FILE("/usr/bin/python3");
    // Stays -1 until the server is spawned, so an early watchdog kills nothing.
    pid_t server = -1;
    Watchdog dog(kTestBound, [&] {
        if (server > 0) kill(server, SIGKILL);
    });
    // The loopback server.
    const fs::path served = home_ / "served", html = home_ / "html";
    fs::create_directories(served);
    fs::create_directories(html);
    // toServer becomes the server's standard input and fromServer its standard output. The server
    // first prints its port. After the match the test closes the server's input and then waits for
    // it to exit.
    int toServer[2], fromServer[2];
    ASSERT_EQ(pipe(toServer), 0);
    ASSERT_EQ(pipe(fromServer), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toServer[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromServer[1], 1);
    posix_spawn_file_actions_addclose(&fa, toServer[1]);
    posix_spawn_file_actions_addclose(&fa, fromServer[0]);
    std::string py = "/usr/bin/python3",
                srv = std::string(ZW_SOURCE_DIR) + "/tools/tournament/tests/ftp_server.py",
                s = served.string(), pw = "pa ss";
    char* argv[] = {py.data(), srv.data(), s.data(), pw.data(), nullptr};
    ASSERT_EQ(posix_spawn(&server, argv[0], &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    // The parent keeps only its own ends, so the server sees end of input once toServer[1] is
    // closed.
    close(toServer[0]);
    close(fromServer[1]);
    char portText[32] = {};
    // At most 31 bytes into a zeroed buffer, so atoi always sees a terminated string. No output at
    // all means the server ended at once, taken as its library missing.
    const ssize_t n = read(fromServer[0], portText, sizeof portText - 1);
    if (n <= 0) {
        close(toServer[1]);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    }
    const int port = std::atoi(portText);
    // The templates the program ships, from the user's folder, which is searched first.
    fs::path user;
    // Resolves under the private XDG data folder that privateHome set, so the copied templates
    // affect only this test.
    ASSERT_EQ(userDataFolder(user), S_OK);
    fs::create_directories(user / "reports");
    for (const char* t : {"index.thtm", "games.thtm"})
        fs::copy_file(fs::path(ZW_SOURCE_DIR) / "data" / "reports" / t, user / "reports" / t,
                      fs::copy_options::overwrite_existing);

    MatchRun run;
    // Names with HTML markup and an ampersand, and an event with quotes, so every report must
    // escape them.
    run.doc = parse({"--engine", std::string("cmd=") + kStockfish, "proto=uci", "depth=1",
                     "name=<script>alert(1)</script>", "--engine", std::string("cmd=") + kStockfish,
                     "proto=uci", "depth=1", "name=B&B", "--games", "1", "--maxmoves", "10",
                     "--html", html.string(), "--event", "Cup \"2026\""})
                  .doc;
    auto& p = run.doc.params;
    // The FTP settings go straight into the parsed parameters, with the server's port attached to
    // the host.
    p.ftpHost = "127.0.0.1:" + std::to_string(port);
    p.ftpUser = "tnx";
    p.ftpPassword = "pa ss";
    p.ftpRemoteDir = "pages";
    std::vector<std::string> dirs;
    ASSERT_EQ(writeEngineProfiles(run.doc, home_, dirs), "");
    {
        Apartment apartment;
        MatchLog log;
        std::vector<std::string> logged;
        log.addListener([&](const std::string& l) { logged.push_back(l); });
        MatchRunner runner(run.doc, log, dirs);
        ReportWriter reports(run.doc, runner, log);
        ASSERT_EQ(reports.prepare(), "");
        runner.hooks.gameStarted = [&](const GameRecord& g) { reports.gameStarted(g); };
        runner.hooks.gameChanged = [&](int slot) { reports.gameChanged(slot); };
        runner.hooks.gameFinished = [&](const GameRecord& g) { reports.gameFinished(g); };
        runner.hooks.matchEnded = [&] {
            // The reports get the match's end before the pump stops, so the final index is written
            // and uploaded.
            reports.matchEnded();
            apartment.quit();
        };
        ASSERT_EQ(runner.start(false), "");
        runMatch(apartment, runner, log);
        for (const auto& l : logged) EXPECT_EQ(l.find("Error"), std::string::npos) << l;
    }
    close(toServer[1]);
    waitpid(server, nullptr, 0);

    const std::string index = readAll(html / "index.htm");
    EXPECT_EQ(index.find("<script>alert"), std::string::npos);
    EXPECT_NE(index.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << index;
    EXPECT_NE(index.find("B&amp;B"), std::string::npos);
    EXPECT_NE(index.find("Cup &quot;2026&quot;"), std::string::npos);
    EXPECT_NE(index.find("Match completed. Played 1 games."), std::string::npos);
    const std::string game = readAll(html / "game001.htm");
    EXPECT_NE(game.find("[White &quot;&lt;script&gt;"), std::string::npos) << game;
    EXPECT_TRUE(fs::exists(html / "game001.pgn"));
    // The uploaded index must equal the local one, so the last upload carried the final page.
    EXPECT_EQ(readAll(served / "pages" / "index.htm"), index) << "the last index went up";
    EXPECT_EQ(readAll(served / "pages" / "game001.htm"), game);
}

// A host without a port gets 21. "ab" is rejected, as is port 99999, above the largest port 65535.
// A bracketed IPv6 host keeps its brackets.
TEST(Reports, FtpHostTexts) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {{"ftp.example.org", true, "ftp.example.org", 21},
                 {"ftp.example.org:2121", true, "ftp.example.org", 2121},
                 {"ab", false, "", 0},
                 {"host:99999", false, "", 0},
                 {"[::1]:21", true, "[::1]", 21}};
    for (const auto& c : cases) {
        FtpTarget t;
        EXPECT_EQ(parseFtpHost(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t.host, c.host);
            EXPECT_EQ(t.port, c.port);
        }
    }
}

}  // namespace
}  // namespace zw::tnx
