// Whole games against real engines through the adapter component, and engines
// that crash, hang or talk nonsense.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "controller_fixture.h"
#include "zw/chess/castling.h"
#include "zw/component.h"
#include "zw/controller/game_record_io.h"
#include "zw/engine/level_ms.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/profile_file.h"
#include "zw/qt/loop_latency.h"

namespace zw::test {
namespace {

const std::string kRelayon = std::string(ZW_STAGE_DIR) + "/librelayon.so";
const std::string kFake =
    std::string(ZW_SOURCE_DIR) + "/engineadapter/relayon/tests/fake_engine.py";

#define REQUIRE_FILE(path) \
    if (!std::filesystem::exists(path)) GTEST_SKIP() << (path) << " is not installed"

// Counts of the direct children of this process that have ended but were not reaped.
int zombieChildren() {
    int zombies = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size()) continue;
        const char state = line[close + 2];
        const int ppid = std::atoi(line.c_str() + close + 4);
        if (state == 'Z' && ppid == getpid()) ++zombies;
    }
    return zombies;
}

class EngineGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApp();
        home_ = std::make_unique<PrivateHome>(
            std::string("engines.") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        REQUIRE_FILE(kRelayon);
        ASSERT_EQ(registerServer(kRelayon), S_OK);
        apartment_ = QtApartment::create();
        profiles_ = home_->dir() / "engines";
        std::filesystem::create_directories(profiles_);
    }
    void TearDown() override {
        for (auto& c : controllers_) c.reset();
        for (auto& h : hosts_) h.reset();
        apartment_.reset();
    }

    void profile(const std::string& key, const std::string& path, int protocol,
                 const std::map<std::string, std::string>& extra = {}) {
        ProfileFile ini(profiles_ / "relayon.ini");
        ini.load();
        ini.setString(key, "EnginePath", path);
        ini.setString(key, "Protocol", std::to_string(protocol));
        for (auto& [k, v] : extra) ini.setString(key, k, v);
        ASSERT_EQ(ini.save(), S_OK);
    }

    EngineHost& host(const std::string& key, int depth = 4) {
        hosts_.push_back(std::make_unique<EngineHost>(apartment_));
        EngineSetup setup;
        setup.profileDir = profiles_;
        LEVEL level{};
        level.mode = LEVEL_DEPTH;
        level.depth1 = static_cast<std::int16_t>(depth);
        setup.level = level;
        const Status s =
            hosts_.back()->load(EngineChoice{CLSID_CChessRelayon6.toString(), key}, setup);
        EXPECT_EQ(s, S_OK) << hosts_.back()->lastError();
        return *hosts_.back();
    }

    GameController& controller(EngineHost& h) {
        controllers_.push_back(std::make_unique<GameController>(h, createGame()));
        controllers_.back()->setFrame(&frame_);
        return *controllers_.back();
    }

    bool pumpUntil(const std::function<bool()>& done, int ms) {
        return apartment_->pumpUntil(done, std::chrono::milliseconds(ms));
    }

    // The game's PGN read back by zwpgn: every ply legal, nothing stopped early.
    void expectPgnReadsBack(IPartitur4* game, int plies) {
        std::string pgn;
        ASSERT_EQ(game->get_PGN(&pgn), S_OK);
        const auto file = home_->dir() / "game.pgn";
        std::ofstream(file) << pgn;
        const std::string cmd = std::string(ZW_STAGE_DIR) + "/zwpgn check " + file.string();
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        std::string out;
        while (fgets(buf, sizeof buf, p)) out += buf;
        ASSERT_EQ(pclose(p), 0) << out;
        // With variations only the reading matters, not the count.
        const std::string expected =
            plies < 0 ? " stopped 0" : "games 1 plies " + std::to_string(plies) + " stopped 0";
        EXPECT_NE(out.find(expected), std::string::npos) << out << pgn;
        EXPECT_NE(out.find("games 1 "), std::string::npos) << out;
    }

    std::unique_ptr<PrivateHome> home_;
    std::shared_ptr<QtApartment> apartment_;
    std::filesystem::path profiles_;
    std::vector<std::unique_ptr<EngineHost>> hosts_;
    std::vector<std::unique_ptr<GameController>> controllers_;
    RecordingFrame frame_;
};

// A game of two engines: each controller drives its engine, the other's moves
// arrive as remote moves, as an automation client would pass them.
struct Match {
    GameController* side[2];
    int result = 0;
    int plies = 0;
};

