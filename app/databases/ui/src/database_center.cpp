/*
 * Attached as a child of one main window, DatabaseCenter builds the "&Database" menu, opens each
 * database into a DatabaseWindow inside the frame's MDI area, and keeps the link from every game
 * window to the database id and game pointer it was loaded from or saved to. Loading and saving go
 * through the window's document while holding its access() mutex, and saving first stops the
 * list's worker search or sort. The list of open paths and the column widths per database kind are
 * written under the "Databases" section of the frame's settings root. While openQuietly runs,
 * quietError_ diverts every error text away from message boxes.
 */
#include "zw/databases_ui/database_center.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>
#include <fstream>
#include <mutex>

#include "game_window.h"
#include "main_frame.h"
#include "zw/atomic_file.h"
#include "zw/databases/export.h"
#include "zw/databases_ui/database_window.h"
#include "zw/databases_ui/dialogs.h"
#include "zw/databases_ui/games_model.h"
#include "zw/databases_ui/open_dialog.h"
#include "zw/partitur/partitur.h"
#include "zw/session/controller_session.h"

namespace zw::dbui {
namespace {

// The settings section that holds both the "Open" path list and the "ColumnWidths" record.
constexpr const char* kSection = "Databases";
// Written first in the widths record and compared on load; any other value leaves the widths at
// zero.
constexpr std::uint16_t kWidthsMagic = 17494;

// UTF-8 conversions between the document library's std::string paths and texts and Qt strings.
QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string s(const QString& t) {
    return t.toUtf8().toStdString();
}

const QString kFilters = QObject::tr(
    "All databases (*.tdb *.pgn *.epd);;Zugwerk Database (*.tdb);;PGN Databases (*.pgn);;EPD "
    "Files (*.epd)");

// Appends the low `bytes` bytes of v, least significant first; for example, v = 0x1234 with bytes
// = 2 appends 0x34 and then 0x12.
void putLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// widths_ starts as three kinds of eleven columns, all zero, before loadWidths overwrites what the
// stored record holds.
DatabaseCenter::DatabaseCenter(frame::MainFrame& frame)
    : QObject(&frame), frame_(frame), widths_(3, std::vector<int>(11, 0)) {
    setObjectName("DatabaseCenter");
    db::initLibrary();
    loadWidths();
    buildMenu();
    // Unsaved text collections are asked about before the program closes.
    frame.installEventFilter(this);
    // Deferred to the first turn of the event loop, so the remembered databases open only once the
    // frame's construction has finished.
    QTimer::singleShot(0, this, [this] { reopenRemembered(); });
}

DatabaseCenter::~DatabaseCenter() = default;

// Found by the object name set in the constructor, among direct children only; null for a frame
// without the extension.
DatabaseCenter* DatabaseCenter::of(frame::MainFrame& frame) {
    return frame.findChild<DatabaseCenter*>("DatabaseCenter", Qt::FindDirectChildrenOnly);
}

// The first database window that refuses to close ignores the frame's close event and consumes it,
// so the frame stays open and the remaining windows are not asked.
bool DatabaseCenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &frame_ && event->type() == QEvent::Close) {
        for (DatabaseWindow* w : windows()) {
            if (!w->maySafelyClose()) {
                event->ignore();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Each frame built afterwards gets its own center; it is parented to the frame and so is deleted
// with it.
void installDatabases() {
    frame::MainFrame::addExtension([](frame::MainFrame& f) { new DatabaseCenter(f); });
}

void DatabaseCenter::buildMenu() {
    menu_ = new QMenu(tr("&Database"), &frame_);
    menu_->setObjectName("DatabaseMenu");
    // Creates a named menu action so that it can be found by findChild, with an optional shortcut
    // and its slot connected on this object.
    auto add = [this](const char* name, const QString& text, auto slot, QKeySequence key = {}) {
        auto* a = menu_->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(
        "OpenDatabase", tr("&Open Database ..."),
        [this] {
            OpenDatabaseDialog dialog(OpenDatabaseDialog::Open, kFilters, &frame_);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                open(dialog.selectedFiles().first());
        },
        QKeySequence(Qt::CTRL | Qt::Key_L));
    add("NewDatabase", tr("&New Database..."), [this] {
        OpenDatabaseDialog dialog(OpenDatabaseDialog::New, kFilters, &frame_);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        QString path = dialog.selectedFiles().first();
        // A name without an extension becomes a native .tdb database.
        if (QFileInfo(path).suffix().isEmpty()) path += ".tdb";
        bool ok = false;
        const QString description = QInputDialog::getText(&frame_, tr("Database comment"),
                                                          tr("Short description of the database"),
                                                          QLineEdit::Normal, QString(), &ok);
        // Cancelling the description prompt abandons the creation; the text is cut to the
        // library's description limit.
        if (ok) create(path, description.left(TAVX_MAX_DESCRIPTION));
    });
    add("EnterDatabase", tr("Enter &Database"), [this] {
        const auto list = windows();
        // With no database open, the command falls back to the Open Database dialog.
        if (list.isEmpty()) return menu_->findChild<QAction*>("OpenDatabase")->trigger();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(list.first()->parentWidget())) {
            sub->showNormal();
            sub->mdiArea()->setActiveSubWindow(sub);
        }
    });
    menu_->addSeparator();
    add("SaveGame", tr("&Save Game"), [this] { saveGame(); });
    add("SaveGameAs", tr("Save Game &As..."), [this] { saveGameAs(); });
    add("SaveGameAsPgn", tr("Save Game As PGN..."), [this] {
        const QString path = QFileDialog::getSaveFileName(
            &frame_, tr("Save Game As PGN"), QString(), tr("PGN Files (*.pgn);;All Files (*)"));
        if (!path.isEmpty())
            saveAsPgn(path.endsWith(".pgn", Qt::CaseInsensitive) ? path : path + ".pgn");
    });
    add("AppendGameToPgn", tr("Append Game To PGN..."), [this] {
        const QString path = QFileDialog::getSaveFileName(
            &frame_, tr("Append Game To PGN"), QString(), tr("PGN Files (*.pgn);;All Files (*)"),
            nullptr, QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty()) appendToPgn(path);
    });
    menu_->addSeparator();
    add("LoadNextGame", tr("Load &Next Game"), [this] { loadNeighbour(1); });
    add("LoadPreviousGame", tr("Load &Previous Game"), [this] { loadNeighbour(-1); });
    // The menu goes before Tools when the frame has that menu, otherwise at the end of the menu
    // bar.
    QMenu* tools = frame_.menu("ToolsMenu");
    if (tools)
        frame_.menuBar()->insertMenu(tools->menuAction(), menu_);
    else
        frame_.menuBar()->addMenu(menu_);
}

// Searches recursively, so windows nested inside MDI subwindows are found, in Qt's child order.
QList<DatabaseWindow*> DatabaseCenter::windows() const {
    return frame_.findChildren<DatabaseWindow*>();
}

DatabaseWindow* DatabaseCenter::windowOf(std::uint32_t id) const {
    for (DatabaseWindow* w : windows())
        if (w->doc().id() == id) return w;
    return nullptr;
}

// In quiet mode the text replaces whatever error was stored before, and no box is shown.
void DatabaseCenter::showError(const QString& text) const {
    if (quietError_) {
        *quietError_ = s(text);
        return;
    }
    QMessageBox::warning(&frame_, tr("Database"), text);
}

// The error string is written only when open reports something; a read-only fallback writes its
// notice there even though a window is returned.
DatabaseWindow* DatabaseCenter::openQuietly(const QString& path, std::string& error) {
    quietError_ = &error;
    DatabaseWindow* w = open(path);
    quietError_ = nullptr;
    return w;
}

DatabaseWindow* DatabaseCenter::open(const QString& path) {
    // The same file twice would give two documents with separate edits.
    for (DatabaseWindow* w : windows()) {
        if (db::sameFile(w->doc().path(), s(path))) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                sub->mdiArea()->setActiveSubWindow(sub);
            return w;
        }
    }
    db::OpenResult r = db::openDatabase(s(path));
    if (!r.doc) {
        showError(q(r.error.message()));
        return nullptr;
    }
    // During startup reopening, a read-only fallback is not announced.
    if (r.readOnlyFallback && !reopening_)
        showError(
            tr("The database is already open or has the 'read only' attibute. Database is "
               "opened for 'read only' !"));
    auto* window = new DatabaseWindow(std::move(r.doc));
    window->currentPosition = [this] { return currentFen(); };
    // widths_ has three rows, and the document's kind value is used directly as the row index.
    window->applyColumnWidths(widths_[static_cast<std::size_t>(window->doc().kind())]);
    connect(window, &DatabaseWindow::loadRequested, this, &DatabaseCenter::loadInto);
    connect(window, &DatabaseWindow::widthsChanged, this, &DatabaseCenter::storeWidths);
    // Deferred so that, by the time the list is rewritten, the destroyed window no longer counts
    // among the frame's children.
    connect(window, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { rememberOpen(); }); });
    QMdiSubWindow* sub = frame_.addDocumentWindow(window);
    if (sub) sub->resize(760, 420);
    window->show();
    rememberOpen();
    return window;
}

DatabaseWindow* DatabaseCenter::create(const QString& path, const QString& description) {
    const db::DbError e = db::createDatabase(s(path), s(description));
    if (e.failed()) {
        showError(q(e.message()));
        return nullptr;
    }
    return open(path);
}

// Paths are joined with a trailing newline each, in the order windows() returns them.
void DatabaseCenter::rememberOpen() const {
    std::string list;
    for (DatabaseWindow* w : windows()) list += w->doc().path().string() + "\n";
    frame_.context().root.writeString(kSection, "Open", list);
}

// Empty segments, including the one after the final newline, are skipped; the closing rememberOpen
// rewrites the list so that missing files drop out of it.
void DatabaseCenter::reopenRemembered() {
    std::string list;
    if (failed(frame_.context().root.readString(kSection, "Open", list))) return;
    reopening_ = true;
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find('\n', pos);
        if (end == std::string::npos) end = list.size();
        const std::string path = list.substr(pos, end - pos);
        pos = end + 1;
        // A database that went away is dropped from the list, not shown as an error.
        if (!path.empty() && std::filesystem::exists(path)) open(q(path));
    }
    reopening_ = false;
    rememberOpen();
}

