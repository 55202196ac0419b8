// UCI engines: real ones from the distribution, and a scripted one for the exact
// texts of the edge cases.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine_fixture.h"
#include "zw/engine/level_ms.h"

namespace zw::relayon::test {
namespace {

// Each table row pairs an engine's launch spec with two flags; tests that need a real search or
// move exclusion skip or return early when the flag is false.
struct UciEngine {
    EngineSpec spec;
    bool searches;     // finds moves out of its book here
    bool searchMoves;  // obeys "searchmoves"
};

// Lets gtest print a parameter as its label alone, not as raw bytes, in failure messages.
void PrintTo(const UciEngine& e, std::ostream* os) {
    *os << e.spec.label;
}
// Builds the instantiated test names from the same label, so each engine shows up as its own
// suffix.
std::string specName(const ::testing::TestParamInfo<UciEngine>& info) {
    return info.param.spec.label;
}

// Each entry runs every TEST_P below; a missing binary is handled by REQUIRE_ENGINE inside the
// tests, not here.
const UciEngine kEngines[] = {
    {{"stockfish", "/usr/games/stockfish", "", 16}, true, true},
    {{"ethereal", "/usr/games/ethereal-chess", "", 16}, true, false},
    {{"toga2", "/usr/games/toga2", "", 16}, true, false},
    {{"glaurung", "/usr/games/glaurung", "", 16}, true, true},
    {{"fairystockfish", "/usr/games/fairy-stockfish", "", 16}, true, true},
    // Crashes on "quit".
    {{"gnuchess", "/usr/games/gnuchess", "--uci", 16}, true, false},
};

class UciEngineTest : public EngineTest, public ::testing::WithParamInterface<UciEngine> {
  protected:
    // Writes the profile under key "u", starts the adapter with it and opens a new game; the
    // ASSERTs and any skip here end only this helper, so callers check IsSkipped afterwards.
    void startEngine() {
        REQUIRE_ENGINE(GetParam().spec.path);
        writeProfile("u", GetParam().spec);
        ASSERT_EQ(start("u"), S_OK);
        ASSERT_EQ(engine_->NewGame(), S_OK);
    }
    void requireSearch() {
        if (!GetParam().searches) GTEST_SKIP() << "the engine does not search out of book here";
    }
};

TEST_P(UciEngineTest, OptionsBecomeVariablesAndChangedOnesAreSentAtTheNextStart) {
    startEngine();
    if (IsSkipped()) return;
    std::int32_t count = 0;
    ASSERT_EQ(engine_->get_VariableDefsCount(&count), S_OK);
    ASSERT_GT(count, 0);
    std::string def;
    bool hash = false;
    for (int i = 0; i < count; ++i) {
        engine_->get_VariableDefs(i, &def);
        // rfind with position 0 is a prefix test: the Hash spin option must appear as an Integer
        // variable definition.
        if (def.rfind("Hash\tInteger(", 0) == 0) hash = true;
        EXPECT_EQ(def.find("Ponder\t"), std::string::npos) << "a standard option became a variable";
    }
    ASSERT_TRUE(hash);
    // Changes Hash to 8 and saves. The value must land in relayon.zwevar under the profile key
    // before the restart proves it is re-sent.
    ASSERT_EQ(engine_->put_Variable("Hash", "8"), S_OK);
    ASSERT_EQ(engine_->Save(nullptr, true), S_OK);
    ProfileFile values(dir_ / "relayon.zwevar");
    ASSERT_EQ(values.load(), S_OK);
    EXPECT_EQ(values.getString("u", "Hash", ""), "8");
    ASSERT_EQ(engine_->Stop(), S_OK);
    engine_.reset();
    ASSERT_EQ(start("u"), S_OK);
    // The second start must send the changed option to the engine as a setoption line.
    EXPECT_NE(sent().find("setoption name Hash value 8\n"), std::string::npos);
    // Gnu Chess crashes on "quit": nothing of it reaches the host.
    ASSERT_EQ(engine_->Stop(), S_OK);
    pump(50);
    // After Stop and a short pump, no show-text message may have reached the host, even from an
    // engine that crashes on quit.
    for (auto& m : site_->messages) EXPECT_NE(m.first, MSG_SHOW_TEXT) << m.second;
}

TEST_P(UciEngineTest, PlaysEachColourAtEveryLevelMode) {
    startEngine();
    if (IsSkipped()) return;
    requireSearch();
    struct Level {
        int mode, depth1, time1, moves1, time2;
        const char* go;
    } levels[] = {
        {LEVEL_DEPTH, 3, 0, 0, 0, "go depth 3"},
        {LEVEL_TIME_PER_MOVE, 0, 1, 0, 0, "go movetime 1000"},
        {LEVEL_TOURNAMENT, 0, 20, 40, 0, "movestogo"},
        {LEVEL_INCREMENT, 0, 10, 0, 1, "winc 1000 binc 1000"},
    };
    for (const auto& l : levels) {
        SCOPED_TRACE(l.go);
        for (int colour = 0; colour < 2; ++colour) {
            ASSERT_EQ(engine_->NewGame(), S_OK);
            // Clears the test's own game copy so it stays in step with the adapter's NewGame.
            game_.reset();
            setLevel(l.mode, l.depth1, l.time1, l.moves1, l.time2);
            engine_->StartGame();
            // For colour 1 the host plays e2e4 first, so the engine answers as Black.
            if (colour == 1) doMove("e2e4");
            const std::string m = computeMove();
            // computeMove yields "<timeout>" or an empty string when no usable move arrives;
            // sent() shows the command log on failure.
            ASSERT_FALSE(m.empty() || m == "<timeout>") << sent();
            doMove(m);
            // Each level mode has its own fragment that must appear in the last go line, e.g.
            // LEVEL_TIME_PER_MOVE with time1 1 gives "go movetime 1000".
            EXPECT_NE(lastLineWith("go ").find(l.go), std::string::npos) << lastLineWith("go ");
        }
    }
}

TEST_P(UciEngineTest, MoveNowStopComputingAndExcludedMoves) {
    startEngine();
    if (IsSkipped()) return;
    requireSearch();
    doMove("e2e4");
    setLevel(LEVEL_INFINITE, 0);
    ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
    EXPECT_EQ(lastLineWith("go "), "go infinite");
    pump(200);
    // MoveNow on an infinite search must still deliver a move with a non-empty line.
    ASSERT_EQ(engine_->MoveNow(), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return !site_->moves.empty(); }, 10000));
    EXPECT_GT(site_->moves.back().vlen, 0);

    ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
    pump(200);
    // StopComputing(1) reports at once a move whose line is empty; the check follows without any
    // pump.
    ASSERT_EQ(engine_->StopComputing(1), S_OK);
    EXPECT_EQ(site_->moves.back().vlen, 0);

