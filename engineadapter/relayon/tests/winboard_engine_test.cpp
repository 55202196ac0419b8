// Real WinBoard engines from the distribution, driven through the engine object.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "engine_fixture.h"

namespace zw::relayon::test {
namespace {

struct WinboardEngine {
    EngineSpec spec;
    bool moveNow;   // answers "?" while thinking
    bool searches;  // finds moves out of its book here
    // Profile keys the engine needs. HoiChess quits on any command it does not
    // know: no colour commands (it announces colors=0), no "depth", minutes:seconds.
    std::map<std::string, std::string> profile;
};

// It also quits on "edit": when a loaded machine delays its features past the
// wait, setboard must come from the profile.
[[maybe_unused]] const std::map<std::string, std::string> kHoichess = {
    {"ColorStringw", ""},
    {"ColorStringb", ""},
    {"Level0", ""},
    {"Level7", "level %4 %7:%8 0\\n"},
    {"EditMode", "1"}};

void PrintTo(const WinboardEngine& e, std::ostream* os) {
    *os << e.spec.label;
}

std::string specName(const ::testing::TestParamInfo<WinboardEngine>& info) {
    return info.param.spec.label;
}

// GNU Chess 6 often answers "protover 2" only once a further command came, after the
// feature wait: the profile names setboard for the first position.
[[maybe_unused]] const std::map<std::string, std::string> kGnuchess = {{"EditMode", "1"}};

// GNU Chess is built into a test binary of its own, whose cases run alone.
const WinboardEngine kEngines[] = {
#ifdef ZW_GNUCHESS_ONLY
    {{"gnuchess", "/usr/games/gnuchess", "--xboard", 2}, true, true, kGnuchess},
#else
    {{"fairymax", "/usr/games/fairymax", "", 2}, false, true, {}},
    {{"phalanx", "/usr/games/phalanx", "", 2}, true, true, {}},
    {{"hoichess", "/usr/games/hoichess", "", 2}, false, true, kHoichess},
    {{"sjeng", "/usr/games/sjeng", "", 2}, true, true, {}},
    // Its features may come after the wait on a loaded machine, and it places no
    // pieces in edit mode: the profile names setboard.
    {{"fairystockfish", "/usr/games/fairy-stockfish", "", 2}, true, true, {{"EditMode", "1"}}},
#endif
};

class WinboardEngineTest : public EngineTest, public ::testing::WithParamInterface<WinboardEngine> {
  protected:
    // Quick games: 40 moves in 8 s, the clocks sent with every move.
    void startQuick(std::map<std::string, std::string> extra = {}) {
        REQUIRE_ENGINE(GetParam().spec.path);
        extra.insert(GetParam().profile.begin(), GetParam().profile.end());
        writeProfile("e", GetParam().spec, extra);
        ASSERT_EQ(start("e"), S_OK);
        ASSERT_EQ(engine_->NewGame(), S_OK);
        setLevel(LEVEL_TOURNAMENT, 0, 8, 40);
        engine_->StartGame();
    }
    // A middle-game position no opening book knows: engines search it (book
    // positions are answered at once, and Phalanx only lists its book moves
    // when asked to analyse one).
    void outOfBook() {
        CHSBRD pos{};
        ASSERT_EQ(
            chess::readFen("r3k2r/ppp2ppp/2n1b3/3q4/3P4/2P1BN2/P4PPP/R2QK2R w KQkq - 0 12", pos),
            0);
        ASSERT_EQ(engine_->put_Position(&pos), S_OK);
        game_.setPosition(pos);
    }
    void playMoves(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string m = computeMove();
            ASSERT_NE(m, "<timeout>") << sent();
            ASSERT_NE(m, "") << "no move; traffic:\n" << sent();
            doMove(m);
        }
    }
};

TEST_P(WinboardEngineTest, NegotiatesAndPlaysEachColour) {
    startQuick();
    if (IsSkipped()) return;
    EXPECT_TRUE(pumpUntil([&] { return !site_->name().empty(); }, 5000));
    // White: the engine starts the game.
    if (!GetParam().searches) {
        playMoves(1);  // from its book
        return;
    }
    playMoves(3);
    // Black: the host opens, the engine answers.
    ASSERT_EQ(engine_->NewGame(), S_OK);
    game_.reset();
    doMove("e2e4");
    playMoves(1);
    doMove(game_.san(0) == "e4" ? "g1f3" : "g1f3");
    playMoves(2);
    EXPECT_TRUE(site_->onOwnerThread);
}

TEST_P(WinboardEngineTest, SetUpPositionBlackToMoveAndTakeBack) {
    if (!GetParam().searches) GTEST_SKIP() << "the engine does not search out of book here";
    startQuick();
    if (IsSkipped()) return;
    // Black wins the queen: only an engine that got the position and the side to
    // move finds it.
    CHSBRD pos{};
    ASSERT_EQ(chess::readFen("r3k3/8/8/8/8/8/8/Q3K3 b - - 0 1", pos), 0);
    ASSERT_EQ(engine_->put_Position(&pos), S_OK);
    game_.setPosition(pos);
    EXPECT_EQ(computeMove(), "a8a1") << sent();
    // Two plies on, two back: the engine answers in the position before them.
    doMove("a8a1");
    doMove("e1e2");
    const std::string reply = computeMove();
    ASSERT_NE(reply, "") << sent();
    doMove(reply);
    doMove(game_.legalMoves().empty() ? "" : coordinateText(game_.legalMoves().front()));
    ASSERT_EQ(engine_->MoveBack(2), S_OK);
    game_.truncate(2);
    const std::string again = computeMove();
    ASSERT_NE(again, "") << sent();
    EXPECT_TRUE(game_.play(again).has_value());
    EXPECT_NE(sent().find(engine_->profile().undoMoveString), std::string::npos);
}

TEST_P(WinboardEngineTest, StopComputingTakesTheAnswerBack) {
    if (!GetParam().moveNow) GTEST_SKIP() << "the engine does not answer \"?\" while thinking";
    // Without the clocks the engine thinks for the whole of a long level.
    startQuick({{"Options", "0"}});
    if (IsSkipped()) return;
    setLevel(LEVEL_TOURNAMENT, 0, 3600, 40);
    outOfBook();
    ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
    pump(300);
    ASSERT_EQ(engine_->IsCptrmv(), S_OK);
    ASSERT_EQ(engine_->StopComputing(1), S_OK) << sent();
    ASSERT_FALSE(site_->moves.empty());
    EXPECT_EQ(site_->moves.back().vlen, 0);
    EXPECT_NE(sent().find("?\n"), std::string::npos);
    EXPECT_NE(sent().find("undo\n"), std::string::npos);
    // The engine still plays on from the same position.
    setLevel(LEVEL_TOURNAMENT, 0, 8, 40);
    CLOCKS c{CLOCKS_BOTH_VALID, {}, 8000, 8000};
    engine_->put_CLOCKS(&c);
    EXPECT_EQ(engine_->StartComputerMove(0), S_OK);
    EXPECT_EQ(engine_->StopComputing(1), S_OK);
}

TEST_P(WinboardEngineTest, AnalysesWhenOffered) {
    startQuick();
    if (IsSkipped()) return;
    std::string prefix;
    pump(50);
    if (engine_->profile().setAnalyseMode.empty()) GTEST_SKIP() << "no analyze feature";
    ParameterBlock on;
    on.flag(PAR_ANALYSIS_ON);
    ASSERT_EQ(engine_->SetParameters(on.data(), on.size()), S_OK);
    outOfBook();
    ASSERT_EQ(engine_->StartPondering(0), S_OK);
    EXPECT_EQ(engine_->IsPondering(), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return !site_->thinking.empty(); }, 10000)) << sent();
    for (const auto& t : site_->thinking) EXPECT_EQ(t.iCommand, MAINVAR_PONDERING);
    ASSERT_EQ(engine_->StopComputing(1), S_OK);
    ParameterBlock off;
    off.flag(PAR_ANALYSIS_OFF);
    ASSERT_EQ(engine_->SetParameters(off.data(), off.size()), S_OK);
    EXPECT_NE(sent().find("analyze\n"), std::string::npos);
    EXPECT_NE(sent().find("exit\n"), std::string::npos);
    // Back to play.
    if (GetParam().searches) playMoves(1);
}