// Expected layout, little-endian: magic (2 bytes), a value of at least 3 (2), the kind count 3
// (4), then three 48-byte blocks, each a column count of 11 (4) followed by eleven widths (4
// each), 152 bytes in all.
void DatabaseCenter::loadWidths() {
    Bytes raw;
    if (failed(frame_.context().root.readBinary(kSection, "ColumnWidths", raw))) return;
    auto u = [&raw](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint32_t>(raw[at + static_cast<std::size_t>(i)]) << (8 * i);
        return v;
    };
    if (raw.size() < 8 || u(0, 2) != kWidthsMagic || u(2, 2) < 3 || u(4, 4) != 3) return;
    if (raw.size() < 8 + 3 * 48) return;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t at = 8 + k * 48;
        // A bad block stops reading; kinds before it keep their loaded widths and later ones stay
        // zero.
        if (u(at, 4) != 11) return;
        for (std::size_t c = 0; c < 11; ++c)
            widths_[k][c] = static_cast<int>(std::min<std::uint32_t>(u(at + 4 + c * 4, 4), 4000));
    }
}

// The window's widths overwrite at most eleven columns of its kind, and then the whole three-kind
// record is rewritten in the layout loadWidths reads, with negative widths stored as 0.
void DatabaseCenter::storeWidths(DatabaseWindow* w) {
    auto& row = widths_[static_cast<std::size_t>(w->doc().kind())];
    const auto now = w->columnWidths();
    for (std::size_t c = 0; c < now.size() && c < row.size(); ++c) row[c] = now[c];
    std::vector<std::uint8_t> raw;
    putLe(raw, kWidthsMagic, 2);
    putLe(raw, 3, 2);
    putLe(raw, 3, 4);
    for (const auto& r : widths_) {
        putLe(raw, 11, 4);
        for (int v : r) putLe(raw, static_cast<std::uint32_t>(std::max(0, v)), 4);
    }
    frame_.context().root.writeBinary(kSection, "ColumnWidths", raw);
}