    if (!GetParam().searchMoves) return;
    // The best move at depth 6, then the search without it.
    setLevel(LEVEL_DEPTH, 6);
    const std::string best = computeMove();
    ASSERT_FALSE(best.empty());
    // The first move of the depth-6 best line is passed to StartComputerMove2 as the one move to
    // exclude.
    const EVAR skip = site_->moves.back().bstvar[0];
    const std::size_t before = site_->moves.size();
    ASSERT_EQ(engine_->StartComputerMove2(1, &skip), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return site_->moves.size() > before; }, 20000));
    EXPECT_NE(coordinateText(site_->moves.back().bstvar[0]), best);
    // After 1.e4 Black has 20 moves, so the searchmoves list names the 19 others; at about five
    // characters each, that is well over 40.
    EXPECT_GT(lastLineWith("go depth 6 searchmoves ").size(), 40u);  // the 19 other moves
    // The leading space keeps the excluded move from matching inside another word.
    EXPECT_EQ(lastLineWith("go depth 6 searchmoves ").find(" " + best), std::string::npos);
}

TEST_P(UciEngineTest, CompletesProbeGames) {
    REQUIRE_ENGINE(GetParam().spec.path);
    writeProfile("u", GetParam().spec);
    // Runs the probe tool for two 20-ply games against this profile directory. Stderr goes to a
    // file so that only the tool's summary lines are read.
    const std::string cmd = std::string(ZW_STAGE_DIR) +
                            "/zwprobe --games 2 --level 0,3 --max-plies 20 --profiles " +
                            dir_.string() + " u 2>" + (dir_ / "err.txt").string();
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    std::string last;
    while (std::fgets(buf, sizeof buf, p)) last = buf;
    const int status = pclose(p);
    EXPECT_EQ(last, "games 2 completed 2 errors 0\n");
    // A clean run means the probe exited normally with status 0, not by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(UciProbe, StockfishAgainstEthereal) {
    REQUIRE_ENGINE("/usr/games/stockfish");
    REQUIRE_ENGINE("/usr/games/ethereal-chess");
    // Here both players come straight from an exe: spec on the command line instead of a profile.
    const std::string cmd =
        std::string(ZW_STAGE_DIR) +
        "/zwprobe --games 2 --level 0,3 --max-plies 30 exe:/usr/games/stockfish:16 "
        "exe:/usr/games/ethereal-chess:16 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    std::string last;
    while (std::fgets(buf, sizeof buf, p)) last = buf;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(last, "games 2 completed 2 errors 0\n");
}

