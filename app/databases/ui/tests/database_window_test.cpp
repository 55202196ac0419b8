// The database windows in a main window, offscreen: a real collection opened,
// scrolled and filtered, a game loaded into the game window and saved into
// other databases, an export with its progress.
#include "zw/databases_ui/database_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "frame_fixture.h"
#include "game_window.h"
#include "main_frame.h"
#include "zw/databases/export.h"
#include "zw/databases_ui/database_center.h"
#include "zw/databases_ui/dialogs.h"
#include "zw/databases_ui/games_model.h"
#include "zw/databases_ui/open_dialog.h"
#include "zw/partitur/ipartitur.h"
#include "zw/partitur/partitur.h"
#include "zw/session/controller_session.h"
#include "zw/testdata/shared_data.h"

namespace zw::dbui {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh main window over the fixture's root_ folder, and collections are copied
// under root_/home so writes go to copies.
class DatabaseWindowTest : public frame::testing::FrameTest {
  protected:
    // Extensions are cleared before the frame is built and again in TearDown, so none registered
    // by one test's frame carry into the next.
    void SetUp() override {
        FrameTest::SetUp();
        directories_ = std::make_unique<CDefaultDirectories>("Velmora", "Zugwerk 6.0");
        config_ = CConfig::standard();
        frame::MainFrame::clearExtensions();
        installDatabases();
    }
    void TearDown() override {
        // The frame goes first, because its sessions were built from *program_ by makeSession.
        frame_.reset();
        program_.reset();
        frame::MainFrame::clearExtensions();
    }
    SettingsRoot root() const { return SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"); }
    // `controller`: game windows over the real game controller.
    DatabaseCenter& makeFrame(bool controller = false) {
        frame::FrameContext ctx{root(), directories_.get(), &config_, nullptr, {}, {}, {}, root_};
        // With a controller, the engine's profile, data and log folders all sit under root_/home,
        // and each game window gets a ControllerSession over that one engine.
        if (controller) {
            session::ProgramEngine::Folders folders;
            folders.profileDir = root_ / "home";
            folders.userData = root_ / "home";
            folders.logs = root_ / "home";
            program_ = std::make_unique<session::ProgramEngine>(nullptr, nullptr, folders);
            ctx.makeSession = [this](const frame::FrameContext&) {
                return std::make_unique<session::ControllerSession>(*program_);
            };
        }
        frame_ = std::make_unique<frame::MainFrame>(std::move(ctx));
        // A game window is opened before showing, so currentGameWindow() has one to return;
        // processEvents lets the show and resize take effect before the tests act.
        frame_->openGameWindow();
        frame_->resize(1000, 700);
        frame_->show();
        QApplication::processEvents();
        return *DatabaseCenter::of(*frame_);
    }
    // A copy of a real collection in the test's folder.
    fs::path collection(const char* rel, const char* name) {
        const fs::path source = testdata::sharedData(rel);
        const fs::path copy = root_ / "home" / name;
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    std::string gameText() { return frame_->currentGameWindow()->session().pgn(); }

    std::unique_ptr<CDefaultDirectories> directories_;
    CConfig config_;
    std::unique_ptr<frame::MainFrame> frame_;
    std::unique_ptr<session::ProgramEngine> program_;
};

TEST_F(DatabaseWindowTest, ACollectionListsScrollsFiltersAndLoadsIntoTheGameWindow) {
    const char* rel = "pgn/human/misc/chesscom-cancer0707.pgn";
    ZW_NEED_SHARED_DATA(testdata::sharedData(rel));
    DatabaseCenter& center = makeFrame();
    ASSERT_NE(frame_->findChild<QMenu*>("DatabaseMenu"), nullptr);
    DatabaseWindow* w = center.open(QString::fromStdString(collection(rel, "books.pgn").string()));
    ASSERT_NE(w, nullptr);
    GamesModel& model = w->model();
    // Only a batch is listed until the view scrolls.
    EXPECT_EQ(model.rowCount(), GamesModel::kBatch);
    EXPECT_FALSE(model.complete());
    // Scrolling to the bottom asks the model for the next batch; the wait gives the fetch up to 5
    // s.
    w->table()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() > GamesModel::kBatch; }, 5000));
    while (model.canFetchMore({})) model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 1667);  // the count pgn-extract gives for this file

    // The filter dialog, filled in as a user would.
    QTimer::singleShot(0, [] {
        // A zero-delay timer fires only once events run, here inside openFilter's modal loop, so
        // the filter dialog is then the active modal widget. An ASSERT here leaves only the
        // lambda.
        auto* d = qobject_cast<FilterDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>("Player1")->setText("CANCER0707");
        d->findChildren<QRadioButton*>().first()->setChecked(true);  // as White
        d->findChild<QLineEdit*>("Date")->setText("2011-2013");
        d->accept();
    });
    // Returns after the dialog is accepted, with the model already holding the filtered list.
    w->openFilter();
    const int filtered = model.rowCount();
    const QStringList first = model.rowTexts(0);
    EXPECT_GT(filtered, 100);
    EXPECT_LT(filtered, 778);  // 2011-2013 hold 778 games of either colour
    for (int r = 0; r < filtered; ++r) {
        const QStringList t = model.rowTexts(r);
        // Column 4 holds White and column 2 the date; the year is taken from its first four
        // characters, e.g. a date starting 2012 gives 2012.
        EXPECT_TRUE(t[4].startsWith("cancer0707", Qt::CaseInsensitive)) << r;
        EXPECT_TRUE(t[2].left(4).toInt() >= 2011 && t[2].left(4).toInt() <= 2013) << r;
    }

    // Load: the game window shows the game; the next one follows.
    w->selectRow(1);
    w->command("LoadGame")->trigger();
    // The database pointer of the row LoadGame just loaded; the center's link for the game window
    // must hold the same value.
    const TAVXDBPTR loaded = model.pointer(1);
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(center.link(frame_->currentGameWindow()).pointer, loaded);
    const std::string text = gameText();
    // Column 5 holds Black, and anything from " (" on is cut, so "Name (x)" is looked for as
    // "Name" in the PGN's Black tag.
    EXPECT_NE(text.find("[Black \"" + model.rowTexts(1)[5].section(" (", 0, 0).toStdString()),
              std::string::npos)
        << text;
    center.loadNeighbour(1);
    EXPECT_EQ(center.link(frame_->currentGameWindow()).pointer, model.pointer(2));
    EXPECT_FALSE(first.isEmpty());
}