// The session's raw game record is preferred; when it is empty or does not load, the game is
// rebuilt from the session's PGN.
bool DatabaseCenter::gameOfWindow(frame::GameWindow* w, CPartitur& game) const {
    if (!w) return false;
    const std::string record = w->session().rawGame();
    if (!record.empty() && game.loadRecord(record) == S_OK) return true;
    return game.put_PGN(w->session().pgn()) == S_OK;
}

std::string DatabaseCenter::currentFen() const {
    CPartitur game;
    frame::GameWindow* w = frame_.currentGameWindow();
    if (!gameOfWindow(w, game)) return {};
    // The game is moved to the window's current move, so the FEN is the displayed position; the
    // result is empty when there is no game window.
    game.put_CurrentMoveIndex(w->session().moveIndex());
    std::string fen;
    game.get_Position(&fen);
    return fen;
}

void DatabaseCenter::setLink(frame::GameWindow* w, GameLink l) {
    if (!w) return;
    // Only the first link of a window connects its destroyed signal, so each window has one
    // connection, and the map never keeps a deleted window as a key.
    if (links_.find(w) == links_.end())
        connect(w, &QObject::destroyed, this, [this, w] { links_.erase(w); });
    links_[w] = l;
}

QString DatabaseCenter::busyText(DatabaseWindow* w) {
    return tr("%1 is busy with a long operation; try again when it has ended.")
        .arg(q(w->doc().path().filename().string()));
}

