// The match window offscreen: opens a match file, runs two games, shows the
// standings; writes screenshots of the window and its dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QtTest/QTest>

#include "match_dialogs.h"
#include "match_window.h"
#include "tnx_env.h"
#include "window_settings.h"
#include "zw/tnx/command_line.h"
#include "zw/tnx/tnx_file.h"

namespace zw::tnx {
namespace {

using namespace testing;

// Saves a grab of the widget as tnx-<name>.png in a screenshots folder beside the parent of
// ZW_TEST_BIN_DIR. create_directories accepts a folder that already exists.
void shoot(QWidget* w, const char* name) {
    const fs::path dir = fs::path(ZW_TEST_BIN_DIR).parent_path() / "screenshots";
    fs::create_directories(dir);
    w->grab().save(QString::fromStdString((dir / (std::string("tnx-") + name + ".png")).string()));
}

TEST(MatchWindow, OpensAMatchAndPlaysTwoGames) {
    // The match runs real games, so the test is skipped without that engine binary.
    if (!fs::exists("/usr/games/stockfish")) GTEST_SKIP() << "no stockfish";
    const auto home = privateHome();
    CommandLine c;
    // Success is an empty error string. The two engines differ only in depth and name.
    ASSERT_EQ(parseCommandLine({"--engine", "cmd=/usr/games/stockfish", "proto=uci", "depth=3",
                                "name=Deep", "--engine", "cmd=/usr/games/stockfish", "proto=uci",
                                "depth=1", "name=Shallow", "--games", "2", "--maxmoves", "40"},
                               c),
              "");
    c.doc.params.logFile = (home / "tnx.log").string();
    c.doc.params.pgnFile = (home / "tnx.pgn").string();
    c.doc.params.pauseMs = 100;
    c.doc.params.startDelayMs = 100;
    c.doc.params.event = "Window test";
    const fs::path file = home / "two.tnx";
    // saveTnx reports success as S_OK, while loadTnx below returns an empty text.
    ASSERT_EQ(saveTnx(file, c.doc), S_OK);

    int argc = 1;
    char name[] = "tnx_window_tests";
    char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A QApplication must exist before any widget, and argc must stay alive as long as it does.
    QApplication app(argc, argv);
    MatchWindow w;
    w.setInteractive(false);
    w.show();
    ASSERT_TRUE(w.openMatch(QString::fromStdString(file.string())));
    EXPECT_EQ(w.engineList()->rowCount(), 2);
    // Column 2 of the engine list shows the level part of the spec.
    EXPECT_EQ(w.engineList()->item(0, 2)->text(), "depth=3");
    shoot(&w, "match-window");
    w.go();
    ASSERT_TRUE(w.matchRunning()) << w.lastError().toStdString();
    // QTRY polls while processing events, so the games can advance; it waits up to 240 s for both
    // games to finish and the match to stop.
    QTRY_VERIFY_WITH_TIMEOUT(w.document().finished.size() == 2 && !w.matchRunning(), 240000);
    const auto& st = w.document().standings;
    EXPECT_EQ(st.tally(0).played, 2);
    // If neither game was aborted, two games between two engines hand out 4 half points in total.
    EXPECT_EQ(st.halfPoints(0, 1) + st.halfPoints(1, 0), 4);
    QTableWidget* x = w.crosstable();
    ASSERT_EQ(x->rowCount(), 2);
    // The rows fit this layout: cell (0,1) shows row 0's points against engine 1 with one decimal,
    // and with two engines column 2 holds the total.
    EXPECT_EQ(x->item(0, 1)->text(), QString::number(st.halfPoints(0, 1) / 2.0, 'f', 1));
    EXPECT_EQ(x->item(1, 2)->text(), QString::number(st.total(1), 'f', 1));
    EXPECT_TRUE(w.logView()->toPlainText().contains("Match Completed"));
    shoot(&w, "after-match");
    if (auto* tabs = w.findChild<QTabWidget*>()) {
        tabs->setCurrentIndex(1);
        shoot(&w, "crosstable");
        tabs->setCurrentIndex(2);
        shoot(&w, "results");
    }
    // The dialogs are built from the document's own parts and shown, so that grab() renders them.
    MatchParametersDialog params(w.document().params, &w);
    params.show();
    shoot(&params, "match-parameters");
    EngineDialog engine(w.document().engines[0], &w);
    engine.show();
    shoot(&engine, "engine");
    LevelDialog level(w.document().level, &w);
    level.show();
    shoot(&level, "level");
    AdjudicateDialog adj(GameResult::BlackWins, &w);
    // The dialog starts with the result it was given.
    EXPECT_EQ(adj.choice(), GameResult::BlackWins);
    adj.show();
    shoot(&adj, "adjudicate");

    // The parameters dialog gives back what it was given.
    const MatchParameters back = params.result();
    EXPECT_EQ(back.event, "Window test");
    EXPECT_EQ(back.maxMoves, 40);
    EXPECT_EQ(back.pgnFile, c.doc.params.pgnFile);
    ASSERT_TRUE(w.saveMatch(QString::fromStdString((home / "after.tnx").string())));
    MatchDocument saved;
    ASSERT_EQ(loadTnx(home / "after.tnx", saved), "");
    // The finished games are written to the file and read back.
    EXPECT_EQ(saved.finished.size(), 2u);
}

TEST(MatchWindow, PlacementAndSplittersComeBackAndDroppedMatchesOpen) {
    const auto home = privateHome();
    // Stored texts that are not placements are ignored, never half applied.
    EXPECT_FALSE(parsePlacement("1,10,10,5,500"));
    EXPECT_FALSE(parsePlacement("1,10,10,500"));
    EXPECT_FALSE(parsePlacement("1,10,10,500,500,7"));
    EXPECT_FALSE(parsePlacement("1,a,10,500,500"));
    EXPECT_EQ(formatPlacement(*parsePlacement(" 3, 10,20 ,810,620")), "3,10,20,810,620");

    CommandLine c;
    ASSERT_EQ(parseCommandLine({"--engine", "cmd=/bin/true", "proto=uci", "depth=1", "name=A",
                                "--engine", "cmd=/bin/true", "proto=uci", "depth=1", "name=B"},
                               c),
              "");
    const fs::path file = home / "dropped.tnx";
    ASSERT_EQ(saveTnx(file, c.doc), S_OK);

    int argc = 1;
    char name[] = "tnx_window_tests";
    char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Declared outside the block so the sizes survive the first window.
    QList<int> rows;
    {
        // The second window is built only after the first is closed and destroyed. The test
        // expects it to start with the first one's geometry and splitter sizes.
        MatchWindow w;
        w.setInteractive(false);
        w.setGeometry(40, 50, 700, 500);
        w.show();
        auto* split = w.findChild<QSplitter*>();
        ASSERT_NE(split, nullptr);
        split->setSizes({120, 300});
        // The sizes are read back because the splitter may adjust the requested ones.
        rows = split->sizes();
        // A match file dropped on the window opens.
        EXPECT_FALSE(w.openDropped({QUrl::fromLocalFile("/etc/hostname")}));
        EXPECT_TRUE(w.openDropped({QUrl(QStringLiteral("https://example.org/x.tnx")),
                                   QUrl::fromLocalFile(QString::fromStdString(file.string()))}));
        EXPECT_EQ(w.engineList()->rowCount(), 2) << w.lastError().toStdString();
        w.close();
    }
    MatchWindow again;
    EXPECT_EQ(again.geometry().topLeft(), QPoint(40, 50));
    EXPECT_EQ(again.geometry().size(), QSize(700, 500));
    // Only the first pane's size is compared.
    EXPECT_EQ(again.findChild<QSplitter*>()->sizes().value(0), rows.value(0));
}

TEST(MatchWindow, AppearanceAndBookOptionsComeBack) {
    const auto home = privateHome();
    // Damaged values read as nothing, never as half a style.
    const struct {
        const char* text;
        bool ok;
    } styles[] = {{"DejaVu Sans|11|#102030|#ffffff", true},
                  {"|||", true},
                  {"Mono|0|#102030|", false},
                  {"Mono|11|red|", false},
                  {"Mono|11|#10203|", false},
                  {"Mono|11|#102030", false},
                  {"Mono|11|#102030||", false},
                  {"Mono|x1||", false}};
    for (const auto& c : styles) {
        const auto s = parseViewStyle(c.text);
        EXPECT_EQ(s.has_value(), c.ok) << c.text;
        if (s) {
            EXPECT_EQ(formatViewStyle(*s), c.text);
        }
    }

    int argc = 1;
    char name[] = "tnx_window_tests";
    char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Appearance a;
    // A style is set for each of two views only. The checks below expect the log colours not to
    // reach the engine list.
    a.views[LogView] = {"DejaVu Sans Mono", 15, "#aa0000", "#101010"};
    a.views[BoardNamesView] = {"", 0, "#0000ff", ""};
    {
        MatchWindow w;
        w.setAppearance(a);
        AppearanceDialog d(w.appearance(), &w);
        d.show();
        shoot(&d, "appearance");
        EXPECT_EQ(d.result(), a) << "the dialog starts from the window's styles";
    }
    MatchWindow again;
    // A fresh window reads the styles back and applies them: font size 15 and both colours on the
    // log view.
    EXPECT_EQ(again.appearance(), a) << "kept in the settings";
    EXPECT_EQ(again.logView()->font().pointSize(), 15);
    EXPECT_EQ(again.logView()->palette().color(QPalette::Text), QColor("#aa0000"));
    EXPECT_EQ(again.logView()->palette().color(QPalette::Base), QColor("#101010"));
    EXPECT_NE(again.engineList()->palette().color(QPalette::Text), QColor("#aa0000"));

    // The Books page gives back the entry's book and learning options.
    EngineEntry e;
    e.name = "SF";
    e.spec = "cmd=/usr/games/stockfish proto=uci depth=2";
    e.useGuiBooks = true;
    e.useEngineBooks = false;
    e.books = {"/books/a.bin", "/books/b.bk"};
    e.distribution = 2;
    e.variation = 30;
    e.learningStrength = 70;
    e.bookPrioritySelect = 1;
    EngineDialog d(e, &again);
    if (auto* tabs = d.findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
    d.show();
    shoot(&d, "engine-books");
    EngineEntry back;
    MatchParameters p;
    // apply() fills the entry and the parameters and returns an empty text on success.
    ASSERT_EQ(d.apply(back, p), "");
    EXPECT_EQ(back.books, e.books);
    EXPECT_TRUE(back.useGuiBooks);
    EXPECT_FALSE(back.useEngineBooks);
    EXPECT_EQ(back.distribution, 2);
    EXPECT_EQ(back.variation, 30);
    EXPECT_EQ(back.learningStrength, 70);
    EXPECT_EQ(back.bookPrioritySelect, 1);
    EXPECT_EQ(back.movePrioritySelect, 0);
}

}  // namespace
}  // namespace zw::tnx