// Runs every TEST_P of UciEngineTest once per table entry, naming each run with specName.
INSTANTIATE_TEST_SUITE_P(Engines, UciEngineTest, ::testing::ValuesIn(kEngines), specName);

class StockfishTest : public EngineTest {
  protected:
    // Fixture setup for a single known engine. If the binary is absent, REQUIRE_ENGINE decides the
    // outcome before the profile is written.
    void SetUp() override {
        EngineTest::SetUp();
        REQUIRE_ENGINE("/usr/games/stockfish");
        writeProfile("sf", {"sf", "/usr/games/stockfish", "", 16});
        ASSERT_EQ(start("sf"), S_OK);
        ASSERT_EQ(engine_->NewGame(), S_OK);
    }
};

TEST_F(StockfishTest, ThreeLinesAtOnce) {
    std::string v;
    ASSERT_EQ(engine_->get_Feature("HasMultivarMode", &v), S_OK);
    EXPECT_EQ(v, "1");
    // The first number of the MultivarMode text, 3, must turn into a MultiPV option of 3.
    ASSERT_EQ(engine_->put_Feature("MultivarMode", "3,2147483647"), S_OK);
    EXPECT_NE(sent().find("setoption name MultiPV value 3\n"), std::string::npos);
    setLevel(LEVEL_DEPTH, 8);
    ASSERT_NE(computeMove(), "");
    // Three different first moves among the lines of the last depth.
    std::vector<std::string> firsts;
    // Only lines at the final depth 8 count. Sorting and unique then drop repeats, so three
    // distinct first moves prove three lines were searched.
    for (const auto& t : site_->thinking)
        if (t.depth == 8) firsts.push_back(coordinateText(t.bstvar[0]));
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
    EXPECT_GE(firsts.size(), 3u);
}

TEST_F(StockfishTest, PonderHitAndPonderMiss) {
    ParameterBlock on;
    on.flag(PAR_PONDER_ON);
    ASSERT_EQ(engine_->SetParameters(on.data(), on.size()), S_OK);
    setLevel(LEVEL_DEPTH, 8);
    // The loop runs twice on one game: first the expected reply is played, then a different one.
    for (bool hit : {true, false}) {
        SCOPED_TRACE(hit ? "hit" : "miss");
        const std::string m = computeMove();
        ASSERT_FALSE(m.empty());
        const MAINVAR reply = site_->moves.back();
        doMove(m);
        ASSERT_EQ(engine_->StartPondering(0), S_OK) << sent();
        ASSERT_EQ(engine_->IsPondering(), S_OK);
        EXPECT_EQ(lastLineWith("go "), "go ponder depth 8");
        // Stockfish names its expected reply.
        const std::string expected =
            lastLineWith("position ").substr(lastLineWith("position ").rfind(' ') + 1);
        std::string answer = expected;
        // On a miss, any legal move other than the expected one will do; the loop keeps the last
        // such move.
        if (!hit)
            for (const EVAR& e : game_.legalMoves())
                if (coordinateText(e) != expected) answer = coordinateText(e);
        (void)reply;
        doMove(answer);
        const std::size_t before = sent().size();
        const std::string next = computeMove();
        EXPECT_FALSE(next.empty() || next == "<timeout>");
        // Only what was sent after the reply is checked. A hit must send ponderhit alone, while a
        // miss must start a fresh go depth 8.
        const std::string after = sent().substr(before);
        if (hit)
            EXPECT_EQ(after, "ponderhit\n");
        else
            EXPECT_NE(after.find("go depth 8"), std::string::npos) << after;
        doMove(next);
    }
}