TEST_P(WinboardEngineTest, MateIsReportedAndTheResultSent) {
    if (!GetParam().searches) GTEST_SKIP() << "the engine does not search out of book here";
    startQuick();
    if (IsSkipped()) return;
    // The fool's mate: Black mates with Qh4.
    for (const char* m : {"f2f3", "e7e5", "g2g4"}) doMove(m);
    const std::string m = computeMove();
    ASSERT_EQ(m, "d8h4") << sent();
    MOVES r{};
    ASSERT_EQ(engine_->DoMove("d8h4", &r), S_OK);
    EXPECT_EQ(r.iStatus, MSG_CHECKMATE);
    pump(100);
    EXPECT_TRUE(site_->hasMessage(MSG_CHECKMATE));
    ParameterBlock result;
    result.gameResult(RESULT_BLACK_WON);
    ASSERT_EQ(engine_->SetParameters(result.data(), result.size()), S_OK);
    EXPECT_NE(sent().find("result 0-1 { }\n"), std::string::npos);
    EXPECT_EQ(engine_->StartComputerMove(0), S_FALSE);  // the game is over
    EXPECT_EQ(engine_->Stop(), S_OK);
    EXPECT_EQ(engine_->Stop(), S_FALSE);
    EXPECT_FALSE(site_->hasMessage(MSG_SHOW_TEXT) &&
                 site_->messages.back().second.find("has ended") != std::string::npos);
}

