/*
 * Holds a TNX match document in memory and lets the user open, edit, save and run it, showing an
 * engine table, a board with two clocks, and log, crosstable and results tabs. Edits go through
 * the dialogs into doc_, and then refreshEngines and refreshStandings redraw both tables from it.
 * Go or resume writes engine profiles into a temporary directory and builds a MatchRunner and a
 * ReportWriter over the same document and log; the runner's hooks feed the reports and the
 * standings. A 250 ms timer polls the runner's first slot to update the board and clocks. Opening
 * a match and editing engines, the level or the parameters are ignored while a match runs, and so
 * is closing the window; window placement is saved when the window closes and restored when it
 * starts.
 */
#include "match_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <cstdio>

#include "board_view.h"
#include "match_dialogs.h"
#include "window_settings.h"
#include "zw/settings/default_directories.h"
#include "zw/tnx/command_line.h"
#include "zw/tnx/match_runner.h"
#include "zw/tnx/reports.h"
#include "zw/tnx/secret_store.h"
#include "zw/tnx/time_control.h"
#include "zw/tnx/tnx_file.h"

namespace zw::tnx {

namespace {
// Every table cell is read-only: the tables only show doc_, and changes reach the document through
// the dialogs.
QTableWidgetItem* cell(const QString& text) {
    auto* i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}
}  // namespace

MatchWindow::MatchWindow() {
    setWindowTitle(tr("TNX"));
    engines_ = new QTableWidget(0, 3);
    engines_->setHorizontalHeaderLabels({tr("Engine"), tr("Profile or command"), tr("Level")});
    engines_->horizontalHeader()->setStretchLastSection(true);
    engines_->setSelectionBehavior(QAbstractItemView::SelectRows);
    engines_->setMinimumHeight(engines_->verticalHeader()->defaultSectionSize() * 5);
    board_ = new BoardView;
    log_ = new QPlainTextEdit;
    log_->setReadOnly(true);  // engine and file texts stay plain text
    // Lines past 20000 blocks are dropped from the top, so a long match cannot grow the log view
    // without limit.
    log_->setMaximumBlockCount(20000);
    crosstable_ = new QTableWidget;
    results_ = new QTableWidget(0, 8);
    results_->setHorizontalHeaderLabels({tr("Engine"), tr("% Win"), tr("Score"), tr("Wht win"),
                                         tr("Blk win"), tr("Draws"), tr("Aborts"), tr("Played")});
    tabs_ = new QTabWidget;
    tabs_->addTab(log_, tr("Log"));
    tabs_->addTab(crosstable_, tr("Crosstable"));
    tabs_->addTab(results_, tr("Results"));
    columns_ = new QSplitter(Qt::Horizontal);
    columns_->addWidget(board_);
    columns_->addWidget(tabs_);
    columns_->setSizes({400, 600});
    rows_ = new QSplitter(Qt::Vertical);
    rows_->addWidget(engines_);
    rows_->addWidget(columns_);
    rows_->setStretchFactor(1, 1);
    setCentralWidget(rows_);
    setAcceptDrops(true);
    // The clocks show clockText(0) until the first refreshGame of a running game replaces it.
    whiteClock_ = new QLabel(clockText(0).c_str());
    blackClock_ = new QLabel(clockText(0).c_str());
    statusBar()->addPermanentWidget(whiteClock_);
    statusBar()->addPermanentWidget(blackClock_);
    buildMenus();
    board_->setAutoFillBackground(true);
    appearance_ = loadAppearance(toolSettings());
    applyAppearance();

    // Each line added to the match log, including warnings from warn, is also appended to the Log
    // tab.
    matchLog_.addListener(
        [this](const std::string& line) { log_->appendPlainText(QString::fromStdString(line)); });
    apartment_ = QtApartment::create();
    connect(&clockTimer_, &QTimer::timeout, this, [this] { refreshGame(); });
    // Polls four times a second; refreshGame returns at once when no game is running.
    clockTimer_.start(250);
    refreshEngines();
    refreshStandings();
    resize(1000, 700);
    // Runs after resize, so saved geometry overrides the 1000x700 default, and splitter sizes are
    // computed against the final height and width.
    restoreWindowSettings();
}

void MatchWindow::saveWindowSettings() const {
    const SettingsRoot root = toolSettings();
    // normalGeometry is the unmaximized rectangle, so a maximized window still stores a size it
    // can be restored to; show 3 marks maximized and 1 normal, and restore checks for 3.
    const QRect n = normalGeometry().isValid() ? normalGeometry() : geometry();
    const FramePlacement p{isMaximized() ? 3 : 1, n.left(), n.top(), n.left() + n.width(),
                           n.top() + n.height()};
    const QList<int> rows = rows_->sizes();
    const QList<int> cols = columns_->sizes();
    // The four numbers are the first pane's size and its minimum, for the row splitter and then
    // the column splitter, e.g. "180,150,400,0".
    const std::string splitters =
        std::to_string(rows.value(0)) + ',' + std::to_string(engines_->minimumHeight()) + ',' +
        std::to_string(cols.value(0)) + ',' + std::to_string(board_->minimumWidth());
    // A failed write is only reported on stderr; closing goes on.
    if (failed(root.writeString(SETTINGS_SECTION, "FrameWnd", formatPlacement(p))) ||
        failed(root.writeString(SETTINGS_SECTION, "Splitters", splitters)))
        std::fprintf(stderr, "tnx: the window's placement could not be saved\n");
}

void MatchWindow::restoreWindowSettings() {
    const SettingsRoot root = toolSettings();
    std::string text;
    if (succeeded(root.readString(SETTINGS_SECTION, "FrameWnd", text)))
        if (const auto p = parsePlacement(text)) {
            // Placement is stored as edges; left 100, top 50, right 1100, bottom 750 becomes a
            // 1000x700 rectangle at 100,50.
            const QRect r(p->left, p->top, p->right - p->left, p->bottom - p->top);
            // Only where a screen still shows it: monitors come and go.
            bool onScreen = false;
            // The geometry is applied if any screen's available area overlaps it at all.
            for (const QScreen* s : QGuiApplication::screens())
                onScreen = onScreen || s->availableGeometry().intersects(r);
            if (onScreen) {
                setGeometry(r);
                if (p->show == 3) setWindowState(windowState() | Qt::WindowMaximized);
            }
        }
    if (succeeded(root.readString(SETTINGS_SECTION, "Splitters", text)))
        if (const auto n = parseNumbers<4>(text)) {
            // The larger of size and minimum is used, so "120,150,400,0" gives a 150 high engine
            // table and a 400 wide board pane.
            const int row = std::max((*n)[0], (*n)[1]);
            const int col = std::max((*n)[2], (*n)[3]);
            // Values outside 1..9999 are ignored, and the second pane gets the rest of the window,
            // never less than 1.
            if (row > 0 && row < 10000) rows_->setSizes({row, std::max(1, height() - row)});
            if (col > 0 && col < 10000) columns_->setSizes({col, std::max(1, width() - col)});
        }
}

void MatchWindow::dragEnterEvent(QDragEnterEvent* e) {
    // Any URL list is accepted here; whether it holds a match file is only checked on drop.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MatchWindow::dropEvent(QDropEvent* e) {
    if (openDropped(e->mimeData()->urls())) e->acceptProposedAction();
}

// Only the first local file ending in ".tnx" is opened and the rest are ignored; the drop is
// rejected when none qualifies or when openMatch refuses, for example while a match runs.
bool MatchWindow::openDropped(const QList<QUrl>& urls) {
    for (const QUrl& url : urls)
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".tnx")))
            return openMatch(url.toLocalFile());
    return false;
}

