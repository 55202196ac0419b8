// The book questions before an Auto232 match in a real frame: the game window's
// books answer the devices' command, No stops the start, Yes goes on to the
// match settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <filesystem>

#include "auto232_dialog.h"
#include "devices_extension.h"
#include "game_window.h"
#include "main_frame.h"
#include "zw/books/book_menu.h"
#include "zw/books/book_session.h"
#include "zw/component.h"
#include "zw/registry.h"
#include "zw/session/controller_session.h"
#include "zw/settings/config.h"

namespace zw::books {
namespace {

namespace fs = std::filesystem;

class MatchQuestionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A private home per process, as in the book fixture, but rebuilt on each SetUp.
        home_ = fs::path(ZW_TEST_BIN_DIR) / ("match-questions-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZW_REGISTRY_DIR"}) {
            fs::create_directories(home_ / var);
            ::setenv(var, (home_ / var).c_str(), 1);
        }
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setRegistryDir(home_ / "ZW_REGISTRY_DIR");
        static int argc = 1;
        static char arg0[] = "match_questions_tests";
        static char* argv[] = {arg0, nullptr};
        // The static local is constructed only on the first SetUp, so later tests reuse the same
        // application object.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        ASSERT_EQ(registerServer(fs::path(ZW_STAGE_DIR) / "libfolianto.so"), S_OK);
        session::ProgramEngine::Folders folders;
        folders.profileDir = home_;
        folders.userData = home_;
        folders.logs = home_;
        // The engine must outlive every controller session, since the session factory below binds
        // to *engine_.
        engine_ = std::make_unique<session::ProgramEngine>(nullptr, nullptr, folders);
        directories_ = std::make_unique<CDefaultDirectories>("Velmora", "Zugwerk 6.0");
        config_ = CConfig::standard();
        // The book menu and devices are installed before the frame is built, so the game window
        // gets the Auto232 command and the book manager.
        installBookMenu();
        devices::installDevices();
        frame::FrameContext ctx{SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"),
                                directories_.get(),
                                &config_,
                                nullptr,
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
    // The frame, and with it the session that refers to the engine, is destroyed before the
    // engine.
    void TearDown() override {
        frame_.reset();
        engine_.reset();
    }
    // Null until the controller's book link is a BookSession, so tests must wait for it first.
    BookSession* books() { return dynamic_cast<BookSession*>(&session_->controller().book()); }
    // The match question is found by its object name; null means no question is open.
    QMessageBox* question() {
        return frame_->findChild<QMessageBox*>(QStringLiteral("MatchQuestion"));
    }
    devices::Auto232Dialog* matchDialog() { return frame_->findChild<devices::Auto232Dialog*>(); }
    // Runs the Auto232 command exactly as its menu entry would.
    void command() { frame_->findChild<QAction*>(QStringLiteral("Auto232Action"))->trigger(); }

    fs::path home_;
    std::unique_ptr<session::ProgramEngine> engine_;
    std::unique_ptr<CDefaultDirectories> directories_;
    CConfig config_;
    session::ControllerSession* session_ = nullptr;
    std::unique_ptr<frame::MainFrame> frame_;
};

TEST_F(MatchQuestionsTest, NoStopsTheStartAndYesGoesOnToTheSettings) {
    // The book manager is attached after the window opens, so the test polls for it for up to five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return books() != nullptr; }, 5000));
    // No use flags at all, which must raise the "No books are selected" question.
    books()->setUseFlags(0);
    for (const bool yes : {false, true}) {
        command();
        QMessageBox* q = question();
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(q->text().startsWith("No books are selected")) << q->text().toStdString();
        // The question comes before the match dialog, which must not exist yet.
        EXPECT_EQ(matchDialog(), nullptr);  // asked before the settings
        q->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        // Gives the event loop time to act on the click.
        QTest::qWait(50);
        EXPECT_EQ(matchDialog() != nullptr, yes);
    }
    // Removes the match dialog opened by Yes, so the next matchDialog() lookup finds only a new
    // one.
    delete matchDialog();

    // Settings fit for a match: no question.
    SelectionSettings good;
    good.variation = 15;
    good.learningStrength = 100;
    good.distribution = 1;
    books()->setUseFlags(kUseGuiBooks);
    ASSERT_EQ(books()->setSelection(good), S_OK);
    // Lets the new settings reach the controller before the command reads them.
    QTest::qWait(50);
    command();
    // With GUI books in use and fit settings, the command goes straight to the match dialog.
    EXPECT_EQ(question(), nullptr);
    EXPECT_NE(matchDialog(), nullptr);
}

}  // namespace
}  // namespace zw::books