TEST_F(DatabaseWindowTest, SavingIntoADatabaseAndAPgnFileNeitherLosesNorRepeatsTheGame) {
    const char* rel = "pgn/human/misc/pychess-world_matches.pgn";
    ZW_NEED_SHARED_DATA(testdata::sharedData(rel));
    DatabaseCenter& center = makeFrame();
    DatabaseWindow* source =
        center.open(QString::fromStdString(collection(rel, "wm.pgn").string()));
    ASSERT_NE(source, nullptr);
    source->selectRow(10);
    source->command("LoadGame")->trigger();
    // White of the loaded game, column 4 of row 10, used to recognise it in the new database.
    const std::string white = source->model().rowTexts(10)[4].toStdString();

    DatabaseWindow* tdb =
        center.create(QString::fromStdString((root_ / "home" / "mine.tdb").string()), "mine");
    ASSERT_NE(tdb, nullptr);
    // saveGameAs adds the game and links the game window to the new database, so the next saveGame
    // writes over that entry and the count stays 1.
    ASSERT_TRUE(center.saveGameAs(tdb, false));
    ASSERT_TRUE(center.saveGame());  // through the link: replaced, not added
    EXPECT_EQ(tdb->model().rowCount(), 1);
    // rfind at position 0 is a prefix test: the stored White must begin with the source's White.
    EXPECT_EQ(tdb->model().rowTexts(0)[4].toStdString().rfind(white, 0), 0u);

    const fs::path pgnPath = root_ / "home" / "mine.pgn";
    DatabaseWindow* pgn = center.create(QString::fromStdString(pgnPath.string()), "text");
    ASSERT_NE(pgn, nullptr);
    ASSERT_TRUE(center.saveGameAs(pgn, false));
    ASSERT_TRUE(center.saveGame());
    EXPECT_EQ(pgn->model().rowCount(), 1);
    EXPECT_TRUE(pgn->doc().save({}));
    // appendToPgn adds the current game once more. After the document is saved and reread, the
    // list holds two rows.
    ASSERT_TRUE(
        center.appendToPgn(QString::fromStdString(pgnPath.string())));  // goes through the document
    ASSERT_TRUE(pgn->doc().save({}));
    pgn->restart();
    EXPECT_EQ(pgn->model().rowCount(), 2);
    const std::string written = read(pgnPath);
    // The description given to create is written as the file's first line, ending in CR LF.
    EXPECT_EQ(written.rfind("%DESC: text\r\n", 0), 0u);

    // The open databases come back with the next main window.
    frame_.reset();
    // The collection and both new databases are reopened; the wait lets them arrive after
    // makeFrame returns.
    DatabaseCenter& again = makeFrame();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.windows().size() == 3; }, 5000));
}