MatchWindow::~MatchWindow() {
    // The report writer was built over *runner_, so it goes first; then the runner, whose hooks
    // point back into this window.
    reports_.reset();
    runner_.reset();
    std::error_code ec;
    // The temporary profile directory is removed; a failure is swallowed through ec.
    if (!profileDir_.empty()) std::filesystem::remove_all(profileDir_, ec);
}

void MatchWindow::warn(const QString& title, const QString& text) {
    lastError_ = text;
    matchLog_.add((title + ": " + text).toStdString(), true);
    // The message is always recorded and logged as an error; a message box only appears when
    // interactive_ is set, so a run without it never blocks on a dialog.
    if (interactive_) QMessageBox::warning(this, title, text);
}

bool MatchWindow::matchRunning() const {
    // False before the first Go and after the runner has stopped.
    return runner_ && runner_->running();
}

void MatchWindow::buildMenus() {
    auto* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open..."), QKeySequence::Open, this, [this] {
        const QString f =
            QFileDialog::getOpenFileName(this, tr("Open match"), {}, tr("Matches (*.tnx)"));
        if (!f.isEmpty()) openMatch(f);
    });
    // Save writes to the current file and only prompts for a name when the match has never been
    // opened or saved.
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] {
        QString f = file_;
        if (f.isEmpty())
            f = QFileDialog::getSaveFileName(this, tr("Save match"), {}, tr("Matches (*.tnx)"));
        if (!f.isEmpty()) saveMatch(f);
    });
    file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, tr("Save match"), {}, tr("Matches (*.tnx)"));
        if (!f.isEmpty()) saveMatch(f);
    });
    file->addSeparator();
    file->addAction(tr("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    auto* match = menuBar()->addMenu(tr("&Match"));
    auto* tools = addToolBar(tr("Match"));
    // The same QAction goes into the menu and, when asked, the toolbar, so both trigger the same
    // lambda.
    auto add = [&](const QString& text, auto fn, bool toolbar = false) {
        QAction* a = match->addAction(text, this, fn);
        if (toolbar) tools->addAction(a);
        return a;
    };
    add(
        tr("&Go"), [this] { go(); }, true);
    add(
        tr("&Pause"), [this] { pauseOrResume(); }, true);
    add(tr("Adjudicate..."), [this] { adjudicate(); });
    add(
        tr("Abort..."),
        [this] {
            if (QMessageBox::question(this, tr("Abort"), tr("Abort the match?")) ==
                QMessageBox::Yes)
                abortMatch();
        },
        true);
    match->addSeparator();
    add(tr("&Add Engine..."), [this] { addEngine(); });
    add(tr("&Delete Engine"), [this] { deleteEngine(); });
    add(tr("Engine &properties..."), [this] { editEngine(); });
    add(tr("&Level ..."), [this] { editLevel(); });
    add(tr("Match parameters..."), [this] { editParameters(); });
    add(tr("&Edit relayon.ini"), [this] {
        // The adapter's own engine list, in the user's editor (never through a shell).
        CDefaultDirectories dirs("Velmora", "Zugwerk 6.0");
        const QString file = QString::fromStdString(
            (dirs.path(CDefaultDirectories::EnginesPath) / "relayon.ini").string());
        // A missing file and a file no application would open both end in the same warning.
        if (!QFileInfo::exists(file) || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            warn(tr("Edit relayon.ini"), tr("Cannot open %1").arg(file));
    });
    add(tr("&Engine import wizard..."), [this] {
        QMessageBox::information(this, tr("Engine import"),
                                 tr("To import engines, start Zugwerk and import from the Extra -> "
                                    "Import engine wizard menu."));
    });
    match->addSeparator();
    add(tr("&Appearance..."), [this] {
        // The dialog edits its own copy, so cancelling leaves the window unchanged.
        AppearanceDialog d(appearance_, this);
        if (d.exec() == QDialog::Accepted) setAppearance(d.result());
    });
}

void MatchWindow::applyAppearance() {
    const auto& v = appearance_.views;
    applyViewStyle(engines_, v[EngineListView]);
    applyViewStyle(log_, v[LogView]);
    applyViewStyle(crosstable_, v[TablesView]);
    // The crosstable and the results share the one tables style.
    applyViewStyle(results_, v[TablesView]);
    applyViewStyle(board_, v[BoardNamesView]);
}

void MatchWindow::setAppearance(const Appearance& a) {
    appearance_ = a;
    applyAppearance();
    // Even when saving fails, the new appearance stays in effect for this session.
    if (!saveAppearance(toolSettings(), a))
        std::fprintf(stderr, "tnx: the appearance could not be saved\n");
}

// The file is read into a local document, so a failed load leaves doc_, file_ and the title as
// they were; nothing is opened while a match runs.
bool MatchWindow::openMatch(const QString& file) {
    if (matchRunning()) return false;
    MatchDocument d;
    if (const auto err = loadTnx(file.toStdString(), d); !err.empty()) {
        warn(tr("Open match"), QString::fromStdString(err));
        return false;
    }
    // The FTP password is not stored in the match file; when the file has none it is fetched from
    // the secret store by host and user.
    if (d.params.ftpPassword.empty())
        d.params.ftpPassword = loadFtpPassword(d.params.ftpHost, d.params.ftpUser);
    doc_ = std::move(d);
    file_ = file;
    setWindowTitle(tr("TNX - %1").arg(file));
    refreshEngines();
    refreshStandings();
    return true;
}

bool MatchWindow::saveMatch(const QString& file) {
    if (!doc_.params.ftpPassword.empty()) {
        std::string warning;
        // The password goes to the secret store before the file is written; a warning from the
        // store is logged but does not stop the save.
        storeFtpPassword(doc_.params.ftpHost, doc_.params.ftpUser, doc_.params.ftpPassword,
                         warning);
        if (!warning.empty()) matchLog_.add(warning, true);
    }
    if (failed(saveTnx(file.toStdString(), doc_))) {
        warn(tr("Save match"), tr("Cannot write %1").arg(file));
        return false;
    }
    // file_ changes only after a successful write, so a later Save keeps targeting the last good
    // file.
    file_ = file;
    return true;
}

void MatchWindow::refreshEngines() {
    engines_->setRowCount(static_cast<int>(doc_.engines.size()));
    for (int i = 0; i < engines_->rowCount(); ++i) {
        const auto& e = doc_.engines[static_cast<std::size_t>(i)];
        engines_->setItem(i, 0, cell(QString::fromStdString(e.name)));
        engines_->setItem(i, 1,
                          cell(QString::fromStdString(e.spec.empty() ? e.profileKey : e.spec)));
        // An engine without its own level shows the match level, so editLevel has to redraw this
        // table.
        engines_->setItem(i, 2, cell(levelWords(e.ownLevel ? e.level : doc_.level)));
    }
}

void MatchWindow::refreshStandings() {
    const auto& st = doc_.standings;
    // Clamped to both counts, so standings sized for another engine list never index past
    // doc_.engines.
    const int n = std::min<int>(st.engines(), static_cast<int>(doc_.engines.size()));
    crosstable_->setRowCount(n);
    crosstable_->setColumnCount(n + 1);
    results_->setRowCount(n);
    QStringList heads;
    // Column heads are zero-padded positions, "01", "02", …, followed by a Total column.
    for (int i = 0; i < n; ++i) heads << QString("%1").arg(i + 1, 2, 10, QChar('0'));
    heads << tr("Total");
    crosstable_->setHorizontalHeaderLabels(heads);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromStdString(doc_.engines[static_cast<std::size_t>(i)].name);
        crosstable_->setVerticalHeaderItem(i, new QTableWidgetItem(name));
        for (int j = 0; j < n; ++j)
            crosstable_->setItem(
                i, j,
                cell(i == j ? QString() : QString::number(st.halfPoints(i, j) / 2.0, 'f', 1)));
        crosstable_->setItem(i, n, cell(QString::number(st.total(i), 'f', 1)));
        const auto& t = st.tally(i);
        const QString row[] = {name,
                               QString::number(t.winPercent(), 'f', 1),
                               QString::number(t.score(), 'f', 1),
                               QString::number(t.whiteWins),
                               QString::number(t.blackWins),
                               QString::number(t.draws),
                               QString::number(t.aborts),
                               QString::number(t.played)};
        // Eight values, matching the eight headers set in the constructor.
        for (int c = 0; c < 8; ++c) results_->setItem(i, c, cell(row[c]));
    }
}

void MatchWindow::refreshGame() {
    // Only slot 0 is shown; when its game is not running the board and clocks keep their last
    // contents.
    if (!runner_ || runner_->slotCount() == 0) return;
    const auto live = runner_->live(0);
    if (!live.running) return;
    board_->setGame(QString::fromStdString(live.fen), QString::fromStdString(live.record.white),
                    QString::fromStdString(live.record.black));
    whiteClock_->setText(QString::fromStdString(clockText(live.clockMs[0])));
    blackClock_->setText(QString::fromStdString(clockText(live.clockMs[1])));
}

bool MatchWindow::startRunner(bool resume) {
    // Engines of the engine dialog get private profiles, numbered by position.
    for (std::size_t i = 0; i < doc_.engines.size(); ++i)
        if (!doc_.engines[i].spec.empty())
            doc_.engines[i].profileKey = "tnx-engine-" + std::to_string(i + 1);
    if (profileDir_.empty()) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tnx-profiles.XXXXXX").string();
        // mkdtemp replaces the XXXXXX and creates the directory; it is made once per window and
        // reused on later starts, and stays empty when creation fails.
        if (mkdtemp(tmpl.data())) profileDir_ = tmpl;
    }
    std::vector<std::string> dirs;
    if (const auto err = writeEngineProfiles(doc_, profileDir_, dirs); !err.empty()) {
        warn(tr("Go"), QString::fromStdString(err));
        return false;
    }
    // The old report writer refers to the old runner, so it is dropped before runner_ is replaced.
    reports_.reset();
    runner_ = std::make_unique<MatchRunner>(doc_, matchLog_, dirs);
    // Learning data goes to Zugwerk's learning directory unless the runner already has a
    // directory.
    if (runner_->learningDir.empty())
        runner_->learningDir = CDefaultDirectories("Velmora", "Zugwerk 6.0")
                                   .directory(CDefaultDirectories::LearningPath);
    reports_ = std::make_unique<ReportWriter>(doc_, *runner_, matchLog_);
    if (!doc_.params.htmlDir.empty()) {
        bool existing = false;
        // prepare reports through existing whether the HTML directory already has content; on a
        // fresh start the user must confirm before it is overwritten, while a resume never asks.
        if (const auto err = reports_->prepare(&existing); !err.empty()) {
            warn(tr("Go"), QString::fromStdString(err));
            return false;
        }
        if (existing && !resume &&
            QMessageBox::question(
                this, tr("Go"),
                tr("Warning !  The html directory you have selected is not empty, do "
                   "you want to overwrite the existing contents ?")) != QMessageBox::Yes)
            return false;
    }
    // Hooks are set before start so the first game is already reported.
    runner_->hooks.gameStarted = [this](const GameRecord& g) { reports_->gameStarted(g); };
    runner_->hooks.gameChanged = [this](int slot) { reports_->gameChanged(slot); };
    runner_->hooks.gameFinished = [this](const GameRecord& g) {
        reports_->gameFinished(g);
        // The tables are redrawn after every finished game, not only when the match ends.
        refreshStandings();
    };
    runner_->hooks.matchEnded = [this] {
        reports_->matchEnded();
        // Ended from inside the runner: the window reacts once it has returned.
        QTimer::singleShot(0, this, [this] { runnerEnded(); });
    };
    if (const auto err = runner_->start(resume); !err.empty()) {
        warn(tr("Go"), QString::fromStdString(err));
        return false;
    }
    refreshStandings();
    return true;
}

