// The program's Macros menu in a real frame: a macro typed into a new macro
// window plays through the current game window's controller against Stockfish.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <map>

#include "../src/macros_extension.h"
#include "game_window.h"
#include "main_frame.h"
#include "zw/automation/controller_automation.h"
#include "zw/component.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/macros/macro_window.h"
#include "zw/profile_file.h"
#include "zw/registry.h"
#include "zw/session/controller_session.h"
#include "zw/settings/config.h"
#include "zw/shell/sound_service.h"

namespace zw::session {
namespace {

namespace fs = std::filesystem;

// Builds a whole main frame in a private home with an offscreen Qt application and a depth-2
// program engine. It adds a Macros menu extension whose automation objects are made per
// controller, and a session factory that records the game window's session. The test then drives
// the menu as a user would.
class MacrosMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory is named after the process id, so separate test processes never share a
        // home.
        home_ = fs::path(ZW_TEST_BIN_DIR) / ("macros-menu-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        // Every name except "engines" also becomes an environment variable that points into the
        // home, so settings, data, cache and registry files land there. "engines" is only a
        // folder.
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "ZW_REGISTRY_DIR", "engines"}) {
            fs::create_directories(home_ / var);
            if (std::string(var) != "engines") ::setenv(var, (home_ / var).c_str(), 1);
        }
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setRegistryDir(home_ / "ZW_REGISTRY_DIR");
        // The QApplication is created once per process and never deleted. argc and argv are static
        // because Qt requires them to stay valid for the application's whole life.
        static int argc = 1;
        static char arg0[] = "macros_menu_tests";
        static char* argv[] = {arg0, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        // The skip comes after the application exists, since later tests in the same process reuse
        // it.
        if (!fs::exists("/usr/games/stockfish"))
            GTEST_SKIP() << "/usr/games/stockfish is not installed";
        ASSERT_EQ(registerServer(fs::path(ZW_STAGE_DIR) / "librelayon.so"), S_OK);
        ProfileFile ini(home_ / "engines" / "relayon.ini");
        ini.setString("sf", "EnginePath", "/usr/games/stockfish");
        ini.setString("sf", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);

        ProgramEngine::Folders folders;
        folders.profileDir = home_ / "engines";
        folders.userData = home_;
        folders.logs = home_;
        engine_ = std::make_unique<ProgramEngine>(nullptr, nullptr, folders);
        LEVEL depth{};
        depth.mode = LEVEL_DEPTH;
        // Depth 2 keeps the engine's answer to the macro's move fast.
        depth.depth1 = 2;
        engine_->setLevel(depth, "depth 2");

        directories_ = std::make_unique<CDefaultDirectories>("Velmora", "Zugwerk 6.0");
        config_ = CConfig::standard();
        queue_ = std::make_unique<shell::SoundQueue>(nullptr);
        sounds_ = std::make_unique<shell::SoundService>(*queue_, *config_.find<CConfigGeneral>(),
                                                        home_ / "sounds", "Narra", 1);
        // The extension is registered before the frame is built and cleared once it is, so only
        // this fixture's frame gets the Macros menu from it.
        frame::MainFrame::addExtension([this](frame::MainFrame& f) {
            addMacrosMenu(f, [this](GameController& c) {
                // One ControllerAutomation is made lazily per controller and kept in automation_.
                // Later calls for the same controller get the same object back as a raw pointer.
                auto& own = automation_[&c];
                if (!own) own = std::make_unique<ControllerAutomation>(c, engine_->host());
                return own.get();
            });
        });
        frame::FrameContext ctx{SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"),
                                directories_.get(),
                                &config_,
                                sounds_.get(),
                                [this](const frame::FrameContext&) {
                                    // The factory keeps a raw pointer to each session it makes;
                                    // session_ is the one created for the window that
                                    // openGameWindow opens.
                                    auto s = std::make_unique<ControllerSession>(*engine_);
                                    session_ = s.get();
                                    return std::unique_ptr<shell::GameSession>(std::move(s));
                                },
                                {},
                                {},
                                home_};
        frame_ = std::make_unique<frame::MainFrame>(std::move(ctx));
        frame::MainFrame::clearExtensions();
        frame_->openGameWindow();
        frame_->show();
        ASSERT_EQ(session_->loadEngine(CLSID_CChessRelayon6.toString(), "sf"), S_OK);
    }
    void TearDown() override {
        // The frame goes first, then the automation objects, and the engine last, because the
        // sessions and automations were built on it.
        frame_.reset();
        automation_.clear();
        engine_.reset();
    }
    QAction* menuAction(const QString& text) {
        QMenu* menu = frame_->menu(QStringLiteral("MacrosMenu"));
        if (!menu) return nullptr;
        // aboutToShow is emitted so that a menu which updates its actions on opening does so.
        // Matching is on the exact text, & mnemonic included, and the result is null when the menu
        // or the action is missing.
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    fs::path home_;
    std::unique_ptr<ProgramEngine> engine_;
    std::unique_ptr<CDefaultDirectories> directories_;
    CConfig config_;
    std::unique_ptr<shell::SoundQueue> queue_;
    std::unique_ptr<shell::SoundService> sounds_;
    std::map<GameController*, std::unique_ptr<ControllerAutomation>> automation_;
    ControllerSession* session_ = nullptr;
    std::unique_ptr<frame::MainFrame> frame_;
};

TEST_F(MacrosMenuTest, ANewMacroRunsAgainstTheCurrentGameAndTheEngineAnswers) {
    QMenu* menu = frame_->menu(QStringLiteral("MacrosMenu"));
    ASSERT_NE(menu, nullptr);
    // The menu sits before Tools, as the other document menus do.
    const auto bar = frame_->menuBar()->actions();
    EXPECT_LT(bar.indexOf(menu->menuAction()),
              bar.indexOf(frame_->menu(QStringLiteral("ToolsMenu"))->menuAction()));
    ASSERT_NE(menuAction(QStringLiteral("&New")), nullptr);
    menuAction(QStringLiteral("&New"))->trigger();
    auto* window = frame_->findChild<MacroWindow*>(QStringLiteral("MacroWindow"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 2000));
    // The macro sets the play modes and then plays e4. The assert makes the macro fail if DoMove
    // returns false.
    window->editor()->setPlainText(
        QStringLiteral("Engine.SetPlayMode(0, 1)\nassert(Engine.DoMove(\"e4\"))\n"));
    auto* area = frame_->findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    // The macro window is made the active subwindow before Run is looked up, checked for being
    // enabled, and triggered.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    QAction* run = menuAction(QStringLiteral("&Run"));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isEnabled());
    run->trigger();
    GameController& ctl = session_->controller();
    // Count gives the number of moves in the game. Two means that e4 was played and the engine
    // answered it.
    auto plies = [&] {
        std::int32_t n = 0;
        ctl.game()->Count(&n);
        return n;
    };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return plies() >= 2 && !ctl.hasState(STATE_COMPUTING); }, 60000))
        << "plies " << plies();
    // No error box may be open once the macro has run.
    EXPECT_EQ(window->errorBox(), nullptr);
}

}  // namespace
}  // namespace zw::session