TEST_F(StockfishTest, LongPositionCommandArrivesWhole) {
    // 840 plies of knight moves make a position command of over 4,200 characters.
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // Every four plies the knights return home; 840 plies at five characters each give over 4,200
    // characters of move list.
    for (int i = 0; i < 840; ++i) doMove(shuffle[i % 4]);
    setLevel(LEVEL_DEPTH, 4);
    const std::string m = computeMove();
    EXPECT_GT(lastLineWith("position ").size(), 4200u);
    bool legal = false;
    // The move must be legal in the test's own copy, proof that the engine read the whole position
    // command.
    for (const EVAR& e : game_.legalMoves()) legal = legal || coordinateText(e) == m;
    EXPECT_TRUE(legal) << m;
}

// ---- exact texts, with a scripted engine

const std::string kFake =
    std::string(ZW_SOURCE_DIR) + "/engineadapter/relayon/tests/fake_engine.py";

class ScriptedUciTest : public EngineTest {
  protected:
    // The script answers uci with a fixed option list and isready with readyok. Whatever onGo
    // holds becomes the engine's reply to go.
    Status startScript(const std::string& onGo) {
        const auto file = dir_ / "script.txt";
        std::ofstream(file)
            << "on uci\n  say id name Scripted\n"
               "  say option name Ponder type check default false\n"
               "  say option name Style type combo default Normal var Very Solid var Normal var "
               "Risky\n"
               "  say option name Hash type spin default 16 min 1 max 1024\n"
               "  say option name Clear Hash type button\n"
               "  say option name NalimovPath type string default <empty>\n"
               "  say option name UCI_Opponent type string\n"
               "  say uciok\n"
               "on isready\n  say readyok\n"
               "on go\n"
            << onGo;
        // The interpreter is the executable and the fake engine plus script file are its
        // arguments.
        writeProfile("s", {"s", "/usr/bin/python3", kFake + " " + file.string(), 16});
        return start("s");
    }
    // Adds back the newline so a check can match the exact end of the line.
    std::string lastLine(const std::string& prefix) { return lastLineWith(prefix) + "\n"; }
};

TEST_F(ScriptedUciTest, OptionDefinitions) {
    ASSERT_EQ(startScript(""), S_OK);
    std::int32_t n = 0;
    engine_->get_VariableDefsCount(&n);
    std::vector<std::string> defs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) engine_->get_VariableDefs(i, &defs[static_cast<std::size_t>(i)]);
    // Of the seven options, Ponder and UCI_Opponent produce no variable. The combo's var values
    // become a String choice list, and the <empty> string default reads as a Directory.
    EXPECT_EQ(defs, (std::vector<std::string>{"Style\tString(Very Solid|Normal|Risky)",
                                              "Hash\tInteger(1-1024)", "Clear Hash\tAction",
                                              "NalimovPath\tDirectory(Nalimov Tablebase Path)"}));
    // A button is sent at once and waits for the engine.
    ASSERT_EQ(engine_->put_Variable("Clear Hash", ""), S_OK);
    // A button is sent with an empty value, and isready follows right after it.
    EXPECT_NE(sent().find("setoption name Clear Hash value \nisready\n"), std::string::npos);
}

TEST_F(ScriptedUciTest, MateScoreAndIllegalBestMove) {
    ASSERT_EQ(startScript("  say info depth 12 score mate -3 pv e2e4\n  say bestmove e2e5\n"),
              S_OK);
    // The bestmove e2e5 is illegal from the start, so the host gets an empty move.
    EXPECT_EQ(computeMove(), "");  // illegal: an empty move line
    // With no moves played, the command keeps its trailing space before the newline.
    EXPECT_EQ(lastLine("position "), "position startpos \n");
    ASSERT_EQ(site_->thinking.size(), 1u);
    // The "mate -3" score reaches the host as -32761, not as a centipawn value.
    EXPECT_EQ(site_->thinking[0].score, -32761);
    EXPECT_EQ(site_->thinking[0].depth, 12);
    EXPECT_EQ(site_->thinking[0].vlen, 1);
}