void MatchWindow::runnerEnded() {
    // Also runs after an abort or a normal end; only a paused match gets the status hint.
    refreshStandings();
    if (doc_.state == MatchState::Paused)
        statusBar()->showMessage(tr("The match has been paused; save it to resume it later."));
}

void MatchWindow::go() {
    if (matchRunning()) return;
    // Go on a paused match starts over, so it asks first; a resume goes through Pause instead.
    if (doc_.state == MatchState::Paused &&
        QMessageBox::question(
            this, tr("Go"),
            tr("Match is paused, are you sure you want to restart the match from the "
               "beginning, this clear all old results?  Click Yes to continue or No "
               "to cancel.")) != QMessageBox::Yes)
        return;
    if (doc_.engines.size() < 2) {
        warn(tr("Go"), tr("At least two engines are needed."));
        return;
    }
    if (doc_.params.logFile.empty() || doc_.params.pgnFile.empty()) {
        warn(tr("Go"), tr("Unable to start match. first select a database and logfile !"));
        return;
    }
    // The state is reset before a non-resuming start; startRunner shows its own warnings, so its
    // result is not needed here.
    doc_.state = MatchState::Idle;
    startRunner(false);
}

void MatchWindow::pauseOrResume() {
    if (matchRunning()) {
        // The one action pauses a running match and resumes a paused one; otherwise it does
        // nothing.
        runner_->pause();
    } else if (doc_.state == MatchState::Paused) {
        startRunner(true);
    }
}