TEST_F(DatabaseWindowTest, ExportShowsProgressAndWritesTheFilteredGames) {
    const char* rel = "pgn/human/misc/chesscom-cancer0707.pgn";
    ZW_NEED_SHARED_DATA(testdata::sharedData(rel));
    DatabaseCenter& center = makeFrame();
    DatabaseWindow* w = center.open(QString::fromStdString(collection(rel, "cc.pgn").string()));
    ASSERT_NE(w, nullptr);
    w->command("Export")->trigger();
    auto* dialog = w->findChild<ExportDialog*>();
    ASSERT_NE(dialog, nullptr);
    const fs::path out = root_ / "home" / "out.pgn";
    dialog->setProperty("quiet", true);
    dialog->setDestination(QString::fromStdString(out.string()));
    QStringList seen;
    auto* label = dialog->findChild<QLabel*>("Progress");
    // Samples the progress label every 20 ms. A non-empty list then shows the event loop ran
    // during the export.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { seen << label->text(); });
    ticker.start(20);
    // Accepts whatever modal dialog is active once events run, so the test is not left waiting on
    // one.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
    });
    // The export runs on a worker: start() returns at once, and the list keeps
    // reading its rows from the same document meanwhile.
    GamesModel& model = w->model();
    // The comma operator runs fillTo(901) first, so row 900 is loaded before its texts are taken;
    // both rows are read before the export starts.
    const QStringList row5 = model.rowTexts(5), row900 = (model.fillTo(901), model.rowTexts(900));
    dialog->start();
    // start() has returned while the worker runs: the window is busy and its filter command is
    // disabled.
    EXPECT_TRUE(dialog->running());
    EXPECT_TRUE(w->busy());
    EXPECT_FALSE(w->command("GamesFilter")->isEnabled());
    int reads = 0;
    while (dialog->running()) {
        model.fillTo(0);
        // Rows out of the cache are read while the export holds the document between games.
        QStringList a = model.rowTexts(5), b = model.rowTexts(900);
        EXPECT_EQ(a, row5);
        EXPECT_EQ(b, row900);
        ++reads;
        // Processes events for 5 ms, so the ticker and the dialog can update between reads.
        QTest::qWait(5);
        for (int r = 300; r < 600; ++r) model.rowTexts(r);  // push rows 5 and 900 out
    }
    ticker.stop();
    // More than two passes show that reads went on during the export.
    EXPECT_GT(reads, 2);
    EXPECT_FALSE(seen.isEmpty());  // the timer fired while the export ran
    EXPECT_EQ(dialog->resultText(), "Export completed !");
    EXPECT_EQ(label->text(), "1667");
    auto exported = db::openDatabase(out);
    ASSERT_TRUE(exported.doc);
    int n = 0;
    // Counting every game of the written file shows the whole collection went out.
    for (int rc = exported.doc->findFirst(false); rc == TAVX_OK; rc = exported.doc->findNext(false))
        ++n;
    EXPECT_EQ(n, 1667);
    // Onto its own source: refused, the source unchanged.
    const std::string before = read(w->doc().path());
    dialog->setDestination(QString::fromStdString(w->doc().path().string()));
    dialog->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->running(); }, 60000));
    EXPECT_NE(dialog->resultText().indexOf("own database"), -1)
        << dialog->resultText().toStdString();
    EXPECT_EQ(read(w->doc().path()), before);
}