TEST_F(ScriptedUciTest, InfoLinesAndOpponent) {
    // The script covers a full info line, a currmove line, an info string and a lowerbound line
    // whose pv ends in a non-move word.
    ASSERT_EQ(startScript("  say info depth 5 seldepth 9 time 10 nodes 1234 nps 5000 hashfull 3 "
                          "multipv 2 score cp 20 pv d2d4\n"
                          "  say info depth 5 currmove e2e4 currmovenumber 3\n"
                          "  say info string hello  there\n"
                          "  say info depth 6 score cp 35 lowerbound nodes 9999 pv e2e4 e7e5 zz\n"
                          "  say bestmove e2e4\n"),
              S_OK);
    // Info strings reach the host only when this feature is on.
    ASSERT_EQ(engine_->put_Feature(FEATURE_SEND_ENGINE_INFO, "1"), S_OK);
    ASSERT_EQ(engine_->put_Feature(FEATURE_OPPONENT, "Ann Other"), S_OK);
    ASSERT_EQ(computeMove(), "e2e4");
    EXPECT_NE(sent().find("setoption name UCI_Opponent value Ann Other\n"), std::string::npos);

    // 20 root moves from the initial position; the third is searched now.
    ASSERT_EQ(site_->nextMoves.size(), 1u);
    // 5 + 256 × 20 = 5125: depth 5 plus the 20 root moves times 256. The second value, 18, equals
    // 20 − 3 + 1 for currmovenumber 3.
    EXPECT_EQ(std::get<0>(site_->nextMoves[0]), 5 + 256 * 20);
    EXPECT_EQ(std::get<1>(site_->nextMoves[0]), 18);
    EXPECT_EQ(coordinateText(std::get<2>(site_->nextMoves[0])), "e2e4");
    // The text after "info string" keeps its inner double space.
    EXPECT_TRUE(std::count(site_->messages.begin(), site_->messages.end(),
                           std::pair<int, std::string>{MSG_ENGINE_INFO, "hello  there"}));

    ASSERT_EQ(site_->thinking.size(), 2u);
    EXPECT_EQ(site_->thinking[0].depth, 5);
    EXPECT_EQ(site_->thinking[0].score, 20);
    EXPECT_EQ(site_->thinking[1].depth, 6);
    EXPECT_EQ(site_->thinking[1].score, 35);  // the bound qualifies it; nodes is still read
    // The pv stops at "zz", so e2e4 e7e5 leaves a length of 2.
    EXPECT_EQ(site_->thinking[1].vlen, 2);    // the line ends at the word that is no move
    // The reply is the last line 1, not the second line of depth 5.
    EXPECT_EQ(site_->moves.back().vlen, 2);
    EXPECT_EQ(site_->moves.back().depth, 6);
    B_STATS stats{};
    ASSERT_EQ(engine_->GetProgress(&stats, nullptr), S_OK);
    // Nodes come from the depth-6 line, nps from the first line, as each was last reported.
    EXPECT_EQ(stats.analize_cnt, 9999u);
    EXPECT_EQ(stats.AvgNodesPerSec, 5000u);
}

