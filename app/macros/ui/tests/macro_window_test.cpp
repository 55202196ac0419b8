// The macro window offscreen: errors in a box that does not block, the text
// locked while the macro runs, closing stops it, files kept byte for byte.
#include "zw/macros/macro_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "../../../automation/tests/automation_fixture.h"

namespace zw::test {
namespace {

// One QApplication serves every test in the process; the platform variable must be set before it
// is built, and argc stays static because QApplication keeps a reference to it.
QApplication& widgetsApp() {
    static int argc = 1;
    static char name[] = "macro_ui_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

class MacroWindowTest : public AutomationTest {
  protected:
    void SetUp() override {
        // The application must exist before the fixture and the window's widgets are made.
        widgetsApp();
        AutomationTest::SetUp();
        makeController();
        window_ = std::make_unique<MacroWindow>([this] { return automation_.get(); });
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        AutomationTest::TearDown();
    }
    std::unique_ptr<MacroWindow> window_;
};

TEST_F(MacroWindowTest, ASyntaxErrorShowsOneBoxAndTheMacroRunsUntilStopped) {
    window_->editor()->setPlainText("x = = 1\n");
    // The syntax error is reported as run loads the text, yet the window counts as running, text
    // locked, until stop.
    window_->run();
    ASSERT_NE(window_->errorBox(), nullptr);
    EXPECT_FALSE(window_->errorBox()->isModal());
    EXPECT_EQ(window_->errorBox()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(window_->errorBox()->text().startsWith("1: "))
        << window_->errorBox()->text().toStdString();
    EXPECT_TRUE(window_->running());
    EXPECT_TRUE(window_->editor()->isReadOnly());
    window_->stop();
    EXPECT_FALSE(window_->running());
    EXPECT_FALSE(window_->editor()->isReadOnly());
}

TEST_F(MacroWindowTest, ClosingTheWindowStopsItsHandlers) {
    window_->editor()->setPlainText(
        "function Engine_DoMove(m) Engine.ShowMessage('saw ' .. m) end");
    window_->run();
    ASSERT_TRUE(automation_->doMove("e4"));
    EXPECT_EQ(frame_.messages.back().text, "saw e4");
    // close triggers closeEvent, which stops the host and disconnects it, so e5 produces no
    // message.
    window_->close();
    EXPECT_FALSE(window_->running());
    frame_.messages.clear();
    ASSERT_TRUE(automation_->doMove("e5"));
    EXPECT_TRUE(frame_.messages.empty());
}

TEST_F(MacroWindowTest, FilesKeepTheirText) {
    const QString file = QString::fromStdString((dir_ / "m.zwlua").string());
    const QString text = QString::fromUtf8("-- caf\xc3\xa9\n\tprint(1)\n\n");
    window_->editor()->setPlainText(text);
    ASSERT_TRUE(window_->saveAs(file));
    // A second window with no game reads the file back; matching text shows the UTF-8 letter, tab
    // and trailing empty line survived.
    MacroWindow other([] { return nullptr; });
    ASSERT_TRUE(other.openFile(file));
    EXPECT_EQ(other.editor()->toPlainText(), text);
    // Opening a missing file fails.
    EXPECT_FALSE(other.openFile(file + ".missing"));
}

}  // namespace
}  // namespace zw::test