TEST_F(DatabaseWindowTest, AStoppedOrFailedExportLeavesNoFileAndSaysWhy) {
    const char* rel = "pgn/human/misc/chesscom-cancer0707.pgn";
    ZW_NEED_SHARED_DATA(testdata::sharedData(rel));
    DatabaseCenter& center = makeFrame();
    DatabaseWindow* w = center.open(QString::fromStdString(collection(rel, "cc.pgn").string()));
    ASSERT_NE(w, nullptr);
    w->command("Export")->trigger();
    auto* dialog = w->findChild<ExportDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->setProperty("quiet", true);
    struct Case {
        const char* target;
        bool stop;
        const char* result;  // a part of the result text
    };
    const fs::path home = root_ / "home";
    // Two exports are stopped by the user and two fail on a folder that does not exist; for a
    // failure, the result text must name the target path.
    const Case cases[] = {
        {"stopped.pgn", true, "Export stopped after"},
        {"stopped.tdb", true, "Export stopped after"},
        {"missing-folder/out.pgn", false, "missing-folder/out.pgn"},
        {"missing-folder/out.tdb", false, "missing-folder/out.tdb"},
    };
    for (const Case& c : cases) {
        // A new spy per case counts only this case's finished signal.
        QSignalSpy ended(dialog, &ExportDialog::finished);
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
        });
        dialog->setDestination(QString::fromStdString((home / c.target).string()));
        // start() returns at once, so a stop case can reject while the worker is still writing.
        dialog->start();
        // Cancel while it runs: the worker stops after the game it is writing.
        if (c.stop) static_cast<QDialog*>(dialog)->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->running(); }, 60000)) << c.target;
        ASSERT_EQ(ended.size(), 1) << c.target;
        // The first argument of finished is false both for a stop and for a failure.
        EXPECT_FALSE(ended[0][0].toBool()) << c.target;
        EXPECT_NE(dialog->resultText().indexOf(c.result), -1)
            << c.target << ": " << dialog->resultText().toStdString();
        EXPECT_TRUE(dialog->isVisible());  // a stop ends the export, not the dialog
        // No file in home may start with the target's stem, e.g. stopped for stopped.pgn or out
        // for missing-folder/out.pgn, so no partial output is left.
        for (const auto& e : fs::directory_iterator(home))
            EXPECT_EQ(e.path().filename().string().rfind(fs::path(c.target).stem().string(), 0),
                      std::string::npos)
                << e.path();
    }
    EXPECT_FALSE(w->busy());
}

TEST_F(DatabaseWindowTest, APositionSearchListsItsGamesWhenReadyAndLoadsAtThePosition) {
    const char* rel = "pgn/human/misc/pychess-world_matches.pgn";
    ZW_NEED_SHARED_DATA(testdata::sharedData(rel));
    // Built with the real controller, so the loaded game can be asked for its position.
    DatabaseCenter& center = makeFrame(true);
    DatabaseWindow* w = center.open(QString::fromStdString(collection(rel, "wm.pgn").string()));
    ASSERT_NE(w, nullptr);
    // After 1.d4 Nf6 2.c4 e6 3.Nc3 Bb4: reached by different move orders.
    const std::string fen = "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4";
    std::vector<TAVXDBPTR> expected;
    {
        db::DatabaseDoc& doc = w->doc();
        doc.setPositionFilter(fen);
        for (int rc = doc.findFirst(true); rc == TAVX_OK; rc = doc.findNext(true)) {
            TAVXDBPTR p = 0;
            doc.currentPointer(p);
            if (doc.matchesPosition()) expected.push_back(p);
        }
        doc.setPositionFilter({});
    }
    ASSERT_GT(expected.size(), 3u);
    w->currentPosition = [&] { return fen; };
    GamesModel& model = w->model();
    QSignalSpy ready(&model, &GamesModel::listReady);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FilterDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QCheckBox*>("PositionSearch")->setChecked(true);
        d->accept();
    });
    w->openFilter();
    // The search runs in the background: right after the dialog, the list is empty and the model
    // is working.
    EXPECT_TRUE(model.working());
    EXPECT_EQ(model.rowCount(), 0);
    // wait() returns false if listReady came before it started waiting, so the spy's count is
    // checked as well.
    ASSERT_TRUE(ready.wait(60000) || ready.size() == 1);
    std::vector<TAVXDBPTR> listed;
    for (int r = 0; r < model.rowCount(); ++r) listed.push_back(model.pointer(r));
    EXPECT_EQ(listed, expected);

    // A newer request replaces the running one: only the sort's list arrives.
    ready.clear();
    // Restarting starts one search, and sorting at once starts another that replaces it.
    w->doc().setPositionFilter(fen);
    model.restart();
    model.sort(4, Qt::DescendingOrder);
    ASSERT_TRUE(ready.wait(60000) || ready.size() >= 1);
    // The pause gives a list from the replaced search time to arrive; a count of one then shows it
    // was dropped.
    QTest::qWait(50);
    ASSERT_EQ(ready.size(), 1);
    ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size()));
    // Descending by column 4: each row compares greater than or equal to the next.
    for (int r = 1; r < model.rowCount(); ++r)
        EXPECT_GE(QString::localeAwareCompare(model.rowTexts(r - 1)[4], model.rowTexts(r)[4]), 0);

    // Loading a found game shows the position found, not the game's end.
    w->selectRow(2);
    w->command("LoadGame")->trigger();
    auto* session =
        dynamic_cast<session::ControllerSession*>(&frame_->currentGameWindow()->session());
    ASSERT_NE(session, nullptr);
    std::string shown;
    session->controller().game()->get_Position(&shown);
    // Only the first FEN field, the piece placement, is compared, so the move counters and other
    // fields may differ.
    EXPECT_EQ(shown.substr(0, shown.find(' ')), fen.substr(0, fen.find(' ')));
}

