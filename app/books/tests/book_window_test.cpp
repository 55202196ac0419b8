// The book window offscreen over a transfol book: the three grids, colour
// commands and a cell edit reaching the book.
#include "zw/books/book_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "books_fixture.h"
#include "zw/books/book_import_dialog.h"
#include "zw/books/book_open_dialog.h"
#include "zw/books/book_update_dialog.h"
#include "zw/settings/settings_root.h"

namespace zw::books::test {
namespace {

// Makes one offscreen QApplication for the whole process, on first use, since Qt allows only one.
// The platform variable must be set before the constructor reads it.
QApplication& app() {
    static QApplication* a = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // argc and argv are static because QApplication keeps references to them for its whole
        // lifetime.
        static int argc = 1;
        static char arg0[] = "book_window_tests";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return *a;
}

// The normal start's board in a Chess960 game shows none of the book's moves.
TEST_F(BooksTest, AChess960GameShowsNoNormalChessMoves) {
    app();
    // buildBook runs transfol over the fixture's three games, so the start position holds e4 and
    // d4.
    const fs::path book = buildBook("window960");
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->openBook(book), S_OK);
    // An empty game text counts as normal chess and shows e4; a Variant "Chess960" tag hides every
    // move of the normal start, even though the FEN is the same.
    for (const auto& [gameText, moves] :
         {std::pair<std::string, bool>{"", true}, {"[Variant \"Chess960\"]\n\n*", false}}) {
        // The position callback is asked on each refresh, so every loop pass gets its own window
        // and its own game text.
        BookWindow w(*s, [gameText] { return BookWindow::Position{kStartFen, gameText}; });
        w.refresh();
        EXPECT_EQ(w.rowOfMove("e4") >= 0, moves) << gameText;
    }
}

TEST_F(BooksTest, TheWindowShowsTheBooksMovesAndTakesEdits) {
    app();
    const fs::path book = buildBook("window");
    auto s = session();
    ASSERT_NE(s, nullptr);
    // A comment file is set before the book opens; the comment edit further down needs it.
    ASSERT_EQ(s->setCommentFile(dir_ / "BookComments.bcx"), S_OK);
    ASSERT_EQ(s->openBook(book), S_OK);
    BookWindow w(*s, [] { return BookWindow::Position{kStartFen, {}}; });
    w.show();
    // One opened book gives one row, whose second column holds the file path.
    ASSERT_EQ(w.booksGrid()->rowCount(), 1);
    EXPECT_TRUE(w.booksGrid()->item(0, 1)->text().endsWith("window.bk"));
    const int e4 = w.rowOfMove("e4");
    ASSERT_GE(e4, 0);
    ASSERT_GE(w.rowOfMove("d4"), 0);
    // e4 was played in two of the three games, so its total is 2.
    EXPECT_EQ(w.movesGrid()->item(e4, BookWindow::ColTotal)->text(), "2");

    // Orange keeps the old priority in the flag; "Restore move color" brings it back.
    ASSERT_EQ(w.setRowPriority(e4, 1), S_OK);
    int row = w.rowOfMove("e4");
    EXPECT_EQ(w.movesGrid()->item(row, BookWindow::ColPri)->text(), "1");
    // The flag column shows 1 after the priority is set to 1.
    EXPECT_EQ(w.movesGrid()->item(row, BookWindow::ColFlg)->text(), "1");
    ASSERT_EQ(w.restoreRowColor(row), S_OK);
    row = w.rowOfMove("e4");
    // Restoring brings back priority 3, the value before the change.
    EXPECT_EQ(w.movesGrid()->item(row, BookWindow::ColPri)->text(), "3");

    // A comment typed into its cell, with a quote and a line break.
    w.movesGrid()->item(w.rowOfMove("d4"), BookWindow::ColComment)->setText("solid \"line\"\nx");
    QTest::qWait(20);  // the grid refreshes after the edit
    // The stored comment has the double quote turned into a single one and the line break into a
    // space, so it can sit inside a quoted Comment="..." key.
    EXPECT_EQ(w.movesGrid()->item(w.rowOfMove("d4"), BookWindow::ColComment)->text(),
              "solid 'line' x");
    // Only the edited row got the comment.
    EXPECT_EQ(w.movesGrid()->item(w.rowOfMove("e4"), BookWindow::ColComment)->text(), "");

    // A score out of range is refused with the dialog's text.
    QString error;
    // onError replaces the message box, so the refusal text can be read without a modal dialog.
    w.onError = [&](const QString& t) { error = t; };
    w.movesGrid()->item(w.rowOfMove("e4"), BookWindow::ColScore)->setText("500");
    QTest::qWait(20);
    // The score column uses the same reader as the update dialog, and its error names the lower
    // bound -127.
    EXPECT_TRUE(error.contains("-127")) << error.toStdString();

    // Deleting d4 removes only that move; e4 keeps its row.
    ASSERT_EQ(w.deleteRow(w.rowOfMove("d4")), S_OK);
    EXPECT_EQ(w.rowOfMove("d4"), -1);
    EXPECT_GE(w.rowOfMove("e4"), 0);
}

// Lists the start position's GUI-book moves as a sorted set of move strings. The query is the FEN
// plus "\n" with no moves after it; separator rows are skipped, and sorting keeps comparisons free
// of book order.
std::vector<std::string> startMoves(BookSession& s) {
    std::vector<std::string> out;
    for (const auto& r : parseBookText(s.guiMovesText(std::string(kStartFen) + "\n")))
        if (!r.separator) out.push_back(r.move);
    std::sort(out.begin(), out.end());
    return out;
}

// Runs `answer` on the modal dialog the next call opens.
template <class D>
void answerNextDialog(std::function<void(D&)> answer) {
    // A zero timer fires only once the event loop runs, which is inside the dialog's own modal
    // loop, so `answer` meets the dialog that the following call opened.
    QTimer::singleShot(0, [answer] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        // A failed ASSERT here returns only from the lambda; the dialog then stays open and the
        // waiting call does not return.
        ASSERT_NE(d, nullptr) << "no dialog";
        answer(*d);
    });
}

