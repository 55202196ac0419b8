// The game's clocks with the real engine host and Stockfish: count-down clocks
// with an increment, and a flag that falls ends the game with its result and
// message.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <cctype>
#include <filesystem>
#include <vector>

#include "session_test_home.h"
#include "zw/board/move_input.h"
#include "zw/component.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/engine/level_ms.h"
#include "zw/levelsui/clock_views.h"
#include "zw/profile_file.h"
#include "zw/registry.h"
#include "zw/session/board_adapter.h"
#include "zw/session/clock_pane.h"
#include "zw/session/controller_session.h"
#include "zw/settings/settings_root.h"

namespace zw::session {
namespace {

namespace fs = std::filesystem;

TEST(FallenFlag, OnlyACountDownClockAtZeroInARunningGameLoses) {
    struct Case {
        ClockReading clocks;
        int toMove;
        bool running;
        std::optional<int> loser;
    };
    const Case cases[] = {
        {{5000, 5000, true}, 0, true, std::nullopt},
        {{0, 5000, true}, 0, true, 0},
        {{5000, 0, true}, 1, true, 1},
        // A late move without an increment leaves the mover's clock at zero.
        {{0, 5000, true}, 1, true, 0},
        {{-20, 5000, true}, 0, true, 0},
        {{0, 0, true}, 1, true, 1},
        {{0, 5000, true}, 0, false, std::nullopt},
        // Clocks that count the time used start at zero.
        {{0, 0, false}, 0, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fallenFlag(c.clocks, c.toMove, c.running), c.loser)
            << c.clocks.whiteMs << "/" << c.clocks.blackMs << " to move " << c.toMove;
}

LEVEL incrementLevel(std::int64_t baseMs, std::int64_t incMs) {
    LEVEL l{};
    l.mode = LEVEL_INCREMENT;
    setLevelTime1Ms(l, baseMs);
    setLevelTime2Ms(l, incMs);
    return l;
}

class ClockGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        if (!fs::exists("/usr/games/stockfish"))
            GTEST_SKIP() << "/usr/games/stockfish is not installed";
        ASSERT_EQ(registerServer(fs::path(ZW_STAGE_DIR) / "librelayon.so"), S_OK);
        home_ = testHome() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(home_);
        fs::create_directories(home_ / "engines");
        ProfileFile ini(home_ / "engines" / "relayon.ini");
        ini.setString("sf", "EnginePath", "/usr/games/stockfish");
        ini.setString("sf", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);
    }
    void TearDown() override {
        session_.reset();
        program_.reset();
    }

    void start(const LEVEL& level) {
        ProgramEngine::Folders folders;
        folders.profileDir = home_ / "engines";
        folders.userData = home_;
        folders.logs = home_;
        program_ = std::make_unique<ProgramEngine>(nullptr, nullptr, folders);
        program_->setLevel(level, "test level");
        session_ = std::make_unique<ControllerSession>(*program_);
        session_->onMessage = [this](const ChessMessage& m) { messages_.push_back(m.text); };
        QObject::connect(&controller(), &GameController::gameEnded,
                         [this](int r) { results_.push_back(r); });
        ASSERT_EQ(session_->loadEngine(CLSID_CChessRelayon6.toString(), "sf"), S_OK);
    }
    GameController& controller() { return session_->controller(); }
    ClockReading clocks() {
        const auto c = session_->clocks().read();
        EXPECT_TRUE(c.has_value());
        return c.value_or(ClockReading{});
    }
    bool humanToMove(int side) {
        return QTest::qWaitFor(
            [&] {
                return controller().sideToMove() == side && !controller().hasState(STATE_COMPUTING);
            },
            30000);
    }
    // A legal move of the side to move, as the board would give it.
    std::string someMove() {
        BoardAdapter adapter(controller(), nullptr);
        const CHSBRD b = adapter.position();
        const std::vector<EVAR> moves = adapter.validMoves();
        for (int target = 0; target < 64; ++target)
            for (const std::string& text : board::smartMoveCandidates(b, moves, target))
                if (!std::isupper(static_cast<unsigned char>(text.back()))) return text;
        return {};
    }
    std::int16_t result() {
        std::int16_t r = -1;
        controller().game()->get_Result(&r);
        return r;
    }