TEST_F(DatabaseWindowTest, ReindexAndCompressRunWhileTheWindowAnswers) {
    const char* rel = "pgn/human/misc/chesscom-cancer0707.pgn";
    ZW_NEED_SHARED_DATA(testdata::sharedData(rel));
    DatabaseCenter& center = makeFrame();
    const fs::path tdb = root_ / "home" / "cc.tdb";
    {
        // A .tdb is written from the collection copy with db::exportTo. The source closes at the
        // block's end, before the window opens the .tdb.
        auto source = db::openDatabase(collection(rel, "cc.pgn"));
        ASSERT_TRUE(source.doc);
        ASSERT_FALSE(db::exportTo(*source.doc, tdb, false, {}, [] {
                         return std::string("cc");
                     }).error.failed());
    }
    DatabaseWindow* w = center.open(QString::fromStdString(tdb.string()));
    ASSERT_NE(w, nullptr);
    const QStringList row3 = w->model().rowTexts(3);
    for (const char* command : {"Reindex", "Compress"}) {
        // Runs inside the operation's wait: the window's own event loop goes on.
        struct Seen {
            // Filled in by the timer while the operation runs.
            bool called = false, held = false, saveRefused = false;
        } seen;
        QTimer::singleShot(0, [&] {
            seen.called = true;
            seen.held = w->held();
            w->model().rowTexts(1500);  // not read while held: no wait for the worker
            seen.saveRefused =
                !w->command("DeleteGames")->isEnabled() && !w->command("GamesFilter")->isEnabled();
        });
        // trigger() returns only when the operation ends, after the timer has run inside its wait.
        w->command(command)->trigger();
        EXPECT_TRUE(seen.called) << command;
        EXPECT_TRUE(seen.held) << command;
        EXPECT_TRUE(seen.saveRefused) << command;
        // After each operation the window is released, row 3 reads as before, and the document
        // still counts 1667 games.
        EXPECT_FALSE(w->held());
        EXPECT_EQ(w->model().rowTexts(3), row3) << command;
        EXPECT_EQ(w->doc().countHint(), 1667) << command;
    }
}

TEST_F(DatabaseWindowTest, TheOpenDialogPreviewsTheSelectedCollection) {
    const char* rel = "pgn/human/misc/pychess-world_matches.pgn";
    ZW_NEED_SHARED_DATA(testdata::sharedData(rel));
    makeFrame();
    const fs::path pgn = collection(rel, "wm.pgn");
    const fs::path junk = root_ / "home" / "junk.tdb";
    std::ofstream(junk) << "no games here";
    OpenDatabaseDialog dialog(OpenDatabaseDialog::Open, "All databases (*.tdb *.pgn *.epd)");
    dialog.setDirectory(QString::fromStdString((root_ / "home").string()));
    dialog.show();
    QTreeWidget* games = dialog.preview()->firstGames();
    // selectFile sets the file-name field without changing the list's current item, so the preview
    // comes from the field's textChanged hook.
    dialog.selectFile(QString::fromStdString(pgn.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return games->topLevelItemCount() > 0; }, 10000));
    // Eight rows, because the preview asks for kPreviewGames games.
    EXPECT_EQ(games->topLevelItemCount(), 8);
    auto doc = db::openDatabase(pgn);
    ASSERT_TRUE(doc.doc);
    CPartitur first;
    ASSERT_EQ(doc.doc->findFirst(false), TAVX_OK);
    // The first game read directly from the file must match the preview's first row, compared by
    // White.
    ASSERT_TRUE(doc.doc->loadGame(0, first));
    std::string white;
    first.get_White(&white);
    EXPECT_EQ(games->topLevelItem(0)->text(0).toStdString(), white);
    // A file that is no collection empties the panel.
    dialog.selectFile(QString::fromStdString(junk.string()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return games->topLevelItemCount() == 0; }, 10000));
    EXPECT_TRUE(dialog.preview()->gamesText().isEmpty());
}

}  // namespace
}  // namespace zw::dbui
