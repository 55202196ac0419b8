// The views as widgets on a real controller and game, offscreen, driven with QTest.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include "views_fixture.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/views/engine_output_view.h"
#include "zw/views/histo_view.h"
#include "zw/views/moves_view.h"
#include "zw/views/stats_view.h"
#include "zw/views/view_text.h"

namespace zw {
namespace {

// Each case gets a private home named after it, and the offscreen widget application, before it
// builds any view.
class ViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        test::usePrivateHome(std::filesystem::path(ZW_TEST_BIN_DIR) / "views" / info->name());
        test::ensureWidgetApp("views_widget_tests");
    }
    std::int32_t current(const test::GameWindowParts& p) const {
        // -9 is no index any case expects, so a read that writes nothing shows up as a mismatch.
        std::int32_t ix = -9;
        p.game()->get_CurrentMoveIndex(&ix);
        return ix;
    }
    std::string expectedText(const test::GameWindowParts& p) const {
        // The reference text comes from the same model functions with default options; the
        // widget's plain text must equal it.
        return views::plainText(views::movesText(p.game(), views::MovesOptions{}));
    }
};

// Counts how often the list's text was thrown away and written anew.
struct RebuildCounter {
    explicit RebuildCounter(QTextDocument* doc) {
        QObject::connect(doc, &QTextDocument::contentsChange, [this](int, int removed, int) {
            // Only changes that remove characters count, so appending at the end leaves the count
            // at zero.
            if (removed > 0) ++rebuilds;
        });
    }
    int rebuilds = 0;
};

constexpr const char* kGame =
    "1. e4 e5 2. Nf3 (2. Bc4 Nf6 (2... Bc5) 3. d3) 2... Nc6 {quiet} 3. Bb5 *\n";

TEST_F(ViewsTest, ClickingAMoveGoesThere) {
    test::GameWindowParts parts(kGame);
    ASSERT_TRUE(parts.loaded);
    CMovesView view(*parts.controller);
    parts.controller->addView(&view);
    view.resize(500, 300);
    view.show();
    ASSERT_EQ(view.toPlainText().toStdString(), expectedText(parts));

    // Entries: 0 e4, 1 e5, 2 Nf3, 3 "(", 4 Bc4, 5 Nf6, 6 "(", 7 Bc5, ...
    for (std::int32_t entry : {4, 7, 1}) {
        auto [start, length] = view.entrySpan(entry);
        ASSERT_GT(length, 0) << entry;
        QTextCursor c(view.document());
        c.setPosition(start + length - 2);  // inside the move's letters
        // The centre of the caret's rectangle at that spot is the point clicked in the viewport.
        const QPoint at = view.cursorRect(c).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        // A click both makes that entry the game's current move and highlights it in the list.
        EXPECT_EQ(current(parts), entry);
        EXPECT_EQ(view.highlighted(), entry);
    }
    // Enter goes to the move at the caret.
    QTextCursor caret(view.document());
    // One character into entry 5, the Nf6 inside the first variation.
    caret.setPosition(view.entrySpan(5).first + 1);
    view.setTextCursor(caret);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(current(parts), 5);
}

TEST_F(ViewsTest, AnAnnotationIsStoredAndShown) {
    test::GameWindowParts parts(kGame);
    CMovesView view(*parts.controller);
    parts.controller->addView(&view);
    ASSERT_TRUE(parts.controller->goToMove(-1));
    // At index -1, before the first move, there is nothing to annotate.
    EXPECT_FALSE(view.annotateCurrent("nowhere"));
    ASSERT_TRUE(parts.controller->goToMove(1));
    ASSERT_TRUE(view.annotateCurrent("a note longer than twenty characters"));
    std::string stored;
    parts.game()->get_Annotations(1, &stored);
    EXPECT_EQ(stored, "a note longer than twenty characters");
    EXPECT_EQ(view.toPlainText().toStdString(), expectedText(parts));
    // The note sits after e5, the move it was given to, and before 2. Nf3.
    EXPECT_NE(view.toPlainText().indexOf("1. e4 e5 a note longer than twenty characters 2. Nf3"),
              -1);
    // Typed text that looks like a NAG stays text; the move's symbols stay.
    ASSERT_TRUE(view.setSymbol(1));
    ASSERT_TRUE(view.annotateCurrent("$5 was the idea"));
    std::int32_t nags = 0;
    parts.game()->get_Nag(1, &nags);
    // Typing the annotation leaves the NAG word at 1, the ! set just before.
    EXPECT_EQ(nags, 1);
    EXPECT_NE(view.toPlainText().indexOf("e5!  $5 was the idea"), -1)
        << view.toPlainText().toStdString();
}