void MatchWindow::abortMatch() {
    if (matchRunning()) runner_->abort();
}

void MatchWindow::adjudicate() {
    if (!matchRunning()) return;
    const auto live = runner_->live(0);
    if (!live.running) return;
    // The dialog preselects a result from the two engines' current scores.
    AdjudicateDialog d(adjudicationPreselection(live.scores[0], live.scores[1]), this);
    // The game may end while the dialog is open, so the runner is checked again before it is told.
    if (d.exec() == QDialog::Accepted && matchRunning()) runner_->adjudicate(0, d.choice());
}

void MatchWindow::addEngine() {
    if (matchRunning()) return;
    EngineEntry e;
    EngineDialog d(e, this);
    if (d.exec() != QDialog::Accepted) return;
    if (const QString err = d.apply(e, doc_.params); !err.isEmpty()) {
        warn(tr("Add Engine"), err);
        return;
    }
    doc_.engines.push_back(e);
    // Adding an engine changes the field, so the standings are resized and all finished games are
    // cleared.
    doc_.standings.reset(static_cast<int>(doc_.engines.size()));
    doc_.finished.clear();
    refreshEngines();
    refreshStandings();
}

void MatchWindow::editEngine() {
    const int row = engines_->currentRow();
    if (matchRunning() || row < 0 || row >= static_cast<int>(doc_.engines.size())) return;
    // The dialog is built from the stored entry, and apply writes straight back into it and into
    // the match parameters.
    EngineEntry& e = doc_.engines[static_cast<std::size_t>(row)];
    EngineDialog d(e, this);
    if (d.exec() != QDialog::Accepted) return;
    if (const QString err = d.apply(e, doc_.params); !err.isEmpty())
        warn(tr("Engine properties"), err);
    // The table is redrawn whether or not apply reported an error; standings are kept, since the
    // field itself is unchanged.
    refreshEngines();
}