// The worker is stopped before the lock is taken, so the save does not wait on a worker that reads
// under the same document; saveGameAs and appendToPgn pass a pointer of 0.
bool DatabaseCenter::saveInto(DatabaseWindow* w, TAVXDBPTR pointer, CPartitur& game) {
    // A search or sort of the list may be reading the document on its worker.
    w->model().stopWork();
    std::lock_guard lock(w->doc().access());
    if (w->doc().saveGame(pointer, game)) return true;
    showError(q(w->doc().lastError().message()));
    return false;
}

GameLink DatabaseCenter::link(frame::GameWindow* w) const {
    const auto it = links_.find(w);
    return it == links_.end() ? GameLink{} : it->second;
}

void DatabaseCenter::loadInto(DatabaseWindow* window, TAVXDBPTR pointer) {
    frame::GameWindow* target = frame_.currentGameWindow();
    // Without a current game window, a new one is opened for the game.
    if (!target) target = frame_.openGameWindow();
    if (!target) return;
    if (window->held()) {
        showError(busyText(window));
        return;
    }
    CPartitur game;
    bool loaded;
    {
        // The lock covers only the read from the document; setting the session afterwards needs no
        // access to it.
        std::lock_guard lock(window->doc().access());
        loaded = window->doc().loadGame(pointer, game);
        if (!loaded) showError(q(window->doc().lastError().message()));
    }
    if (!loaded) return;
    std::string record;
    Status st = game.saveRecord(&record) == S_OK ? target->session().setRawGame(record) : E_FAIL;
    // A session that answers E_NOTIMPL to raw records, or fails on them, is given the game as PGN
    // instead.
    if (st == E_NOTIMPL || failed(st)) {
        std::string pgn;
        game.get_PGN(&pgn);
        st = target->session().setPgn(pgn);
    }
    if (failed(st)) {
        showError(tr("The game could not be loaded into the game window."));
        return;
    }
    // A game found by a position search opens at that position.
    const std::string& fen = window->doc().positionFilter();
    // FindPosition searches from -1 for the document's position filter; only a success moves the
    // controller to the found move.
    std::int32_t index = -2;
    if (!fen.empty() && game.FindPosition(-1, fen, &index) == S_OK) {
        if (auto* s = dynamic_cast<session::ControllerSession*>(&target->session()))
            s->controller().goToMove(index);
    }
    setLink(target, {window->doc().id(), pointer});
    window->selectRow(window->model().rowOf(pointer));
    // After a load, the game row is selected and the database window is minimized so the game
    // window is in front.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->showMinimized();
}

bool DatabaseCenter::saveGame() {
    frame::GameWindow* w = frame_.currentGameWindow();
    const GameLink l = link(w);
    DatabaseWindow* window = l.databaseId ? windowOf(l.databaseId) : nullptr;
    // Without a linked open database, on a read-only document, on a nonzero answer to capability
    // query 27, or without a stored pointer, the command becomes Save As.
    if (!window || window->doc().readOnly() || window->doc().queryCap(27) != 0 || !l.pointer)
        return saveGameAs();
    if (window->busy()) {
        showError(busyText(window));
        return false;
    }
    CPartitur game;
    if (!gameOfWindow(w, game)) return false;
    if (!saveInto(window, l.pointer, game)) return false;
    // The link moves to the pointer the document reports for the save, and the list is refilled so
    // it shows the saved game.
    setLink(w, {window->doc().id(), window->doc().lastSavedPointer()});
    window->restart();
    return true;
}