TEST_F(ViewsTest, AMoveAtTheEndIsAppendedOtherwiseTheListIsRebuilt) {
    test::GameWindowParts parts(kGame);
    CMovesView view(*parts.controller);
    parts.controller->addView(&view);
    std::int32_t count = 0;
    parts.game()->Count(&count);
    // Going to the last entry makes the next move an extension of the main line.
    ASSERT_TRUE(parts.controller->goToMove(count - 1));
    RebuildCounter counter(view.document());

    ASSERT_EQ(parts.controller->userMove("a6"), 0);
    EXPECT_EQ(counter.rebuilds, 0);
    EXPECT_EQ(view.toPlainText().toStdString(), expectedText(parts));
    // The new move is entry count, one past the old last entry.
    EXPECT_EQ(view.highlighted(), count);

    // Taking it back and playing another move makes a variation: rebuilt.
    ASSERT_TRUE(parts.controller->back());
    ASSERT_EQ(parts.controller->userMove("Nf6"), 0);
    EXPECT_GT(counter.rebuilds, 0);
    EXPECT_EQ(view.toPlainText().toStdString(), expectedText(parts));
    EXPECT_NE(view.toPlainText().indexOf("( 3... Nf6"), -1) << view.toPlainText().toStdString();
}

TEST_F(ViewsTest, ASymbolIsWrittenAsItsNagAndOnlyThatMoveChanges) {
    test::GameWindowParts parts(kGame);
    CMovesView view(*parts.controller);
    parts.controller->addView(&view);
    ASSERT_TRUE(parts.controller->goToMove(-1));
    EXPECT_FALSE(view.setSymbol(1)) << "no current move at the start";
    ASSERT_TRUE(parts.controller->goToMove(2));  // 2. Nf3
    // The span of entry 11 before the change, to measure how far the later text shifts.
    const auto lastBefore = view.entrySpan(11);
    RebuildCounter counter(view.document());

    ASSERT_TRUE(view.setSymbol(16));  // "+-"
    ASSERT_TRUE(view.setSymbol(1));   // "!"
    std::int32_t nags = 0;
    parts.game()->get_Nag(2, &nags);
    // 16 puts $18 first; then ! as a move judgement takes the lowest byte, giving 0x1201.
    EXPECT_EQ(nags, 0x1201);
    EXPECT_EQ(view.toPlainText().toStdString(), expectedText(parts));
    EXPECT_NE(view.toPlainText().indexOf("2. Nf3! +- "), -1);
    // The later entries moved by what was inserted, and still map to themselves.
    const auto lastAfter = view.entrySpan(11);
    // The inserted ! +- is four characters, so entry 11 starts four characters later.
    EXPECT_EQ(lastAfter.first - lastBefore.first, QString("! +-").size());
    EXPECT_EQ(view.entryAt(lastAfter.first), 11);

    ASSERT_TRUE(view.setSymbol(-1));  // position "(none)"
    parts.game()->get_Nag(2, &nags);
    // Only the +- goes; the ! stays.
    EXPECT_EQ(nags, 0x01);
    EXPECT_EQ(view.toPlainText().toStdString(), expectedText(parts));
}

TEST_F(ViewsTest, ALongAnnotatedGameShowsWhole) {
    test::GameWindowParts parts("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n");
    // Engine comments of 130,000 characters in all.
    for (std::int32_t ix = 0; ix < 6; ++ix) {
        // Six comments of 21,667 characters make 130,002. The last letter marks the move, so the
        // comment on index 5 ends in F.
        std::string comment(130000 / 6 + 1, 'x');
        comment.back() = static_cast<char>('A' + ix);
        ASSERT_EQ(parts.game()->put_Annotations(ix, comment), S_OK);
    }
    CMovesView view(*parts.controller);
    // The view is never added to the controller, so this text comes from its construction alone.
    const QString text = view.toPlainText();
    EXPECT_GE(text.size(), 130000);
    EXPECT_EQ(text.toStdString(), expectedText(parts));
    EXPECT_TRUE(text.endsWith("a6 " + QString(130000 / 6, 'x') + "F "));
}

