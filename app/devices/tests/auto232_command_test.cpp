// The Auto232 command in a real frame: the books are checked before the
// settings dialog, and No ends the command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <filesystem>

#include "auto232_dialog.h"
#include "devices_extension.h"
#include "main_frame.h"
#include "zw/registry.h"
#include "zw/session/controller_session.h"
#include "zw/settings/config.h"
#include "zw/shell/sound_service.h"

namespace zw::devices {
namespace {

namespace fs = std::filesystem;

// Builds a whole main frame in a private home under the test binary's folder, with every config,
// data, cache, runtime and registry directory pointed inside it, so the test never touches a
// user's settings.
class Auto232Command : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. The folder is wiped first so that no settings
        // from an earlier run carry over.
        home_ = fs::path(ZW_TEST_BIN_DIR) / ("auto232-command-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_RUNTIME_DIR", "ZW_REGISTRY_DIR"}) {
            fs::create_directories(home_ / var);
            ::setenv(var, (home_ / var).c_str(), 1);
        }
        // Qt expects the runtime directory to be private to its owner, so its mode is replaced
        // with owner-only permissions.
        fs::permissions(home_ / "XDG_RUNTIME_DIR", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setRegistryDir(home_ / "ZW_REGISTRY_DIR");
        // One QApplication is created per process and never deleted. argc and argv are static
        // because it keeps references to them.
        static int argc = 1;
        static char arg0[] = "auto232_command_tests";
        static char* argv[] = {arg0, nullptr};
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
        installDevices();
        frame::FrameContext ctx{root(),
                                directories_.get(),
                                &config_,
                                sounds_.get(),
                                [this](const frame::FrameContext&) {
                                    return std::unique_ptr<shell::GameSession>(
                                        std::make_unique<session::ControllerSession>(*engine_));
                                },
                                {},
                                {},
                                home_};
        frame_ = std::make_unique<frame::MainFrame>(std::move(ctx));
        frame::MainFrame::clearExtensions();
        frame_->openGameWindow();
        frame_->show();
    }
    // The frame goes first, since the sessions it holds were built on the engine.
    void TearDown() override {
        frame_.reset();
        engine_.reset();
    }
    static SettingsRoot root() { return SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"); }

    // Runs the command; the question it asks, if any.
    QMessageBox* command() {
        frame_->findChild<QAction*>(QStringLiteral("Auto232Action"))->trigger();
        // A short wait lets queued events run so that any question box is shown before the search.
        QTest::qWait(20);
        // Only a visible box counts; a hidden box with the same name is skipped.
        for (auto* box : frame_->findChildren<QMessageBox*>(QStringLiteral("Auto232BookQuestion")))
            if (box->isVisible()) return box;
        return nullptr;
    }
    int openDialogs() const {
        int n = 0;
        // Counts visible dialogs only, since a rejected dialog can stay a child of the frame.
        for (auto* d : frame_->findChildren<Auto232Dialog*>()) n += d->isVisible();
        return n;
    }
    void closeDialogs() {
        for (auto* d : frame_->findChildren<Auto232Dialog*>()) d->reject();
        QTest::qWait(20);
    }

    fs::path home_;
    std::unique_ptr<session::ProgramEngine> engine_;
    std::unique_ptr<CDefaultDirectories> directories_;
    CConfig config_;
    std::unique_ptr<shell::SoundQueue> queue_;
    std::unique_ptr<shell::SoundService> sounds_;
    std::unique_ptr<frame::MainFrame> frame_;
};

TEST_F(Auto232Command, TheBooksAreCheckedBeforeTheSettings) {
    // No books at all: asked, and No ends the command.
    ASSERT_EQ(root().writeString("Settings", "UseBook", "0"), S_OK);
    QMessageBox* ask = command();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->text().toStdString(),
              "No books are selected, are you sure you want to continue this match ?");
    // After No the settings dialog must not open.
    QTest::mouseClick(ask->button(QMessageBox::No), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(openDialogs(), 0);
    // Yes goes on to the settings.
    ask = command();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->button(QMessageBox::Yes), Qt::LeftButton);
    // The dialog can open after a delay, so this polls for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialogs() == 1; }, 2000));
    closeDialogs();
    // Books chosen for a match: no question.
    for (auto [key, value] : {std::pair{"UseBook", "1"},
                              {"BkVariation", "15"},
                              {"BKLearningStrength", "100"},
                              {"BkDistribution", "1"}})
        ASSERT_EQ(root().writeString("Settings", key, value), S_OK);
    // With books set for a match the command asks nothing and goes straight to the dialog.
    EXPECT_EQ(command(), nullptr);
    EXPECT_EQ(openDialogs(), 1);
    closeDialogs();
}

}  // namespace
}  // namespace zw::devices
