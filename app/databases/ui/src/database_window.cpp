/*
 * Shows a database document's games in a table backed by GamesModel and runs the document's
 * commands from a context menu and the F5 key. restart() refills the model, and listed() then
 * selects the first row, reports any search error and refreshes which commands are enabled; the
 * model's listReady signal also leads to listed() when background work ends. Long operations
 * (save, re-index, compress) go through runHeld, which stops model work, sets held_ on the window
 * and the model, runs the operation on a DocJob worker and waits in a local event loop behind a
 * progress dialog. busy() joins held_ with any running export and gates every command that changes
 * the document or its filter.
 */
#include "zw/databases_ui/database_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTableView>
#include <QVBoxLayout>
#include <mutex>

#include "zw/databases_ui/dialogs.h"
#include "zw/databases_ui/doc_job.h"
#include "zw/databases_ui/games_model.h"

namespace zw::dbui {
namespace {

// Builds the QString from an explicit byte count instead of scanning for a terminator.
QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

DatabaseWindow::DatabaseWindow(std::unique_ptr<db::DatabaseDoc> doc, QWidget* parent)
    : QWidget(parent), doc_(std::move(doc)) {
    setObjectName(LAYOUT_NAME);
    // Closing deletes the window, so the destructor's stop of workers runs on every close that is
    // accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    // The model keeps a reference to *doc_, so the document must outlive any model work; the
    // destructor stops that work for this reason.
    model_ = new GamesModel(*doc_, this);
    table_ = new QTableView(this);
    table_->setObjectName("GamesList");
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view never sorts by itself: header clicks go to GamesModel::sort, which orders the whole
    // list on a worker.
    table_->setSortingEnabled(false);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Row height is the font's line height plus 6 pixels of padding.
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);

    menu_ = new QMenu(this);
    // Each action is also added to the window so its shortcut works while the menu is closed.
    // command() finds it later by object name through a recursive child search, so the names given
    // here must match the ones updateCommands looks up.
    auto add = [this](QMenu* m, const char* name, const QString& text, auto slot) {
        auto* a = m->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    add(menu_, "LoadGame", tr("&Load Game"), [this] {
        // pointer() returns 0 when no row is selected, so the request is only sent for a real
        // game.
        if (const TAVXDBPTR p = model_->pointer(selectedRow())) emit loadRequested(this, p);
    });
    add(menu_, "GamesFilter", tr("Games &Filter..."), [this] { openFilter(); });
    add(menu_, "DeleteGames", tr("&Delete Game(s)"), [this] { deleteSelected(); });
    add(menu_, "Export", tr("&Export..."), [this] { openExport(); });
    QMenu* maintenanceMenu = menu_->addMenu(tr("Database &Maintenance"));
    add(maintenanceMenu, "Properties", tr("&Properties..."), [this] { openProperties(); });
    add(maintenanceMenu, "Reindex", tr("&Re-index"), [this] { maintenance(false); });
    add(maintenanceMenu, "Compress", tr("&Compress"), [this] { maintenance(true); });
    add(menu_, "SaveDocument", tr("&Save Changes"), [this] { saveDocument(); });
    // Model work is stopped before a possible reload so no worker reads the document while it is
    // replaced; the list is then rebuilt whether or not a reload happened.
    auto* refresh = add(menu_, "Refresh", tr("Refresh\tF5"), [this] {
        if (busy()) return;
        model_->stopWork();
        if (doc_->changedOnDisk()) reloadChanged();
        restart();
    });
    refresh->setShortcut(Qt::Key_F5);
    // The F5 shortcut only fires while focus is in this window or its table, so several open
    // databases do not compete for it.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Enabled states are recomputed just before the menu opens, so they match the current
        // selection and busy state.
        updateCommands();
        menu_->popup(table_->viewport()->mapToGlobal(at));
    });
    connect(table_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (const TAVXDBPTR p = model_->pointer(i.row())) emit loadRequested(this, p);
    });
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The order comes from the header's sort indicator; the title is refreshed so it shows
        // "(searching...)" while the sort runs on a worker.
        const Qt::SortOrder order = table_->horizontalHeader()->sortIndicatorOrder();
        model_->sort(column, order);
        updateTitle();
    });
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { emit widthsChanged(this); });
    connect(model_, &GamesModel::listReady, this, &DatabaseWindow::listed);
    updateTitle();
    // Fills the first batch at once; a position filter instead starts background work that ends in
    // listReady.
    restart();
}

DatabaseWindow::~DatabaseWindow() {
    // Workers use the document, which goes before the child objects do.
    for (ExportDialog* d : findChildren<ExportDialog*>()) delete d;
    model_->stopWork();
}

// True while a held operation runs or any export dialog has its job running.
bool DatabaseWindow::busy() const {
    if (held_) return true;
    for (const ExportDialog* d : findChildren<ExportDialog*>())
        if (d->running()) return true;
    return false;
}