TEST_F(EngineGameTest, StockfishAgainstItselfPlaysAWholeGame) {
    REQUIRE_FILE("/usr/games/stockfish");
    profile("sf", "/usr/games/stockfish", 16);
    EngineHost& h = host("sf", 3);
    ASSERT_TRUE(h.hasEngine());
    GameController& c = controller(h);
    int result = 0, ends = 0;
    QObject::connect(&c, &GameController::gameEnded, [&](int r) {
        result = r;
        ++ends;
    });
    c.newGame();
    ASSERT_EQ(c.setPlayMode(MODE_COMPUTER, MODE_COMPUTER), 0);
    LoopLatency latency;
    latency.start();
    c.startGame();
    ASSERT_TRUE(pumpUntil([&] { return ends > 0; }, 600000)) << "no result";
    latency.stop();
    pumpUntil([] { return false; }, 300);
    // The user-interface thread never waited for the engine: a wait for a search
    // would show as its whole length. The bound leaves room for a loaded machine.
    std::printf("event loop: %lld ticks, worst delay %lld ms\n",
                static_cast<long long>(latency.ticks()),
                static_cast<long long>(latency.worstDelayMs()));
    EXPECT_LT(latency.worstDelayMs(), 1000);
    EXPECT_EQ(ends, 1);
    EXPECT_GE(result, 1);
    std::int16_t tag = 0;
    c.game()->get_Result(&tag);
    EXPECT_EQ(tag, result);
    std::int32_t count = 0;
    c.game()->Count(&count);
    std::printf("Stockfish against itself: %d plies, result %d\n", count, result);
    expectPgnReadsBack(c.game(), count);
    EXPECT_EQ(home_->errorLog().find("returned"), std::string::npos) << home_->errorLog();
}

// A Chess960 position set up in the window is played by the engine as Chess960:
// castling as the king taking its rook, and normal chess again in a new game.
TEST_F(EngineGameTest, StockfishPlaysChess960PositionsAsChess960) {
    REQUIRE_FILE("/usr/games/stockfish");
    profile("sf", "/usr/games/stockfish", 16);
    EngineHost& h = host("sf", 4);
    GameController& c = controller(h);
    int result = 0, ends = 0;
    QObject::connect(&c, &GameController::gameEnded, [&](int r) {
        result = r;
        ++ends;
    });
    auto plies = [&] {
        std::int32_t n = 0;
        c.game()->Count(&n);
        return n;
    };
    c.newGame();
    EXPECT_FALSE(h.playsChess960());

    // A start with the king on b1 between rooks on a1 and h1: in normal chess
    // the queen-side castling would read as the king's step to c1.
    CHSBRD start{};
    chess::CastlingFiles files{};
    ASSERT_TRUE(chess960Start(3, start, files));
    const std::string startFen = chess::writeFen960(start, files, true);
    ASSERT_TRUE(c.loadPosition(startFen)) << startFen;
    EXPECT_TRUE(isChess960Game(c.game()));
    // What the books are asked carries the variant: the FEN alone may not.
    std::string bookQuery;
    c.game()->GetPGNSpecial(14, &bookQuery);
    EXPECT_NE(bookQuery.find("[Variant \"Chess960\"]"), std::string::npos) << bookQuery;
    ASSERT_EQ(c.setPlayMode(MODE_COMPUTER, MODE_COMPUTER), 0);
    c.startGame();
    ASSERT_TRUE(pumpUntil([&] { return plies() >= 12 || ends > 0; }, 300000)) << startFen;
    ASSERT_EQ(c.setPlayMode(MODE_PLAYER, MODE_PLAYER), 0);
    c.stopCompute(false, true);
    EXPECT_TRUE(h.playsChess960());
    expectPgnReadsBack(c.game(), -1);

    // Castling is the only mate: the king stays on g1, the rook goes to f1.
    ends = 0;
    ASSERT_TRUE(c.loadPosition("4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - 0 1"));
    ASSERT_EQ(c.setPlayMode(MODE_COMPUTER, MODE_PLAYER), 0);
    c.startGame();
    ASSERT_TRUE(pumpUntil([&] { return ends > 0; }, 120000)) << "no mate";
    EXPECT_EQ(result, RESULT_WHITE);
    std::string fen;
    c.game()->get_Position(&fen);
    EXPECT_EQ(fen.substr(0, fen.find(' ')), "4rkr1/4p1p1/8/8/8/8/6PP/5RK1");
    expectPgnReadsBack(c.game(), 1);

    // Back to normal chess: the engine answers 1.e4 from the normal start.
    c.newGame();
    EXPECT_FALSE(isChess960Game(c.game()));
    EXPECT_FALSE(h.playsChess960());
    ASSERT_EQ(c.userMove("e4"), 0);
    ASSERT_TRUE(pumpUntil([&] { return plies() == 2 && !c.hasState(STATE_COMPUTING); }, 60000));
    expectPgnReadsBack(c.game(), 2);
    EXPECT_EQ(home_->errorLog(), "");
}