// Times below a second travel in milliseconds; no time reaches the engine as 0, which
// some engines take for "no limit".
TEST_F(ScriptedUciTest, GoCarriesMillisecondsAndNeverZero) {
    ASSERT_EQ(startScript("  say bestmove e2e4\n"), S_OK);
    struct Case {
        int mode;
        std::int64_t time1Ms, time2Ms;
        int moves1;
        bool exhausted;  // both clocks set to 0 before the move
        const char* go;
    } cases[] = {
        {LEVEL_TIME_PER_MOVE, 200, 0, 0, false, "go movetime 200"},
        {LEVEL_TIME_PER_MOVE, 50, 0, 0, false, "go movetime 50"},
        {LEVEL_TIME_PER_MOVE, 0, 0, 0, false, "go movetime 1"},
        {LEVEL_AVERAGE_TIME, 1250, 0, 0, false, "go movetime 1250"},
        {LEVEL_INCREMENT, 1500, 250, 0, false, "go wtime 1500 btime 1500 winc 250 binc 250"},
        {LEVEL_TOURNAMENT, 60000, 0, 40, true, "go wtime 1 btime 1 movestogo 40"},
        {LEVEL_INCREMENT, 60000, 100, 0, true, "go wtime 1 btime 1 winc 100 binc 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        ASSERT_EQ(engine_->NewGame(), S_OK);
        LEVEL l{};
        l.mode = static_cast<std::uint16_t>(c.mode);
        l.moves1 = static_cast<std::uint16_t>(c.moves1);
        // The helpers return false when a millisecond value cannot be stored in the level.
        ASSERT_TRUE(setLevelTime1Ms(l, c.time1Ms));
        ASSERT_TRUE(setLevelTime2Ms(l, c.time2Ms));
        ASSERT_EQ(engine_->put_LEVEL(&l), S_OK);
        if (c.exhausted) {
            // Both clocks valid and at zero, which is what makes the go line carry 1 instead of
            // the level's time.
            CLOCKS zero{CLOCKS_BOTH_VALID, {}, 0, 0};
            ASSERT_EQ(engine_->put_CLOCKS(&zero), S_OK);
        }
        ASSERT_EQ(computeMove(), "e2e4");
        EXPECT_EQ(lastLineWith("go "), c.go);
    }
}

// Names and values from the host must not smuggle commands of their own.
TEST_F(ScriptedUciTest, HostTextsReachTheEngineAsOneLine) {
    ASSERT_EQ(startScript("  say bestmove e2e4\n"), S_OK);
    ASSERT_EQ(engine_->put_Feature(FEATURE_OPPONENT, "Ann\nquit"), S_OK);
    ASSERT_EQ(engine_->put_Variable("Style", "Risky\r\nquit"), S_OK);
    ASSERT_EQ(engine_->NewGame(), S_OK);
    ASSERT_EQ(computeMove(), "e2e4");
    const std::string s = sent();
    // The CR and LF are dropped, not replaced, so "Risky\r\nquit" becomes "Riskyquit" on one line.
    EXPECT_NE(s.find("setoption name UCI_Opponent value Annquit\n"), std::string::npos) << s;
    EXPECT_NE(s.find("setoption name Style value Riskyquit\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("\nquit"), std::string::npos) << s;
}

TEST_F(ScriptedUciTest, PositionCommandsAndMovesToGo) {
    ASSERT_EQ(startScript("  say bestmove f3g1\n"), S_OK);
    // The tournament level is 40 moves, then 20 more per period.
    setLevel(LEVEL_TOURNAMENT, 0, 7200, 40, 1200, 20);
    // 45 moves each side by knights, then the tournament's movestogo.
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // 90 plies make 45 moves a side. Past the first 40, 5 moves of the next 20 are gone, so
    // movestogo is 20 − 5 = 15.
    for (int i = 0; i < 90; ++i) doMove(shuffle[i % 4]);
    ASSERT_EQ(computeMove(), "f3g1");
    EXPECT_NE(lastLine("go ").find(" movestogo 15\n"), std::string::npos) << lastLine("go ");
    EXPECT_EQ(lastLine("position ").substr(0, 35), "position startpos moves g1f3 g8f6 f");

    CHSBRD pos{};
    ASSERT_EQ(chess::readFen("4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", pos), 0);
    ASSERT_EQ(chess::readFen("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", pos), 0);
    ASSERT_EQ(engine_->put_Position(&pos), S_OK);
    MOVES r{};
    // A pawn reaching the last rank without a piece letter is refused with ENGINE_S_NEEDPROMOTION
    // and is not played. The next call adds the queen.
    ASSERT_EQ(engine_->DoMove("e7e8", &r), ENGINE_S_NEEDPROMOTION);
    ASSERT_EQ(engine_->DoMove("e7e8q", &r), S_OK);
    ASSERT_EQ(engine_->DoMove("g7h6", &r), S_OK);
    engine_->StartComputerMove(0);
    // From a set-up position the command uses its FEN plus the moves since then, not startpos.
    EXPECT_EQ(lastLine("position "),
              "position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1 moves e7e8q g7h6\n");
    // Ends the search started above so the fixture can stop the engine.
    engine_->StopComputing(1);
}

}  // namespace
}  // namespace zw::relayon::test