// Returns null when no action has that object name.
QAction* DatabaseWindow::command(const char* name) const {
    return findChild<QAction*>(name);
}

// Example title: "games.tdb (read only) * - 1200 games (searching...)". A negative countHint
// leaves the count out.
void DatabaseWindow::updateTitle() {
    QString title = q(doc_->path().filename().string());
    if (doc_->readOnly()) title += tr(" (read only)");
    if (doc_->modified()) title += QStringLiteral(" *");
    const long long n = doc_->countHint();
    if (n >= 0) title += tr(" - %1 games").arg(n);
    if (model_->working()) title += tr(" (searching...)");
    setWindowTitle(title);
    // Other parts (the book import) find the active database's file here.
    setWindowFilePath(q(doc_->path().string()));
}

// Load, export and properties only need the window not to be held, so they stay available during
// an export. Delete, re-index and compress also need queryCap to return 0 for their codes, and the
// last two are offered only for library documents.
void DatabaseWindow::updateCommands() {
    const bool row = selectedRow() >= 0;
    const bool library = doc_->kind() == db::Kind::Library;
    const bool free = !busy();
    command("LoadGame")->setEnabled(row && !held_);
    command("GamesFilter")->setEnabled(free);
    command("DeleteGames")->setEnabled(free && !doc_->readOnly() && doc_->queryCap(6) == 0 && row);
    command("Export")->setEnabled(!held_);
    command("Properties")->setEnabled(!held_);
    command("Reindex")->setEnabled(library && free && doc_->queryCap(22) == 0);
    command("Compress")->setEnabled(library && free && doc_->queryCap(3) == 0);
    command("SaveDocument")->setEnabled(free && doc_->modified());
    command("Refresh")->setEnabled(free);
    updateTitle();
}