TEST_F(EngineGameTest, StockfishAgainstFairyMax) {
    REQUIRE_FILE("/usr/games/stockfish");
    REQUIRE_FILE("/usr/games/fairymax");
    profile("sf", "/usr/games/stockfish", 16);
    profile("fmax", "/usr/games/fairymax", 2);
    EngineHost& whiteHost = host("sf", 2);
    EngineHost& blackHost = host("fmax", 3);
    ASSERT_TRUE(whiteHost.hasEngine() && blackHost.hasEngine());
    GameController& white = controller(whiteHost);
    GameController& black = controller(blackHost);
    white.setPlayMode(MODE_COMPUTER, MODE_REMOTE);
    black.setPlayMode(MODE_REMOTE, MODE_COMPUTER);
    int ends = 0, result = 0;
    auto relay = [&](GameController& from, GameController& to) {
        QObject::connect(&from, &GameController::moveEvent,
                         [&, fromPtr = &from, toPtr = &to](const QString& m) {
                             // Only the engine's own moves cross over.
                             if (fromPtr->sideToMove() == (fromPtr == &white ? 1 : 0)) {
                                 std::string fen;
                                 std::int32_t ix = 0;
                                 fromPtr->game()->get_CurrentMoveIndex(&ix);
                                 fromPtr->game()->put_CurrentMoveIndex(ix - 1);
                                 fromPtr->game()->get_Position(&fen);
                                 fromPtr->game()->put_CurrentMoveIndex(ix);
                                 const std::string move = m.toStdString();
                                 QMetaObject::invokeMethod(
                                     toPtr, [toPtr, move, fen] { toPtr->remoteMove(move, fen); },
                                     Qt::QueuedConnection);
                             }
                         });
        QObject::connect(&from, &GameController::gameEnded, [&](int r) {
            result = r;
            ++ends;
        });
    };
    relay(white, black);
    relay(black, white);
    white.startGame();
    ASSERT_TRUE(pumpUntil([&] { return ends >= 2; }, 900000)) << "no result";
    pumpUntil([] { return false; }, 300);
    std::int16_t wr = 0, br = 0;
    white.game()->get_Result(&wr);
    black.game()->get_Result(&br);
    EXPECT_EQ(wr, br);
    EXPECT_EQ(ends, 2);  // once per controller
    std::int32_t count = 0;
    white.game()->Count(&count);
    std::printf("Stockfish against Fairy-Max: %d plies, result %d\n", count, wr);
    expectPgnReadsBack(white.game(), count);
    EXPECT_EQ(home_->errorLog().find("returned"), std::string::npos) << home_->errorLog();
}

TEST_F(EngineGameTest, HumanAgainstStockfishWithTakeBacks) {
    REQUIRE_FILE("/usr/games/stockfish");
    profile("sf", "/usr/games/stockfish", 16);
    EngineHost& h = host("sf", 3);
    GameController& c = controller(h);
    c.newGame();
    auto reply = [&](int expectIx) {
        return pumpUntil(
            [&] {
                std::int32_t ix = -9;
                c.game()->get_CurrentMoveIndex(&ix);
                return ix == expectIx && !c.hasState(STATE_COMPUTING);
            },
            60000);
    };
    ASSERT_EQ(c.userMove("e4"), 0);
    ASSERT_TRUE(reply(1));
    ASSERT_EQ(c.userMove("d4"), 0);
    ASSERT_TRUE(reply(3));
    // Take back the engine's reply and our move, then look around.
    ASSERT_TRUE(c.back());
    ASSERT_TRUE(c.back());
    ASSERT_TRUE(c.goToMove(0));
    ASSERT_TRUE(c.forward());
    EXPECT_EQ(c.sideToMove(), 0);
    EXPECT_EQ(c.whiteMode(), MODE_PLAYER);
    // Another move from here: a variation, and the engine answers it.
    ASSERT_EQ(c.userMove("Nf3"), 0);
    std::int32_t nf3 = -1;
    c.game()->get_CurrentMoveIndex(&nf3);
    ASSERT_TRUE(reply(nf3 + 1));
    // Taking back the engine's reply hands the human Black's side.
    ASSERT_TRUE(c.back());
    EXPECT_EQ(c.blackMode(), MODE_PLAYER);
    ASSERT_EQ(c.userMove("a6"), 0);
    std::int32_t ix = -1;
    c.game()->get_CurrentMoveIndex(&ix);
    ASSERT_TRUE(reply(ix + 1));
    // Variations included, every move reads back.
    expectPgnReadsBack(c.game(), -1);
    EXPECT_EQ(home_->errorLog(), "");
}

