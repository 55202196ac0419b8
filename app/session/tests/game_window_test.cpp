// A game window as the program builds it: the real controller, the board and
// the moves list, against Stockfish through the adapter component, driven with
// the mouse as a player would.
#include "game_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QSplitter>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "session_test_home.h"
#include "zw/board/board_view.h"
#include "zw/component.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/engine/level_ms.h"
#include "zw/pieces/piece_set.h"
#include "zw/profile_file.h"
#include "zw/registry.h"
#include "zw/session/board_adapter.h"
#include "zw/session/controller_session.h"
#include "zw/session/program_views.h"
#include "zw/views/engine_output_view.h"
#include "zw/views/moves_view.h"

namespace zw::session {
namespace {

namespace fs = std::filesystem;

// Maps a square name to the index used by board[] and squareCentre: rank digit times 8 plus file
// letter. So "a1" is 0, "e2" is 1*8+4 = 12 and "e4" is 3*8+4 = 28. Only the first two characters
// are read, and nothing checks that they form a real square.
int square(const char* name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

// Each test gets its own home directory named after the test, a relayon profile that points engine
// "sf" at Stockfish, a program engine set to depth 4, and a shown game window. The raw view and
// adapter pointers are filled in by the view factory while the window is built, and they are only
// usable while window_ lives.
class GameWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        // A skip here leaves the rest of SetUp unrun, so TearDown then resets only members that
        // are still null.
        if (!fs::exists("/usr/games/stockfish"))
            GTEST_SKIP() << "/usr/games/stockfish is not installed";
        const fs::path relayon = fs::path(ZW_STAGE_DIR) / "librelayon.so";
        ASSERT_EQ(registerServer(relayon), S_OK);
        home_ = testHome() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(home_);
        // The profile must be in the folder that profileDir names below, so that loadEngine with
        // the name "sf" finds its section.
        fs::create_directories(home_ / "engines");
        ProfileFile ini(home_ / "engines" / "relayon.ini");
        ini.setString("sf", "EnginePath", "/usr/games/stockfish");
        ini.setString("sf", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);

        ProgramEngine::Folders folders;
        folders.profileDir = home_ / "engines";
        folders.userData = home_;
        folders.logs = home_;
        program_ = std::make_unique<ProgramEngine>(nullptr, nullptr, folders);
        // A depth-4 search keeps each engine answer short, well inside the 30 s waits used by the
        // tests.
        LEVEL depth{};
        depth.mode = LEVEL_DEPTH;
        depth.depth1 = 4;
        program_->setLevel(depth, "depth 4");

        // The factory is static and is set before the GameWindow is created, so the window can
        // build its views with it. TearDown clears it so that no later window calls back into this
        // fixture.
        frame::GameWindow::viewFactory = [this](frame::GameWindow& w) -> QWidget* {
            auto* s = dynamic_cast<ControllerSession*>(&w.session());
            auto* split = new QSplitter(&w);
            board_ = new board::CBoardView(split);
            board_->setPieceSet(pieces::makeFigurineSet());
            board::BoardOptions o;
            o.animationSpeed = 100;
            board_->setOptions(o);
            // No widget owns the adapter. The lambda below deletes it when the board is destroyed,
            // and calls forgetView on it first.
            auto* adapter = new BoardAdapter(s->controller(), board_);
            adapter_ = adapter;
            QObject::connect(board_, &QObject::destroyed, [adapter] {
                adapter->forgetView();
                delete adapter;
            });
            QWidget* side = makeSideViews(*s, split);
            // Both views are looked up by object name; a pointer stays null if makeSideViews built
            // no such view.
            moves_ = side->findChild<CMovesView*>(QStringLiteral("CMovesView"));
            output_ = side->findChild<CEngineOutputView*>(QStringLiteral("CEngineOutputView"));
            return split;
        };
        // The raw pointer is taken before ownership moves into the window; it dangles once window_
        // is reset.
        auto session = std::make_unique<ControllerSession>(*program_);
        session_ = session.get();
        window_ = std::make_unique<frame::GameWindow>(std::move(session));
        window_->resize(900, 520);
        window_->show();
        ASSERT_EQ(session_->loadEngine(CLSID_CChessRelayon6.toString(), "sf"), S_OK);
    }
    void TearDown() override {
        // The window, which owns the session and the views, goes before the factory is cleared and
        // before the program engine that the session was built on.
        window_.reset();
        frame::GameWindow::viewFactory = {};
        program_.reset();
    }

    bool waitFor(const std::function<bool()>& done, int ms = 30000) {
        return QTest::qWaitFor(done, ms);
    }
    // Plies of the main line up to the cursor (the index counts from 0, -1 at the start).
    std::int32_t plies() const {
        std::int32_t ix = 0;
        session_->controller().game()->get_CurrentMoveIndex(&ix);
        // The index is -1 at the start, giving 0 plies; after e4 and the engine's reply it is 1,
        // giving 2.
        return ix + 1;
    }
    std::string fen() const {
        std::string f;
        session_->controller().game()->get_Position(&f);
        return f;
    }
    // The mouse presses on the start square, moves through the midpoint onto the target and is
    // released there, so the board gets a drag rather than two clicks.
    void drag(const char* from, const char* to) {
        const QPoint a = board_->squareCentre(square(from)), b = board_->squareCentre(square(to));
        QTest::mousePress(board_, Qt::LeftButton, {}, a);
        QTest::mouseMove(board_, (a + b) / 2);
        QTest::mouseMove(board_, b);
        QTest::mouseRelease(board_, Qt::LeftButton, {}, b);
    }