// Prefers the current row when it is selected (the row last clicked in an extended selection),
// else the first selected row; returns -1 with no selection.
int DatabaseWindow::selectedRow() const {
    const QModelIndex i = table_->currentIndex();
    if (i.isValid() && table_->selectionModel()->isRowSelected(i.row(), {})) return i.row();
    const auto rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void DatabaseWindow::selectRow(int row) {
    // Out-of-range rows are ignored, for example on an empty list.
    if (row < 0 || row >= model_->rowCount()) return;
    table_->selectRow(row);
    table_->scrollTo(model_->index(row, 0));
}

// Skipped while held; runHeld calls it again after it clears held_. listed() runs at once because
// a plain listing is filled synchronously, and again on listReady when work was started.
void DatabaseWindow::restart() {
    if (held_) return;
    model_->restart();
    listed();
}

void DatabaseWindow::listed() {
    if (model_->rowCount() > 0) selectRow(0);
    if (!model_->searchError().isEmpty())
        QMessageBox::warning(this, windowTitle(), model_->searchError());
    updateCommands();
}

void DatabaseWindow::openFilter() {
    // Checked again after exec because state can change while the dialog is open. With position
    // search unchecked, or without a currentPosition callback, an empty string goes in as the
    // position filter.
    if (busy()) return;  // an export reads by this filter
    FilterDialog dialog(doc_->filter(), !doc_->positionFilter().empty(), this);
    if (dialog.exec() != QDialog::Accepted || busy()) return;
    model_->stopWork();
    doc_->setFilter(dialog.filter());
    doc_->setPositionFilter(dialog.positionSearch() && currentPosition ? currentPosition()
                                                                       : std::string());
    restart();
}

// Every selected row's pointer is gathered first. Deletion stops at the first failure and reports
// the document's last error; the list is rebuilt in either case so games already deleted
// disappear.
void DatabaseWindow::deleteSelected() {
    if (busy() || doc_->readOnly() || doc_->queryCap(6) != 0) return;
    std::vector<TAVXDBPTR> pointers;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        pointers.push_back(model_->pointer(i.row()));
    if (pointers.empty()) return;
    model_->stopWork();
    for (TAVXDBPTR p : pointers) {
        if (doc_->deleteGame(p) != TAVX_OK) {
            QMessageBox::warning(this, windowTitle(), q(doc_->lastError().message()));
            break;
        }
    }
    restart();
}

void DatabaseWindow::openExport() {
    // The dialog is a child of this window and deletes itself on close. Its Filter button opens
    // this window's filter dialog, and its started and finished signals refresh the commands so
    // busy-gated ones follow the export.
    if (findChild<ExportDialog*>()) return;  // one export at a time
    auto* dialog = new ExportDialog(
        *doc_, [this] { openFilter(); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ExportDialog::started, this, &DatabaseWindow::updateCommands);
    connect(dialog, &ExportDialog::finished, this, &DatabaseWindow::updateCommands);
    dialog->show();
}

void DatabaseWindow::openProperties() {
    if (held_) return;
    // The lock covers only the dialog's constructor, which reads the document; it is released
    // before exec so an export worker is not blocked while the dialog stays open.
    std::unique_lock lock(doc_->access());  // an export may be reading on its worker
    PropertiesDialog dialog(*doc_, this);
    lock.unlock();
    dialog.exec();
}

void DatabaseWindow::maintenance(bool compress) {
    runHeld(compress ? tr("Compressing...") : tr("Re-indexing..."),
            [this, compress](const db::Progress& p) {
                return compress ? doc_->compress(p) : doc_->reindex(p);
            });
}

// Returns true when there is nothing to save, so maySafelyClose can treat that as success.
bool DatabaseWindow::saveDocument() {
    if (!doc_->modified()) return true;
    return runHeld(tr("Saving %1").arg(q(doc_->path().string())),
                   [this](const db::Progress& p) { return doc_->save(p); });
}

bool DatabaseWindow::runHeld(const QString& label,
                             const std::function<bool(const db::Progress&)>& operation) {
    // Returns false without running anything when busy. Model work stops before held_ is set, so
    // no worker touches the document while the operation owns it.
    if (busy()) return false;
    model_->stopWork();
    model_->setHeld(true);
    held_ = true;
    updateCommands();
    QProgressDialog progress(label, tr("Stop"), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    // Operations shorter than 300 ms never show the dialog; with auto close and reset off,
    // reaching 100 leaves it open until closed below.
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    DocJob job;
    connect(&job, &DocJob::progressed, &progress,
            [&progress](int percent) { progress.setValue(std::clamp(percent, 0, 100)); });
    connect(&progress, &QProgressDialog::canceled, this, [&] {
        // Closing the dialog at the end cancels it too.
        if (!job.running()) return;
        // The job may end while the question is open, so running() is checked again before the
        // dialog is shown once more.
        if (QMessageBox::question(this, windowTitle(), tr("Are you sure you want to stop ?")) ==
            QMessageBox::Yes)
            job.cancel();
        else if (job.running())
            progress.show();
    });
    bool ok = false;
    // The window's own event loop goes on; this one only waits for the end.
    QEventLoop loop;
    connect(&job, &DocJob::finished, &loop, &QEventLoop::quit);
    // The Progress callable hands each percent to the job and returns false once Stop was
    // confirmed. ok is written on the worker and read only after finished, which DocJob emits
    // after joining the thread.
    job.start([&ok, &operation](DocJob& j) {
        ok = operation([&j](int percent) {
            j.report(percent);
            return !j.cancelled();
        });
    });
    loop.exec();
    // Closing emits canceled, which the handler above ignores because the job has ended.
    progress.close();
    held_ = false;
    model_->setHeld(false);
    // A stopped operation also returns false, so the document's last error is shown in that case
    // too.
    if (!ok) QMessageBox::warning(this, windowTitle(), q(doc_->lastError().message()));
    // The list is rebuilt because the operation may have changed the games in the document.
    restart();
    return ok;
}

void DatabaseWindow::reloadChanged() {
    // With no unsaved changes the reload happens without asking; a "No" keeps the local changes
    // and the file on disk is not read.
    if (doc_->modified() &&
        QMessageBox::question(this, windowTitle(),
                              tr("Another program changed this file. Reload it and drop the "
                                 "changes made here?")) != QMessageBox::Yes)
        return;
    if (!doc_->reload()) QMessageBox::warning(this, windowTitle(), q(doc_->lastError().message()));
}

bool DatabaseWindow::maySafelyClose() {
    if (!doc_->modified()) return true;
    const auto answer = QMessageBox::question(
        this, windowTitle(), tr("Save changes to %1?").arg(q(doc_->path().string())),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    // Save closes only if saving succeeds; Discard closes without saving.
    return answer == QMessageBox::Discard || saveDocument();
}

void DatabaseWindow::closeEvent(QCloseEvent* event) {
    // A re-index, compression or save in progress ends first (its Stop button).
    if (held_ || !maySafelyClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

std::vector<int> DatabaseWindow::columnWidths() const {
    std::vector<int> widths;
    // One width per model column, in column order.
    for (int c = 0; c < model_->columnCount(); ++c)
        widths.push_back(table_->horizontalHeader()->sectionSize(c));
    return widths;
}

void DatabaseWindow::applyColumnWidths(const std::vector<int>& widths) {
    const QFontMetrics fm = fontMetrics();
    for (int c = 0; c < model_->columnCount(); ++c) {
        // Missing or non-positive widths fall back to the header text width plus 24 pixels.
        // Example: widths {120} with nine columns gives column 0 a width of 120 and fits the other
        // eight to their header text.
        const int w = c < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(c)] : 0;
        // 0: as wide as the header text.
        table_->horizontalHeader()->resizeSection(
            c, w > 0 ? w
                     : fm.horizontalAdvance(
                           model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                           24);
    }
}

}  // namespace zw::dbui
