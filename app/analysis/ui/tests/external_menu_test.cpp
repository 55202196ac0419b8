// The Analysis menu's external commands in a real frame: "Now" runs the stored
// entry and choice on the window's position, and a stored path that cannot run
// is refused before anything starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <filesystem>

#include "main_frame.h"
#include "zw/analysis/external_settings.h"
#include "zw/analysisui/install_analysis.h"
#include "zw/registry.h"
#include "zw/session/controller_session.h"
#include "zw/settings/config.h"
#include "zw/settings/default_directories.h"
#include "zw/shell/sound_service.h"

namespace zw::analysisui {
namespace {

namespace fs = std::filesystem;

class ExternalMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the folder name keeps runs of this binary from sharing folders, and
        // remove_all clears anything left over under the same name before the environment
        // variables are pointed inside it.
        home_ = fs::path(ZW_TEST_BIN_DIR) / ("external-menu-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_RUNTIME_DIR", "ZW_REGISTRY_DIR"}) {
            fs::create_directories(home_ / var);
            ::setenv(var, (home_ / var).c_str(), 1);
        }
        // The runtime folder is limited to its owner (0700), which is what Qt expects of
        // XDG_RUNTIME_DIR and what it warns about otherwise.
        fs::permissions(home_ / "XDG_RUNTIME_DIR", fs::perms::owner_all);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setRegistryDir(home_ / "ZW_REGISTRY_DIR");
        static int argc = 1;
        static char arg0[] = "analysis_menu_tests";
        static char* argv[] = {arg0, nullptr};
        // Only one QApplication may exist per process, so it is created on the first SetUp and
        // never deleted; argc and argv are static because the application keeps referring to them
        // for its whole life.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;

        session::ProgramEngine::Folders folders;
        folders.profileDir = home_;
        folders.userData = home_;
        folders.logs = home_;
        engine_ = std::make_unique<session::ProgramEngine>(nullptr, nullptr, folders);
        directories_ = std::make_unique<CDefaultDirectories>("Velmora", "Zugwerk 6.0");
        config_ = CConfig::standard();
        queue_ = std::make_unique<shell::SoundQueue>(nullptr);
        sounds_ = std::make_unique<shell::SoundService>(*queue_, *config_.find<CConfigGeneral>(),
                                                        home_ / "sounds", "Narra", 1);
        installAnalysis();
        frame::FrameContext ctx{root(),
                                directories_.get(),
                                &config_,
                                sounds_.get(),
                                [this](const frame::FrameContext&) {
                                    auto s = std::make_unique<session::ControllerSession>(*engine_);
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
    }
    // The frame goes first because the session it owns was built on *engine_; resetting the engine
    // first would leave that session referring to a destroyed engine.
    void TearDown() override {
        frame_.reset();
        engine_.reset();
    }
    // Built again on each call, so the entries a test writes land under the same user, company and
    // product that the frame reads, inside the registry folder that SetUp redirected.
    static SettingsRoot root() { return SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"); }
    // The text of the first message the frame shows, waiting for it.
    QString message() {
        // Polls for up to 30 seconds and returns an empty string if no visible box appears; when
        // several boxes are visible, the text of the last one found is kept.
        QString text;
        (void)QTest::qWaitFor(
            [&] {
                for (auto* box : frame_->findChildren<QMessageBox*>())
                    if (box->isVisible()) text = box->text();
                return !text.isEmpty();
            },
            30000);
        return text;
    }
    // ASSERT_NE and FAIL leave only this helper, not the test, so a missing menu or action is
    // reported but the caller still goes on to wait in message().
    void triggerNow() {
        QMenu* menu = frame_->menu(QStringLiteral("AnalysisMenu"));
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Analyze External &Now")) return a->trigger();
        FAIL() << "no Analyze External Now";
    }

    fs::path home_;
    std::unique_ptr<session::ProgramEngine> engine_;
    std::unique_ptr<CDefaultDirectories> directories_;
    CConfig config_;
    std::unique_ptr<shell::SoundQueue> queue_;
    std::unique_ptr<shell::SoundService> sounds_;
    session::ControllerSession* session_ = nullptr;
    std::unique_ptr<frame::MainFrame> frame_;
};

TEST_F(ExternalMenuTest, NowRunsTheStoredChoiceOnThePosition) {
    const std::string script =
        std::string(ZW_SOURCE_DIR) + "/app/analysis/core/tests/fake_external.py";
    ASSERT_EQ(
        analysis::writeExternalEntry(
            root(), 3, {"/usr/bin/python3", script + " %1 3 %2", script + " %1 4 %2 %3", true}),
        S_OK);
    // The 7 in this stored choice is what the test expects back in the output as "test.ana|7".
    ASSERT_EQ(analysis::writeExternalChoice(root(), {3, 2, 7, 1}), S_OK);
    triggerNow();
    const QString text = message();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Event \"Position\"]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("test.ana|7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("fake external: answered"))) << text.toStdString();
}

TEST_F(ExternalMenuTest, NowRefusesAStoredProgramThatCannotRun) {
    // If the stored text were handed to a shell, touch would create this file, so its absence
    // after the run shows that nothing was started.
    const fs::path marker = home_ / "ran";
    // A shell line stored as the path stays a path: nothing runs it.
    ASSERT_EQ(analysis::writeExternalEntry(root(), 1, {"touch " + marker.string()}), S_OK);
    triggerNow();
    const QString text = message();
    EXPECT_TRUE(text.contains(QStringLiteral("full path"))) << text.toStdString();
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace zw::analysisui