TEST_P(WinboardEngineTest, CompletesProbeGames) {
    REQUIRE_ENGINE(GetParam().spec.path);
    auto profile = GetParam().profile;
    profile["Logfile"] = (dir_ / "traffic.txt").string();
    writeProfile("e", GetParam().spec, profile);
    const std::string pgn = (dir_ / "games.pgn").string();
    const std::string cmd = std::string(ZW_STAGE_DIR) +
                            "/zwprobe --games 2 --level 1,0,0,8,40,0,0 --max-plies 16 --pgn " +
                            pgn + " --profiles " + dir_.string() + " e 2>" +
                            (dir_ / "err.txt").string();
    const bool gnuchess = GetParam().spec.label == "gnuchess";
    std::string last, log;
    int status = 0;
    // Starved of CPU, GNU Chess 6 now and then stops answering for good: one more try.
    for (int attempt = 0; attempt < (gnuchess ? 2 : 1); ++attempt) {
        std::filesystem::remove(dir_ / "traffic.txt");
        std::FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) last = buf;
        status = pclose(p);
        std::ifstream err(dir_ / "err.txt"), traffic(dir_ / "traffic.txt");
        log = std::string((std::istreambuf_iterator<char>(err)), {}) + "traffic:\n" +
              std::string((std::istreambuf_iterator<char>(traffic)), {});
        if (last == "games 2 completed 2 errors 0\n") break;
    }
    EXPECT_EQ(last, "games 2 completed 2 errors 0\n")
        << log.substr(log.size() - std::min<std::size_t>(log.size(), 6000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(std::filesystem::file_size(pgn), 100u);
}

INSTANTIATE_TEST_SUITE_P(Engines, WinboardEngineTest, ::testing::ValuesIn(kEngines), specName);

}  // namespace
}  // namespace zw::relayon::test
