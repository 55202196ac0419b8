// The console window: channel colours and effects, the line bound, and the
// login dialog's warning.
#include "zw/ics/ui/console_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <filesystem>

#include "ui_fixture.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/ics/ui/login_dialog.h"
#include "zw/qt/qt_apartment.h"

namespace zw::ics {
namespace {

using testing::app;
using testing::home;

// Each case appends one line on a channel, and the first fragment of its block must carry the
// expected colour, bold and italic. Channel 42 has no entry, so its line must look like a standard
// one and show its tags literally, not as rich text.
TEST(ConsoleWindow, ChannelsKeepTheirColoursAndTheLinesAreBounded) {
    app();
    ConsoleWindow w(ConsoleProfile{}, home());
    struct Case {
        int channel;
        const char* text;
        QColor colour;
        bool bold, italic;
    } cases[] = {
        {CH_STANDARD, "plain", QColor(0, 0, 0), false, false},
        {CH_TELL, "a tell", QColor(255, 0, 0), true, false},
        {CH_SHOUT, "a shout", QColor(0x20, 0x90, 0), false, false},
        {CH_KIBITZ, "a kibitz", QColor(255, 0, 255), true, true},
        {42, "<b>not rich text</b>", QColor(0, 0, 0), false, false},  // unknown channel: standard
    };
    for (const auto& c : cases) w.appendText(c.channel, QString(c.text) + "\n");
    // The document is read only after flush, so every appended line is in it.
    w.flush();
    QTextBlock b = w.display()->document()->firstBlock();
    for (const auto& c : cases) {
        ASSERT_TRUE(b.isValid());
        EXPECT_EQ(b.text(), c.text);
        const QTextCharFormat f = b.begin().fragment().charFormat();
        EXPECT_EQ(f.foreground().color(), c.colour) << c.text;
        EXPECT_EQ(f.font().bold(), c.bold) << c.text;
        EXPECT_EQ(f.font().italic(), c.italic) << c.text;
        b = b.next();
    }
    // Appending kMaxLines + 500 more lines checks that older blocks are dropped, keeping the count
    // at kMaxLines or below.
    for (int i = 0; i < ConsoleWindow::kMaxLines + 500; ++i) w.appendText(CH_STANDARD, "line\n");
    w.flush();
    EXPECT_LE(w.display()->document()->blockCount(), ConsoleWindow::kMaxLines);
}

// The controller is destroyed while the console still links to it; the session then logs in and
// gets a board line, which must not reach the freed controller. Passing means nothing crashed.
TEST(ConsoleWindow, OutlivesItsGameWindow) {
    app();
    auto apartment = QtApartment::create();
    EngineHost host(apartment);
    auto controller = std::make_unique<GameController>(host, createGame());
    ConsoleWindow w(ConsoleProfile{}, home());
    w.linkGame(controller.get(), &host);
    controller.reset();  // the game window closes first
    w.session().connected();
    w.session().receive("login: ");
    w.session().receive("password: \nfics% \nfics% ");
    w.session().receive(
        "<12> rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 1 1 "
        "1 0 5 a b 0 5 0 39 39 300 300 1 none (0:00) none 0 0 0\n");
    SUCCEED();  // nothing reached the destroyed controller
}

TEST(LoginDialog, SaysTelnetIsNotEncryptedAndHidesThePassword) {
    app();
    // The name is filled and the password empty, so the loop checks that the empty box hides its
    // text.
    LoginDialog d("freechess.org", "zwtester", false);
    bool warned = false;
    for (auto* l : d.findChildren<QLabel*>())
        if (l->text().contains("not encrypted")) warned = true;
    EXPECT_TRUE(warned);
    for (auto* e : d.findChildren<QLineEdit*>())
        if (e->text().isEmpty()) {
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        }
    LoginDialog direct("peer", "me", true);
    int disabled = 0;
    for (auto* e : direct.findChildren<QLineEdit*>()) disabled += e->isEnabled() ? 0 : 1;
    EXPECT_EQ(disabled, 1);
}

}  // namespace
}  // namespace zw::ics
