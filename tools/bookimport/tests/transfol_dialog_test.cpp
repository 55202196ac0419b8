// The dialog under the offscreen platform: a small import, the failure messages
// and the stop question while an import runs.
#include "transfol_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "import_test_support.h"
#include "zw/partitur/partitur.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {
namespace {

using namespace testing;

// One QApplication serves the whole process. The platform is set before its construction so no
// display is needed. argc and argv are static because Qt keeps referring to them.
QApplication& app() {
    static int argc = 1;
    static char name[] = "transfol_dialog_test";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication a(argc, argv);
    return a;
}

struct DialogFixture {
    explicit DialogFixture(const std::string& name) : dir(scratchDir(name)) {
        // Messages and questions are recorded instead of shown. Every question is answered yes.
        dlg.showMessage = [this](const QString& t) { messages << t; };
        dlg.askYesNo = [this](const QString& q) {
            questions << q;
            return true;
        };
        dlg.show();
    }
    template <class T>
    T* child(const char* name) {
        auto* w = dlg.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(const char* name) { return child<QLabel>(name)->text(); }

    // Members are built in declaration order, so the application exists before the dialog. The
    // dialog is declared after the book manager and game it gets pointers to, so it is destroyed
    // before them.
    QApplication& application = app();  // before any widget
    fs::path dir;
    ComPtr<folianto::CZWFolianto> books = newBookManager();
    ComPtr<CPartitur> game = CPartitur::create();
    CTransfolDlg dlg{books.get(), game.get()};
    QStringList messages, questions;
};

TEST(TransfolDialogTest, ImportsIntoANewBookAndShowsProgress) {
    DialogFixture f("import");
    writeFile(f.dir / "a.pgn", "1. e4 e5 2. Nf3 Nc6 *\n\n1. d4 d5 *\n");
    const auto book = f.dir / "new.bk";
    ASSERT_TRUE(f.dlg.createNewBook(QString::fromStdString(book.string()), "From the dialog", false,
                                    false, false));
    EXPECT_EQ(f.child<QLineEdit>("bookFile")->text().toStdString(), book.string());
    EXPECT_EQ(bookInfo(book, "Description"), "From the dialog");

    f.dlg.addSources({QString::fromStdString((f.dir / "a.pgn").string())});
    f.child<QSpinBox>("moves")->setValue(1);
    f.child<QRadioButton>("playBlack")->setChecked(true);
    // The import runs inside the click, so everything checked below is already finished.
    f.child<QPushButton>("start")->click();

    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
    EXPECT_FALSE(f.dlg.importRunning());
    EXPECT_TRUE(f.child<QPushButton>("start")->isEnabled());
    EXPECT_EQ(f.label("progressSource"), "");
    EXPECT_EQ(f.label("progressGames"), "2");
    // A limit of one move keeps two plies per game: e4 e5 and d4 d5, four moves in all.
    EXPECT_EQ(f.label("progressMoves"), "4");
    const auto start = bookMovesAfter(book, "");
    const auto words = sanOf(start);
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()),
              (std::set<std::string>{"e4", "d4"}));
    // Play Black stores White's moves gray.
    EXPECT_NE(start.find("gray=1"), std::string::npos) << start;  // White's moves, Play Black
    EXPECT_EQ(sanOf(bookMovesAfter(book, "e4")), std::vector<std::string>{"e5"});
    EXPECT_EQ(bookMovesAfter(book, "e4 e5"), "");
}

// The order of messages shows that sources are checked before the book is opened, and that
// creating a book in a missing directory fails.
TEST(TransfolDialogTest, FailuresAreShownAsMessages) {
    DialogFixture f("fail");
    f.child<QLineEdit>("bookFile")->setText(QString::fromStdString((f.dir / "none.bk").string()));
    f.child<QPushButton>("start")->click();
    f.dlg.addSources({"x.pgn"});
    f.child<QPushButton>("start")->click();
    EXPECT_FALSE(f.dlg.createNewBook("/nonexistent/dir/b.bk", "", false, false, false));
    EXPECT_EQ(f.messages,
              (QStringList{text::kNoSources, text::kBookOpenFailed, text::kCreateFailed}));
}

TEST(TransfolDialogTest, CloseWhileRunningAsksAndStops) {
    DialogFixture f("stop");
    std::string pgn;
    // Two hundred games keep the import running long enough for the close click to arrive in
    // between.
    for (int i = 0; i < 200; ++i) pgn += "1. e4 e5 2. Nf3 Nc6 *\n\n";
    writeFile(f.dir / "many.pgn", pgn);
    const auto book = f.dir / "b.bk";
    ASSERT_TRUE(
        f.dlg.createNewBook(QString::fromStdString(book.string()), "", false, false, false));
    f.dlg.addSources({QString::fromStdString((f.dir / "many.pgn").string())});
    // The click reaches the dialog from the event loop while the import runs.
    QTimer::singleShot(0, f.child<QPushButton>("close"), &QPushButton::click);
    f.child<QPushButton>("start")->click();

    // Exactly one question is asked, and the recorded yes stops the import.
    EXPECT_EQ(f.questions, QStringList{text::kStopQuestion});
    EXPECT_FALSE(f.dlg.importRunning());
    EXPECT_LT(f.label("progressGames").toInt(), 200);
    EXPECT_FALSE(f.dlg.isVisible());  // it closes once the import has stopped
    // Every game is the same line, so whatever was read before the stop leaves four moves in the
    // book.
    EXPECT_EQ(bookInfo(book, "NumberOfMoves"), "4");
}

}  // namespace
}  // namespace zw::transfol