    fs::path home_;
    std::unique_ptr<ProgramEngine> program_;
    ControllerSession* session_ = nullptr;
    std::unique_ptr<frame::GameWindow> window_;
    board::CBoardView* board_ = nullptr;
    BoardAdapter* adapter_ = nullptr;
    CMovesView* moves_ = nullptr;
    CEngineOutputView* output_ = nullptr;
};

TEST_F(GameWindowTest, ADragIsPlayedTheEngineAnswersAndEveryViewShowsTheGame) {
    // rfind starting at position 0 works as a prefix test: the result is 0 only when the name
    // begins with "Stockfish".
    EXPECT_EQ(session_->engineName().rfind("Stockfish", 0), 0u) << session_->engineName();
    drag("e2", "e4");
    ASSERT_TRUE(waitFor([&] {
        // The wait also requires that the engine is no longer computing, so the checks below do
        // not run while a search is still going.
        return plies() >= 2 && !session_->controller().hasState(STATE_COMPUTING);
    })) << "the engine did not answer; plies "
        << plies();
    // The board shows the game's position, the last move being the engine's.
    const CHSBRD shown = adapter_->position();
    EXPECT_NE(shown.board[square("e4")], 0) << "no piece on e4";
    EXPECT_EQ(shown.board[square("e2")], 0) << "the pawn is still on e2";
    ASSERT_TRUE(adapter_->lastMove().has_value());
    EXPECT_EQ(moves_->toPlainText().contains(QStringLiteral("e4")), true)
        << moves_->toPlainText().toStdString();
    // The engine's own texts ("info string ...") and its lines reach the output view.
    ASSERT_NE(output_, nullptr);
    EXPECT_TRUE(output_->text().contains(QStringLiteral("NNUE"))) << output_->text().toStdString();
    // A drag of the wrong colour is refused and changes nothing.
    const std::string before = fen();
    drag("e7", "e5");
    // The short wait lets any queued handling of the drop run before the position is compared.
    QTest::qWait(50);
    EXPECT_EQ(fen(), before);
}

// A Chess960 position set up in the window: the king dropped on its own rook
// castles, and the engine answers in Chess960.
TEST_F(GameWindowTest, AChess960PositionCastlesOnTheBoardAndTheEngineAnswers) {
    GameController& c = session_->controller();
    // In this FEN the castling field names the rook files, H and A. The king is on b1, so dropping
    // it on its own rook at a1 is queenside castling.
    ASSERT_TRUE(c.loadPosition("rk5r/ppp5/8/8/8/8/PPP5/RK5R w HAha - 0 1"));
    EXPECT_NE(adapter_->position().board[square("b1")], 0) << "the board shows another position";
    drag("b1", "a1");
    ASSERT_TRUE(waitFor([&] { return plies() >= 2 && !c.hasState(STATE_COMPUTING); }))
        << "no castling or no answer; plies " << plies() << " " << fen();
    std::string first;
    c.game()->get_PGN(&first);
    EXPECT_NE(first.find("1. O-O-O"), std::string::npos) << first;
    const CHSBRD shown = adapter_->position();
    // The low three bits of a square are its piece type; this test expects 6 for the king and 4
    // for the rook.
    EXPECT_EQ(shown.board[square("c1")] & 7, 6) << "the king is not on c1: " << fen();
    EXPECT_EQ(shown.board[square("d1")] & 7, 4) << "the rook is not on d1: " << fen();
}

TEST_F(GameWindowTest, PastedMovesReachTheViewsAndTheEngineAnswersOnce) {
    // After the three pasted moves, exactly one engine reply is expected, so the ply count settles
    // at 4 and not higher.
    for (const char* m : {"e4", "e5", "Nf3"}) ASSERT_EQ(session_->playMove(m), S_OK) << m;
    ASSERT_TRUE(
        waitFor([&] { return plies() >= 4 && !session_->controller().hasState(STATE_COMPUTING); }));
    EXPECT_EQ(plies(), 4);
    EXPECT_TRUE(moves_->toPlainText().contains(QStringLiteral("Nf3")));
    // Take-back through the window's commands: the engine's reply goes.
    EXPECT_EQ(session_->execute(32771), S_OK);
    // Only the engine's reply is taken back, so the 4 plies become 3.
    EXPECT_EQ(plies(), 3);
}

TEST_F(GameWindowTest, ClosingTheWindowWhileTheEngineThinksEndsClean) {
    LEVEL slow{};
    slow.mode = LEVEL_TIME_PER_MOVE;
    slow.time1 = 30;
    program_->setLevel(slow, "30 s");
    // The level is set on both the program engine and the controller, so the 30 s search is surely
    // still running when the window closes.
    session_->controller().setLevel(slow);
    drag("d2", "d4");
    ASSERT_TRUE(waitFor([&] { return session_->controller().hasState(STATE_COMPUTING); }));
    // The views go before the controller: nothing may reach a deleted view.
    window_.reset();
    // The wait gives late engine output a chance to arrive after the views are gone; the test
    // passes if nothing crashes.
    QTest::qWait(100);
    SUCCEED();
}

}  // namespace
}  // namespace zw::session