TEST_F(ViewsTest, HistogramFollowsTheCurrentMove) {
    std::string pgn;
    for (int i = 0; i < 75; ++i)
        pgn += std::to_string(2 * i + 1) + ". Nf3 Nf6 " + std::to_string(2 * i + 2) + ". Ng1 Ng8 ";
    test::GameWindowParts parts(pgn + "*\n");
    // Ply 280 is 141. Nf3, and its +5.00 is large enough to widen the range once it is in view.
    parts.game()->put_Scores(280, 500);
    CHistoView view(*parts.controller);
    parts.controller->addView(&view);
    view.resize(400, 120);
    for (std::int32_t ix : {299, 10, 200}) {
        ASSERT_TRUE(parts.controller->goToMove(ix));
        // Each jump must leave the current ply inside the window of fit plies.
        EXPECT_GE(view.data().currentPly(), view.data().firstPly());
        EXPECT_LT(view.data().currentPly(), view.data().firstPly() + view.fit()) << ix;
    }
    ASSERT_TRUE(parts.controller->goToMove(285));
    EXPECT_EQ(view.data().range(), views::kWideRange);
    EXPECT_EQ(view.plyText(280), "141. Nf3  +5.00");
    EXPECT_EQ(view.plyText(281), "141... Nf6  ");
    // Ply 281 has no score, and ply 300 lies past the game's last ply, 299.
    EXPECT_EQ(view.plyText(300), "");
}

TEST_F(ViewsTest, EngineLinesFillTheStatisticsAndOutputViews) {
    CStatsView stats;
    CEngineOutputView output;
    stats.setLineCount(2);
    MAINVAR line{};
    line.iCommand = MAINVAR_THINKING;
    line.vlen = 2;
    line.depth = 7;
    line.score = 42;
    chess::ChessPosition pos;
    pos.reset();
    // e5 is matched after e4 is made on pos, so bstvar holds the two-move line e4 e5.
    ASSERT_EQ(chess::matchMoveText(pos, "e4", line.bstvar[0]), 1);
    ASSERT_EQ(pos.makeMatchingMove(line.bstvar[0]), 0);
    ASSERT_EQ(chess::matchMoveText(pos, "e5", line.bstvar[1]), 1);
    const HintMainVar hint(line, false);
    stats.onUpdate(nullptr, VIEW_SEARCH_STARTED, nullptr);
    for (int i = 0; i < 3; ++i) {
        stats.onUpdate(nullptr, VIEW_MAIN_LINE, &hint);
        output.onUpdate(nullptr, VIEW_MAIN_LINE, &hint);
    }
    // The same line three times gives one row in the lines list, but three history rows and three
    // output lines.
    EXPECT_EQ(stats.linesList()->topLevelItemCount(), 1);
    EXPECT_EQ(stats.historyList()->topLevelItemCount(), 3);
    auto* row = stats.linesList()->topLevelItem(0);
    EXPECT_EQ(row->text(1), "+0.42");
    EXPECT_EQ(row->text(2), "7");
    EXPECT_EQ(row->text(3), "e4 e5");
    EXPECT_EQ(output.text().count('\n'), 3);
    // ESC [2J clears what came before it.
    output.appendText("\x1b[2Jcleared\n");
    EXPECT_EQ(output.text(), "cleared\n");
    std::string tabs = "Book|Eval";
    // The lambda reads tabs by reference, so a change to tabs shows at the next engine change.
    // Book and Eval come with the catch-all tab, three in all.
    output.setTabsSource([&tabs] { return tabs; });
    ASSERT_EQ(output.tabs()->count(), 3);
    output.appendText("Book:1. e4");
    output.onUpdate(nullptr, VIEW_MAIN_LINE, &hint);
    // Book: text goes to the Book pane without its prefix.
    EXPECT_EQ(output.text("Book"), "1. e4\n");
    EXPECT_EQ(output.text().count('\n'), 1);
    // Same tabs after an engine change: the texts stay.
    output.onUpdate(nullptr, VIEW_ENGINE_CHANGED, nullptr);
    EXPECT_EQ(output.text("Book"), "1. e4\n");
    tabs.clear();
    // With no names left, only the catch-all tab remains.
    output.onUpdate(nullptr, VIEW_ENGINE_CHANGED, nullptr);
    EXPECT_EQ(output.tabs()->count(), 1);
    // A new game empties the history.
    stats.onUpdate(nullptr, VIEW_NEW_GAME, nullptr);
    EXPECT_EQ(stats.historyList()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace zw