    fs::path home_;
    std::unique_ptr<ProgramEngine> program_;
    std::unique_ptr<ControllerSession> session_;
    std::vector<std::string> messages_;
    std::vector<int> results_;
};

TEST_F(ClockGameTest, TwoSecondsPlusATenthRunDownWhileThinkingAndGainTheIncrementPerMove) {
    start(incrementLevel(2000, 100));
    ASSERT_NO_FATAL_FAILURE(controller().setPlayMode(MODE_PLAYER, MODE_COMPUTER));
    const ClockReading first = clocks();
    EXPECT_EQ(first, (ClockReading{2000, 2000, true}));

    int exactIncrements = 0;
    for (int move = 1; move <= 3; ++move) {
        ASSERT_TRUE(humanToMove(0)) << "the engine did not answer move " << move;
        // White thinks: only White's clock runs, and only once the game has begun.
        const ClockReading thinking = clocks();
        QTest::qWait(600);
        const ClockReading thought = clocks();
        if (move == 1) {
            EXPECT_EQ(thought, thinking) << "the clocks ran before the first move";
        } else {
            EXPECT_LE(thought.whiteMs, thinking.whiteMs - 350) << "move " << move;
            EXPECT_GE(thought.whiteMs, thinking.whiteMs - 1000) << "move " << move;
        }
        EXPECT_EQ(thought.blackMs, thinking.blackMs) << "move " << move;

        // White moves: the increment is added to White's clock at once.
        const std::string text = someMove();
        ASSERT_FALSE(text.empty());
        QElapsedTimer quick;
        quick.start();
        const ClockReading before = clocks();
        ASSERT_EQ(session_->playMove(text), S_OK) << text;
        const ClockReading after = clocks();
        // The adapter counts time in steps of 200 ms: a move within one step
        // shows the increment alone.
        if (quick.elapsed() < 150) {
            EXPECT_EQ(after.whiteMs, before.whiteMs + 100) << "move " << move;
            ++exactIncrements;
        }
        EXPECT_LE(after.whiteMs, before.whiteMs + 100) << "move " << move;

        // Black's answer: its clock ran while Stockfish thought, then gained 0.1 s.
        QElapsedTimer reply;
        reply.start();
        ASSERT_TRUE(humanToMove(0));
        const ClockReading answered = clocks();
        EXPECT_LE(answered.blackMs, after.blackMs + 100) << "move " << move;
        EXPECT_GT(answered.blackMs, after.blackMs + 100 - reply.elapsed() - 250) << "move " << move;
    }
    EXPECT_GT(exactIncrements, 0) << "every move was slower than the adapter's step";
    EXPECT_EQ(result(), RESULT_NONE);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(ClockGameTest, AFlagFallEndsTheGameWithTheRightResultAndMessage) {
    struct Case {
        const char* name;
        const char* fen;  // empty: the start position
        int human;        // the side played from the board
        bool engineLate;  // the engine's clock, not the player's, runs out
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"White waits", "", 0, false, RESULT_BLACK, "The available time has passed, White loses."},
        {"Black waits", "", 1, false, RESULT_WHITE, "The available time has passed, Black loses."},
        // The winner on time has a bare king: nobody can win.
        {"bare king", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0, false, RESULT_DRAWN,
         "The available time has passed, White loses."},
        // The engine is given no time left for its move.
        {"engine late", "", 0, true, RESULT_WHITE, "The available time has passed, Black loses."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        results_.clear();
        session_.reset();
        program_.reset();
        start(incrementLevel(1000, 0));
        if (*c.fen) {
            ASSERT_EQ(session_->setFen(c.fen), S_OK);
        }
        if (c.engineLate) {
            CLOCKS none{};
            none.Command = c.human == 0 ? CLOCKS_BTIME_VALID : CLOCKS_WTIME_VALID;
            ASSERT_EQ(program_->host().putClocks(none), S_OK);
        }
        if (c.human == 0) {
            controller().setPlayMode(MODE_PLAYER, MODE_COMPUTER);
            ASSERT_EQ(session_->playMove(someMove()), S_OK);
        } else {
            controller().setPlayMode(MODE_COMPUTER, MODE_PLAYER);
            controller().startGame();
        }
        if (!c.engineLate) {
            ASSERT_TRUE(humanToMove(c.human)) << "the engine did not move";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !results_.empty(); }, 10000))
            << "no flag fell; clocks " << clocks().whiteMs << "/" << clocks().blackMs;
        EXPECT_EQ(results_, std::vector<int>{c.result});
        EXPECT_EQ(result(), c.result);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], c.message);
        // The game stays ended: no second result, the engine does not move on.
        const std::int32_t plies = session_->moveIndex();
        QTest::qWait(3 * ClockWatch::kPollMs);
        EXPECT_EQ(results_.size(), 1u);
        EXPECT_EQ(session_->moveIndex(), plies);
        EXPECT_FALSE(controller().hasState(STATE_COMPUTING));
    }
}

TEST_F(ClockGameTest, ThePaneShowsTheHostsClocksInTheDisplayTheUserChose) {
    start(incrementLevel(2 * 3600 * 1000, 0));
    const SettingsRoot settings(currentUser(), "Velmora", "Clock pane test");
    struct Stored {
        const char* text;
        bool analog;
        const char* description;
    };
    const Stored stored[] = {{"Analog", true, ""},
                             {"Digital", false, ""},
                             {"", false, ""},
                             {"/faces/wood.clk", false, "/faces/wood.clk"}};
    for (const Stored& c : stored) {
        ASSERT_TRUE(succeeded(settings.writeString("Clock", "Display", c.text)));
        const levels::ClockChoice choice = storedClockChoice(&settings);
        EXPECT_EQ(choice.analog, c.analog) << c.text;
        EXPECT_EQ(choice.description.string(), c.description) << c.text;
    }

    storeClockChoice(&settings, levels::ClockChoice{{}, true});
    std::unique_ptr<levels::ClockView> pane(makeClockPane(*session_, &settings, {}, nullptr));
    EXPECT_TRUE(pane->showsAnalog());
    auto* digital = pane->findChild<levels::DigitalClockView*>();
    ASSERT_NE(digital, nullptr);
    // Two hours as hours, counting down, straight from the host.
    EXPECT_EQ(digital->whiteSeconds(), 7200);
    EXPECT_EQ(digital->blackSeconds(), 7200);
    EXPECT_TRUE(digital->countsDown());
    // Stockfish thinks long at two hours: Black's clock runs meanwhile.
    ASSERT_EQ(session_->playMove(someMove()), S_OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return digital->blackSeconds() < 7200; }, 10000))
        << "the pane did not follow Black's clock";
    EXPECT_EQ(digital->whiteSeconds(), 7200);
    // A second window's game takes the host: this one's clocks are no longer read,
    // so its flag cannot fall on the other game's time.
    {
        ControllerSession other(*program_);
        EXPECT_FALSE(session_->clocks().read().has_value());
        EXPECT_EQ(session_->clockSeconds(0), -1);
        EXPECT_TRUE(other.clocks().read().has_value());
    }
    // Gone with its window: the watch no longer feeds it.
    pane.reset();
    QTest::qWait(2 * ClockWatch::kPollMs);
}

}  // namespace
}  // namespace zw::session