bool DatabaseCenter::saveGameAs(DatabaseWindow* target, bool askDetails) {
    frame::GameWindow* w = frame_.currentGameWindow();
    const auto list = windows();
    if (list.isEmpty()) {
        showError(tr("Unable to save game, first open or create a database !"));
        return false;
    }
    if (!target) {
        if (list.size() == 1) {
            target = list.first();
        } else {
            QStringList paths;
            int preselect = 0;
            for (int i = 0; i < list.size(); ++i) {
                paths << q(list[i]->doc().path().string());
                // The database the current game is linked to is preselected; otherwise the first
                // one is.
                if (list[i]->doc().id() == link(w).databaseId) preselect = i;
            }
            bool ok = false;
            const QString chosen = QInputDialog::getItem(
                &frame_, tr("Select database"), tr("Database:"), paths, preselect, false, &ok);
            if (!ok) return false;
            // The item list is not editable, so the chosen text is one of the listed paths.
            target = list[paths.indexOf(chosen)];
        }
    }
    CPartitur game;
    if (!gameOfWindow(w, game)) return false;
    if (askDetails) {
        GameDetailsDialog details(game, q(target->doc().path().string()), &frame_);
        if (details.exec() != QDialog::Accepted) return false;
        details.apply(game);
        // The edited tags go back into the game window before the target is checked, so they stay
        // even when the save is refused later.
        if (w) {
            std::string record;
            if (game.saveRecord(&record) == S_OK) w->session().setRawGame(record);
        }
    }
    if (target->doc().readOnly()) {
        showError(tr("The database is opened for 'read only', the game can not be saved !"));
        return false;
    }
    if (target->doc().queryCap(1) != 0) {
        showError(tr("The database does not support saving of games !"));
        return false;
    }
    if (target->busy()) {
        showError(busyText(target));
        return false;
    }
    if (!saveInto(target, 0, game)) return false;
    setLink(w, {target->doc().id(), target->doc().lastSavedPointer()});
    target->restart();
    return true;
}

// The PGN replaces the file through writeFileAtomically.
bool DatabaseCenter::saveAsPgn(const QString& path) {
    CPartitur game;
    if (!gameOfWindow(frame_.currentGameWindow(), game)) return false;
    std::string pgn;
    game.get_PGN(&pgn);
    if (failed(writeFileAtomically(s(path), pgn))) {
        showError(tr("The file %1 could not be written.").arg(path));
        return false;
    }
    return true;
}

bool DatabaseCenter::appendToPgn(const QString& path) {
    CPartitur game;
    if (!gameOfWindow(frame_.currentGameWindow(), game)) return false;
    // A file open here as a document takes the game through its edits, so that
    // its next save neither loses nor repeats it.
    for (DatabaseWindow* w : windows()) {
        if (db::sameFile(w->doc().path(), s(path))) {
            if (w->busy()) {
                showError(busyText(w));
                return false;
            }
            if (!saveInto(w, 0, game)) return false;
            w->restart();
            return true;
        }
    }
    std::string pgn;
    game.get_PGN(&pgn);
    // Binary append mode, with a newline on each side separating the game from the text already in
    // the file.
    std::ofstream out(s(path), std::ios::app | std::ios::binary);
    out << "\n" << pgn << "\n";
    out.flush();
    // Checked after the flush, so a failure to open the file or to write it both show the error.
    if (!out) {
        showError(tr("The file %1 could not be written.").arg(path));
        return false;
    }
    return true;
}

// The neighbour is found by list row, not by pointer order; for example, a linked game on row 1023
// of 1024 listed rows with step 1 first fills the list to 1025 rows, and nothing loads when that
// row still does not exist.
void DatabaseCenter::loadNeighbour(int step) {
    frame::GameWindow* w = frame_.currentGameWindow();
    const GameLink l = link(w);
    DatabaseWindow* window = l.databaseId ? windowOf(l.databaseId) : nullptr;
    if (!window) return;
    GamesModel& model = window->model();
    int row = model.rowOf(l.pointer);
    if (row < 0) return;
    row += step;
    if (row >= model.rowCount() && !model.complete()) model.fillTo(row + 1);
    if (row < 0 || row >= model.rowCount()) return;
    loadInto(window, model.pointer(row));
}

}  // namespace zw::dbui