void MatchWindow::deleteEngine() {
    const int row = engines_->currentRow();
    if (matchRunning() || row < 0 || row >= static_cast<int>(doc_.engines.size())) return;
    // Deletes the selected row and, as with adding, clears all results.
    doc_.engines.erase(doc_.engines.begin() + row);
    doc_.standings.reset(static_cast<int>(doc_.engines.size()));
    doc_.finished.clear();
    refreshEngines();
    refreshStandings();
}

void MatchWindow::editParameters() {
    if (matchRunning()) return;
    MatchParametersDialog d(doc_.params, this);
    // On acceptance the whole parameter set is replaced by the dialog's result.
    if (d.exec() == QDialog::Accepted) doc_.params = d.result();
}

void MatchWindow::editLevel() {
    if (matchRunning()) return;
    LevelDialog d(doc_.level, this);
    if (d.exec() != QDialog::Accepted) return;
    if (const QString err = d.apply(doc_.level); !err.isEmpty()) warn(tr("Level"), err);
    refreshEngines();
}

void MatchWindow::closeEvent(QCloseEvent* e) {
    if (matchRunning()) {
        QMessageBox::information(
            this, tr("TNX"),
            tr("A match is in progress, first abort the match before exiting this "
               "application."));
        // The window stays open while a match runs; settings are saved only when it actually
        // closes.
        e->ignore();
        return;
    }
    saveWindowSettings();
    e->accept();
}

}  // namespace zw::tnx