TEST_F(BooksTest, UpdateBookMovesSendsTheEditedLinesOnOkOnly) {
    app();
    const fs::path other = buildBook("other"), book = buildBook("update");
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->openBook(other), S_OK);
    // The book opened last heads the list, and the dialog preselects it.
    ASSERT_EQ(s->openBook(book), S_OK);  // first in the list
    const std::string position = std::string(kStartFen) + "\n";

    // The same edit is made twice: first rejected, so the book must stay as it was, then accepted,
    // so c4 must appear.
    for (const bool ok : {false, true}) {
        UpdateMovesDialog d(*s, kStartFen, position);
        ASSERT_EQ(d.books()->count(), 2);
        EXPECT_TRUE(d.books()->currentText().endsWith("update.bk"));
        // The lines shown are the dialog's text for the selected book, in the form readUpdateText
        // accepts.
        const QString shown = d.lines()->toPlainText();
        EXPECT_TRUE(shown.contains("e4 priority=3 score=")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("d4 priority=3 score=")) << shown.toStdString();
        d.lines()->setPlainText(shown + "c4 priority=4 score=7\n");
        if (ok) {
            d.accept();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        } else {
            d.reject();
        }
        // After the reject pass only d4 and e4 exist; after the accept pass c4 joins them.
        const std::vector<std::string> expected =
            ok ? std::vector<std::string>{"c4", "d4", "e4"} : std::vector<std::string>{"d4", "e4"};
        EXPECT_EQ(startMoves(*s), expected);
    }
    // Only the chosen book got the move.
    auto lone = session();
    ASSERT_NE(lone, nullptr);
    ASSERT_EQ(lone->openBook(other), S_OK);
    EXPECT_EQ(startMoves(*lone), (std::vector<std::string>{"d4", "e4"}));

    // A bad line: told, the dialog stays, the book is unchanged.
    UpdateMovesDialog d(*s, kStartFen, position);
    QString told;
    d.onError = [&](const QString& t) { told = t; };
    d.lines()->setPlainText("Nf3 priority=3\ne4 score=500\n");
    d.accept();
    // The dialog is not accepted, which keeps it open for the user to mend the text.
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(told.startsWith("Line 2:")) << told.toStdString();
    EXPECT_EQ(startMoves(*s), (std::vector<std::string>{"c4", "d4", "e4"}));
}