// ---- engines that misbehave -----------------------------------------------------------------

struct BadEngine {
    const char* name;
    const char* script;
    const char* after;  // what the test then expects: "message" or "bound"
};

const BadEngine kBadEngines[] = {
    {"crash",
     "on uci\n  say id name Crasher\n  say uciok\non isready\n  say readyok\non go\n  crash\n",
     "message"},
    {"hang",
     "on uci\n  say id name Hanger\n  say uciok\non isready\n  say readyok\non go\n  hang\n",
     "bound"},
    {"garbage",
     "on uci\n  say id name Babbler\n  say uciok\non isready\n  say readyok\non go\n"
     "  say info depth x score cp banana pv zz99\n  say bestmove q9z0\n",
     "any"},
};

class BadEngineTest : public EngineGameTest, public ::testing::WithParamInterface<BadEngine> {};

TEST_P(BadEngineTest, ControllerEndsClean) {
    REQUIRE_FILE("/usr/bin/python3");
    const BadEngine& b = GetParam();
    const auto script = home_->dir() / (std::string(b.name) + ".script");
    std::ofstream(script) << b.script;
    profile(b.name, "\"/usr/bin/python3\" \"" + kFake + "\" \"" + script.string() + "\"", 16);
    EngineHost& h = host(b.name, 3);
    ASSERT_TRUE(h.hasEngine()) << h.lastError();
    GameController& c = controller(h);
    c.setSearchBound(std::chrono::milliseconds(3000));
    c.newGame();
    frame_.messages.clear();
    ASSERT_EQ(c.userMove("e4"), 0);
    // The search either ends (the engine died, or its move was refused) or is
    // given up at the bound; either way the controller comes back to rest.
    ASSERT_TRUE(pumpUntil([&] { return c.hasState(STATE_COMPUTING); }, 10000) ||
                !c.hasState(STATE_COMPUTING));
    ASSERT_TRUE(pumpUntil([&] { return !c.hasState(STATE_COMPUTING | STATE_EXPECT_MOVE); }, 30000));
    pumpUntil([] { return false; }, 500);
    EXPECT_FALSE(c.hasState(STATE_COMPUTING | STATE_EXPECT_MOVE));
    EXPECT_LE(frame_.messages.size(), 1u);
    // The game is where the human left it, or one legal engine move further.
    std::int32_t count = 0;
    c.game()->Count(&count);
    EXPECT_LE(count, 2);
    h.release();
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(zombieChildren(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, BadEngineTest, ::testing::ValuesIn(kBadEngines),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- first run -------------------------------------------------------------------------

TEST_F(EngineGameTest, FirstRunFallsBackToTheFirstInstalledEngine) {
    REQUIRE_FILE("/usr/games/stockfish");
    std::filesystem::copy_file(std::filesystem::path(ZW_SOURCE_DIR) / "data/relayon.ini",
                               profiles_ / "relayon.ini");
    ProfileFile ini(profiles_ / "relayon.ini");
    ini.load();
    ini.setString("Missing", "EnginePath", "/nonexistent/engine");
    ASSERT_EQ(ini.save(), S_OK);
    hosts_.push_back(std::make_unique<EngineHost>(apartment_));
    EngineSetup setup;
    setup.profileDir = profiles_;
    SettingsRoot settings(currentUser(), "Velmora", "Zugwerk 6.0");
    const EngineChoice remembered = rememberedChoice(settings);
    EXPECT_EQ(remembered.classText, kDefaultEngineClass);
    ASSERT_EQ(hosts_.back()->load(remembered, setup), S_OK) << hosts_.back()->lastError();
    EXPECT_EQ(hosts_.back()->choice().subKey, "Stockfish");
    // A program identifier is as good as the braced class.
    hosts_.back()->release();
    ASSERT_EQ(hosts_.back()->load(EngineChoice{"Relayon.ChessIf6", "Stockfish"}, setup), S_OK);
}

}  // namespace
}  // namespace zw::test
