// The analysis windows hand back what was chosen, and the position dialog refuses
// a choice that leaves no move.
#include "zw/analysisui/analysis_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>

#include "zw/analysisui/annotation_view.h"
#include "zw/analysisui/external_dialog.h"
#include "zw/controller/game_record_io.h"
#include "zw/engine/level_ms.h"
#include "zw/qt/qt_apartment.h"

namespace zw::analysisui {
namespace {

// Sets up the process once: a private temporary folder, the environment redirected into it, and an
// offscreen QApplication.
void ensureApp() {
    // Nothing may reach the real home: settings and caches go to a private folder.
    // A plain array: it is still there when the removal runs at exit.
    static char root[] = "/tmp/analysis_ui_tests-XXXXXX";
    static const bool made = [] {
        // mkdtemp fills in the Xs in place, which is why root is a writable array rather than a
        // string literal.
        const QByteArray dir = ::mkdtemp(root);
        for (const char* var : {"HOME", "ZW_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QByteArray sub = dir + '/' + var;
            std::filesystem::create_directories(sub.constData());
            // Qt expects the runtime directory to be accessible only to its owner, so it is given
            // owner-only permissions.
            if (std::string(var) == "XDG_RUNTIME_DIR")
                std::filesystem::permissions(sub.constData(), std::filesystem::perms::owner_all);
            qputenv(var, sub);
        }
        std::atexit([] { std::filesystem::remove_all(root); });
        return true;
    }();
    (void)made;
    static int argc = 1;
    static char name[] = "analysis_ui_tests";
    static char* argv[] = {name, nullptr};
    // Set before the application exists, so the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication keeps references to them for its whole life.
    if (!QApplication::instance()) new QApplication(argc, argv);
}

TEST(AnalysisDialogs, GameOptionsComeBackAsChosen) {
    ensureApp();
    analysis::GameAnalysisOptions start;
    start.firstMove = 3;
    start.lastMove = 500;  // clipped to the game
    start.deltaCentipawns = 50;
    // A game length of 30 clips the requested lastMove of 500 to 30 in the second spin box.
    GameAnalysisDialog d(start, 30);
    auto spins = d.findChildren<QSpinBox*>();
    ASSERT_EQ(spins.size(), 2);
    EXPECT_EQ(spins[1]->value(), 30);
    // Index 2 of the first combo is expected to come back as BlackOnly, and 2.5 in the first
    // double spin box as 2500 ms per move.
    d.findChild<QComboBox*>()->setCurrentIndex(2);
    auto doubles = d.findChildren<QDoubleSpinBox*>();
    ASSERT_EQ(doubles.size(), 2);
    doubles[0]->setValue(2.5);
    const auto o = d.options();
    EXPECT_EQ(o.firstMove, 3);
    EXPECT_EQ(o.lastMove, 30);
    EXPECT_EQ(o.sides, analysis::GameAnalysisOptions::BlackOnly);
    EXPECT_EQ(o.deltaCentipawns, 50);
    EXPECT_EQ(o.level.mode, LEVEL_TIME_PER_MOVE);
    EXPECT_EQ(levelTime1Ms(o.level), 2500);
}

TEST(AnalysisDialogs, PositionChoiceWithoutMovesIsRefused) {
    ensureApp();
    // The lone white king on a1 has three moves (a2, b1, b2), so checking one leaves two moves in
    // skip().
    PositionAnalysisDialog d(analysis::legalMoves("7k/8/8/8/8/8/8/K7 w - - 0 1"), "p.log");
    QString refused;
    d.refuse = [&](const QString& t) { refused = t; };
    auto radios = d.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    // The second radio button limits the run to checked moves; with none checked, accept must
    // refuse with kNoMovesText and leave the dialog open.
    radios[1]->setChecked(true);  // only the checked moves, none checked
    d.accept();
    EXPECT_EQ(refused.toStdString(), analysis::kNoMovesText);
    EXPECT_NE(d.result(), QDialog::Accepted);
    auto* list = d.findChild<QListWidget*>();
    list->item(0)->setCheckState(Qt::Checked);
    refused.clear();
    d.accept();
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.skip().size(), 2u);
}

TEST(AnalysisDialogs, DatabaseListNeedsAGameOutput) {
    ensureApp();
    GameAnalysisDialog d(analysis::GameAnalysisOptions{}, 30);
    QString refused;
    d.refuse = [&](const QString& t) { refused = t; };
    d.findChild<QCheckBox*>("useBook")->setChecked(true);
    d.findChild<QCheckBox*>("useEndgame")->setChecked(true);
    EXPECT_TRUE(d.options().useBook);
    EXPECT_TRUE(d.options().useEndgameDatabases);
    EXPECT_EQ(d.options().lastMove, 30);  // the window's game
    d.addDatabase("a.pgn");
    d.addDatabase("b.tdb");
    // The repeated a.pgn is ignored, and once any database is listed the move limit changes from
    // the game's 30 to 999.
    d.addDatabase("a.pgn");
    EXPECT_EQ(d.databases(), (std::vector<std::filesystem::path>{"a.pgn", "b.tdb"}));
    EXPECT_EQ(d.options().lastMove, 999);  // every game to its end
    auto* output = d.findChild<QLineEdit*>("outputDatabase");
    ASSERT_NE(output, nullptr);
    // An empty name, a blank name and a name with an .EPD extension are each refused, while "
    // out.pgn " is accepted and comes back trimmed.
    for (const char* name : {"", "  ", "out.EPD"}) {
        output->setText(name);
        refused.clear();
        d.accept();
        EXPECT_FALSE(refused.isEmpty()) << name;
        EXPECT_NE(d.result(), QDialog::Accepted) << name;
    }
    output->setText(" out.pgn ");
    refused.clear();
    d.accept();
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.outputDatabase(), "out.pgn");
}

// The annotation view follows the current move and writes edits into the game.
TEST(AnnotationViewTest, FollowsTheMoveAndKeepsEdits) {
    ensureApp();
    auto apartment = QtApartment::create();
    EngineHost host(apartment);
    GameController ctl(host, createGame());
    ComPtr<IPartitur4> game = createGame();
    ASSERT_GE(game->put_PGN("[White \"w\"]\n\n{before} 1. e4 {king pawn} e5 2. Nf3 *\n"), 0);
    ASSERT_EQ(ctl.replaceGame(game), S_OK);
    AnnotationView view(ctl);
    auto annotation = [&](std::int32_t ix) {
        std::string s;
        ctl.game()->get_Annotations(ix, &s);
        return s;
    };
    // Each step moves the game, checks what the view shows, optionally types at the end, and
    // checks the annotation stored for that entry. Entry 1 (e5) starts with no comment, and -1 is
    // the introduction before the first move.
    struct Step {
        std::int32_t go;      // entry to go to
        const char* shown;    // what the view shows there
        const char* typed;    // appended by typing, or null
        const char* written;  // the entry's annotation afterwards
    } steps[] = {
        {0, "king pawn", "!", "king pawn!"},
        {1, "", "a reply", "a reply"},
        {0, "king pawn!", nullptr, "king pawn!"},
        {-1, "before", nullptr, "before"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.go);
        ASSERT_TRUE(ctl.goToMove(s.go));
        EXPECT_EQ(view.shownIndex(), s.go);
        EXPECT_EQ(view.toPlainText().toStdString(), s.shown);
        if (s.typed) {
            view.moveCursor(QTextCursor::End);
            QTest::keyClicks(&view, s.typed);
        }
        EXPECT_EQ(annotation(s.go), s.written);
    }
    // Another game: its own text, and the old edit stays with the old game.
    ComPtr<IPartitur4> other = createGame();
    ASSERT_GE(other->put_PGN("{other} 1. d4 *\n"), 0);
    // Replacing the game makes the view reload from the new game's current entry.
    ASSERT_EQ(ctl.replaceGame(other), S_OK);
    EXPECT_EQ(view.toPlainText().toStdString(), "other");
    std::string kept;
    // The edit typed earlier stays in the first game's object.
    game->get_Annotations(0, &kept);
    EXPECT_EQ(kept, "king pawn!");
}

TEST(AnalysisDialogs, EpdWizardLevels) {
    ensureApp();
    EpdWizard w;
    // The default level is 5000 ms per move; choosing the depth button switches it to depth 12.
    EXPECT_EQ(w.level().mode, LEVEL_TIME_PER_MOVE);
    EXPECT_EQ(levelTime1Ms(w.level()), 5000);
    for (auto* r : w.findChildren<QRadioButton*>())
        if (r->text().contains("depth")) r->setChecked(true);
    EXPECT_EQ(w.level().mode, LEVEL_DEPTH);
    EXPECT_EQ(w.level().depth1, 12);
}

TEST(AnalysisDialogs, ExternalProgramsEditedPerEntryAndUnusableOnesRefused) {
    ensureApp();
    ExternalEntries entries;
    entries[0].pathname = "/bin/true";
    entries[0].par1 = "first %1";
    // Only the first entry is filled in. The second starts default-constructed, and the form is
    // expected to show its par2 as "%1 4 %2 %3".
    ExternalAnalysisDialog d(entries, analysis::ExternalChoice{1, 2, 2, 0});
    auto* program = d.findChild<QComboBox*>("program");
    auto* path = d.findChild<QLineEdit*>("pathname");
    auto* par2 = d.findChild<QLineEdit*>("par2");
    ASSERT_TRUE(program && path && par2);
    EXPECT_EQ(path->text(), "/bin/true");

    // Editing the second entry leaves the first as it was, and switching back shows it.
    program->setCurrentIndex(1);
    EXPECT_EQ(path->text(), "");
    EXPECT_EQ(par2->text(), "%1 4 %2 %3");
    par2->setText("%2 %1 -t %3");
    d.findChild<QComboBox*>("parameters")->setCurrentIndex(0);
    d.findChild<QSpinBox*>("seconds")->setValue(30);
    d.findChild<QComboBox*>("scope")->setCurrentIndex(1);

    QStringList refused;
    d.refuse = [&](const QString& why) { refused << why; };
    // Each bad path is refused in turn and leaves the dialog rejected, so four messages are
    // collected.
    for (const char* bad : {"", "relative/program", "/no/such/program", "/tmp"}) {
        path->setText(bad);
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Rejected) << bad;
    }
    EXPECT_EQ(refused.size(), 4);
    path->setText("/bin/echo");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);

    const ExternalEntries got = d.entries();
    EXPECT_EQ(got[0].pathname, "/bin/true");
    EXPECT_EQ(got[0].par1, "first %1");
    EXPECT_EQ(got[1].pathname, "/bin/echo");
    EXPECT_EQ(got[1].par2, "%2 %1 -t %3");
    // After the edits, the choice is program 2, parameter set 1, 30 seconds and scope 1.
    EXPECT_EQ(analysis::formatExternalChoice(d.choice()), "2,1,30,1");
    // Switching back after accept still shows the first entry unchanged, and the second entry
    // keeps its edit.
    program->setCurrentIndex(0);
    EXPECT_EQ(path->text(), "/bin/true");
    EXPECT_EQ(d.entries()[1].par2, "%2 %1 -t %3");
}

}  // namespace
}  // namespace zw::analysisui