TEST_F(BooksTest, ChosenColumnsHideAndReachTheSettings) {
    app();
    const fs::path book = buildBook("columns");
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->openBook(book), S_OK);
    // The settings root the column choice is stored under and read back from.
    const SettingsRoot root(currentUser(), "Velmora", "BookColumns");
    auto w = std::make_unique<BookWindow>(*s, [] { return BookWindow::Position{kStartFen, {}}; });
    // keepColumnsInSettings applies the stored choice to the window now and writes each later
    // change back.
    keepColumnsInSettings(*w, root);
    // Counts columnsChanged emissions, which must happen only on an accepted choice.
    QSignalSpy changed(w.get(), &BookWindow::columnsChanged);

    // Cancel: nothing changes.
    answerNextDialog<ColumnChooserDialog>([](ColumnChooserDialog& d) {
        // The box list is indexed by the window's column constants, so ColScore addresses the
        // score checkbox.
        d.boxes()[BookWindow::ColScore]->setChecked(false);
        d.reject();
    });
    w->chooseColumns();
    EXPECT_FALSE(w->movesGrid()->isColumnHidden(BookWindow::ColScore));
    EXPECT_EQ(changed.count(), 0);

    answerNextDialog<ColumnChooserDialog>([](ColumnChooserDialog& d) {
        // Box 0 is the move column, and it cannot be unchecked.
        EXPECT_FALSE(d.boxes()[0]->isEnabled());  // the move always shows
        d.boxes()[BookWindow::ColScore]->setChecked(false);
        d.boxes()[BookWindow::ColLearning]->setChecked(false);
        d.accept();
    });
    w->chooseColumns();
    EXPECT_TRUE(w->movesGrid()->isColumnHidden(BookWindow::ColScore));
    EXPECT_TRUE(w->movesGrid()->isColumnHidden(BookWindow::ColLearning));
    EXPECT_FALSE(w->movesGrid()->isColumnHidden(BookWindow::ColMove));
    EXPECT_EQ(changed.count(), 1);
    // gridText starts with a tab-separated header of the visible columns, so hidden columns are
    // left out of the copied text.
    const QStringList header = w->gridText().section('\n', 0, 0).split('\t');
    EXPECT_FALSE(header.contains("Score")) << header.join(' ').toStdString();
    EXPECT_FALSE(header.contains("Learning"));
    // QStringList::contains compares whole entries, so SScore stays listed while Score is gone.
    EXPECT_TRUE(header.contains("SScore"));

    // A new window reads the choice back.
    w = std::make_unique<BookWindow>(*s, [] { return BookWindow::Position{kStartFen, {}}; });
    keepColumnsInSettings(*w, root);
    EXPECT_TRUE(w->movesGrid()->isColumnHidden(BookWindow::ColScore));
    EXPECT_TRUE(w->movesGrid()->isColumnHidden(BookWindow::ColLearning));
    EXPECT_FALSE(w->movesGrid()->isColumnHidden(BookWindow::ColTotal));
}

// Previews are produced per path on request and need no opened session.
TEST_F(BooksTest, TheOpenDialogPreviewsTheSelectedFile) {
    app();
    const fs::path book = buildBook("preview");
    BookOpenDialog d;
    d.setDirectory(QString::fromStdString(dir_.string()));
    d.selectFile(QString::fromStdString(book.string()));
    d.showPreview(QString::fromStdString(book.string()));
    const QString text = d.preview()->toPlainText();
    // A real book gives a summary text that lists the first moves.
    EXPECT_TRUE(text.contains("First moves:")) << text.toStdString();
    EXPECT_TRUE(text.contains("e4")) << text.toStdString();
    // The PGN that buildBook left beside the book is a readable file but not a book, so it gets
    // the fixed refusal text.
    d.showPreview(QString::fromStdString((dir_ / "preview.pgn").string()));
    EXPECT_EQ(d.preview()->toPlainText(), "Not a recognised book format !");
    // A directory clears the preview instead of showing an error.
    d.showPreview(QString::fromStdString(dir_.string()));
    EXPECT_TRUE(d.preview()->toPlainText().isEmpty());
}

