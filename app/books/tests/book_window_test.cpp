// The book window offscreen over a transfol book: the three grids, colour
// commands and a cell edit reaching the book.
#include "zw/books/book_window.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include "books_fixture.h"

namespace zw::books::test {
namespace {

QApplication& app() {
    static QApplication* a = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char arg0[] = "book_window_tests";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return *a;
}

TEST_F(BooksTest, TheWindowShowsTheBooksMovesAndTakesEdits) {
    app();
    const fs::path book = buildBook("window");
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->setCommentFile(dir_ / "BookComments.bcx"), S_OK);
    ASSERT_EQ(s->openBook(book), S_OK);
    BookWindow w(*s, [] { return BookWindow::Position{kStartFen, {}}; });
    w.show();
    ASSERT_EQ(w.booksGrid()->rowCount(), 1);
    EXPECT_TRUE(w.booksGrid()->item(0, 1)->text().endsWith("window.bk"));
    const int e4 = w.rowOfMove("e4");
    ASSERT_GE(e4, 0);
    ASSERT_GE(w.rowOfMove("d4"), 0);
    EXPECT_EQ(w.movesGrid()->item(e4, BookWindow::ColTotal)->text(), "2");

    // Orange keeps the old priority in the flag; "Restore move color" brings it back.
    ASSERT_EQ(w.setRowPriority(e4, 1), S_OK);
    int row = w.rowOfMove("e4");
    EXPECT_EQ(w.movesGrid()->item(row, BookWindow::ColPri)->text(), "1");
    EXPECT_EQ(w.movesGrid()->item(row, BookWindow::ColFlg)->text(), "1");
    ASSERT_EQ(w.restoreRowColor(row), S_OK);
    row = w.rowOfMove("e4");
    EXPECT_EQ(w.movesGrid()->item(row, BookWindow::ColPri)->text(), "3");

    // A comment typed into its cell, with a quote and a line break.
    w.movesGrid()->item(w.rowOfMove("d4"), BookWindow::ColComment)->setText("solid \"line\"\nx");
    QTest::qWait(20);  // the grid refreshes after the edit
    EXPECT_EQ(w.movesGrid()->item(w.rowOfMove("d4"), BookWindow::ColComment)->text(),
              "solid 'line' x");
    EXPECT_EQ(w.movesGrid()->item(w.rowOfMove("e4"), BookWindow::ColComment)->text(), "");

    // A score out of range is refused with the dialog's text.
    QString error;
    w.onError = [&](const QString& t) { error = t; };
    w.movesGrid()->item(w.rowOfMove("e4"), BookWindow::ColScore)->setText("500");
    QTest::qWait(20);
    EXPECT_TRUE(error.contains("-127")) << error.toStdString();

    ASSERT_EQ(w.deleteRow(w.rowOfMove("d4")), S_OK);
    EXPECT_EQ(w.rowOfMove("d4"), -1);
    EXPECT_GE(w.rowOfMove("e4"), 0);
}

}  // namespace
}  // namespace zw::books::test