TEST_F(BooksTest, TheImportDialogFillsTheChosenBookAndPutsItBackInPlace) {
    app();
    // b is opened first and a second, so a heads the list; `order` records that expected order.
    const fs::path b = buildBook("b"), a = buildBook("a");
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->openBook(b), S_OK);
    ASSERT_EQ(s->openBook(a), S_OK);
    const fs::path pgn = dir_ / "more.pgn";
    // The extra games add c4 and Nf3 to the start position.
    std::ofstream(pgn) << "[Result \"1-0\"]\n\n1. c4 e5 1-0\n\n[Result \"0-1\"]\n\n1. Nf3 d5 0-1\n";
    auto files = [&] {
        std::vector<std::string> out;
        for (const OpenBook& o : s->books()) out.push_back(o.file);
        return out;
    };
    const std::vector<std::string> order{a.string(), b.string()};

    // Closed without a start, and a start without a database: nothing changes.
    {
        // With an empty database path, start() refuses and tells why; closing the dialog
        // afterwards must leave the session's list and moves as they were.
        BookImportDialog d(*s, {});
        QString told;
        d.onMessage = [&](const QString& t) { told = t; };
        EXPECT_FALSE(d.start());
        EXPECT_EQ(told, "No database selected !");
        d.reject();
    }
    EXPECT_EQ(files(), order);
    EXPECT_EQ(startMoves(*s), (std::vector<std::string>{"d4", "e4"}));

    BookImportDialog d(*s, QString::fromStdString(pgn.string()));
    QString told;
    d.onMessage = [&](const QString& t) { told = t; };
    // Index 1 follows the session's list order, which makes it book b.
    d.books()->setCurrentIndex(1);  // b
    QSignalSpy finished(&d, &BookImportDialog::importDone);
    // start() returns at once while the import runs on; importDone's first argument tells success.
    ASSERT_TRUE(d.start());
    EXPECT_TRUE(d.running());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.front().front().toBool()) << told.toStdString();
    EXPECT_EQ(d.gamesRead()->text(), "2");
    // The book is put back in its old place in the list after the import.
    EXPECT_EQ(files(), order);
    EXPECT_EQ(startMoves(*s), (std::vector<std::string>{"Nf3", "c4", "d4", "e4"}));
    // Opening a alone confirms that the imported moves went only into b.
    auto lone = session();
    ASSERT_NE(lone, nullptr);
    ASSERT_EQ(lone->openBook(a), S_OK);
    EXPECT_EQ(startMoves(*lone), (std::vector<std::string>{"d4", "e4"}));
}

TEST_F(BooksTest, CancellingARunningImportBringsTheBookBack) {
    app();
    // A large public PGN keeps the import running long enough for the cancel to land during the
    // run.
    const fs::path eco = "/usr/share/pgn-extract/eco.pgn";
    if (!fs::exists(eco)) GTEST_SKIP() << eco << " is absent (Debian package pgn-extract)";
    const fs::path book = buildBook("cancel");
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->openBook(book), S_OK);
    auto d = std::make_unique<BookImportDialog>(*s, QString::fromStdString(eco.string()));
    QSignalSpy finished(d.get(), &BookImportDialog::importDone);
    ASSERT_TRUE(d->start());
    // While the import runs the book is taken out of the session, so nothing else uses the file.
    EXPECT_TRUE(s->books().empty());  // the import holds the file alone
    d->reject();                      // Cancel while it runs
    ASSERT_TRUE(finished.wait(60000));
    // A cancelled import reports failure, but the book is reopened with its moves intact.
    EXPECT_FALSE(finished.front().front().toBool());
    EXPECT_FALSE(d->running());
    ASSERT_EQ(s->books().size(), 1u);
    EXPECT_EQ(s->books()[0].file, book.string());
    const auto moves = startMoves(*s);
    EXPECT_TRUE(std::find(moves.begin(), moves.end(), "e4") != moves.end());

    // Closing the dialog during a run waits for it and also brings the book back.
    ASSERT_TRUE(d->start());
    // Destroying the dialog mid-run must wait for the import to end and put the book back before
    // the destructor returns.
    d.reset();
    ASSERT_EQ(s->books().size(), 1u);
    EXPECT_EQ(s->books()[0].file, book.string());
}

}  // namespace
}  // namespace zw::books::test
