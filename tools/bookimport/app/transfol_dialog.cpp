/*
 * Builds the converter's main window and drives an import from it. The constructor lays out the
 * source list, book field, options and progress labels, connects the buttons, and hooks the
 * importer's callbacks to the labels and to event pumping. startImport collects sources and
 * options, disables the inputs and runs the importer to completion on this thread. Because events
 * keep flowing during a run, a close first goes through confirmStop, which requests a stop and
 * defers the close until run returns. Book creation and ECO import report their error texts
 * through showMessage.
 */
#include "transfol_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "new_book_dialog.h"
#include "zw/transfol/components.h"
#include "zw/transfol/eco_import.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {

QString qtFilter(const char* filter) {
    // Only the first line of the filter is used, split into name/pattern pairs. For example "Books
    // (*.bk)|*.bk;*.bkx||" gives the parts "Books (*.bk)", "*.bk;*.bkx", "" and "". The first pair
    // yields "Books (*.bk *.bkx)", and the empty third part ends the loop.
    const QStringList parts = QString::fromUtf8(filter).section('\n', 0, 0).split('|');
    QStringList out;
    // A trailing part without a partner is skipped by the i + 1 bound. Pairs are joined with ";;",
    // which is how Qt separates filters.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString name = parts[i];
        const int paren = name.indexOf('(');
        // Any parenthesised pattern in the name is dropped, because the pattern list is rebuilt
        // from the second part of the pair.
        if (paren >= 0) name = name.left(paren).trimmed();
        out << QStringLiteral("%1 (%2)").arg(name, QString(parts[i + 1]).replace(';', ' '));
    }
    return out.join(QStringLiteral(";;"));
}

// Relies on member order in the header: importGame_ is declared before importer_, so the game
// exists when importer_ receives its raw pointer, and it is destroyed after importer_.
CTransfolDlg::CTransfolDlg(folianto::IZWFolianto* books, IPartitur4* game, QWidget* parent)
    : QDialog(parent),
      books_(books),
      game_(game),
      importGame_(makePartiturGame()),
      importer_(books, importGame_.get()) {
    setWindowTitle(text::kTitle);
    setAcceptDrops(true);
    // These are default handlers that tests may replace. askYesNo defaults to No, so pressing
    // Enter keeps an import running.
    showMessage = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t); };
    askYesNo = [this](const QString& q) {
        return QMessageBox::question(this, windowTitle(), q, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };

    auto* top = new QVBoxLayout(this);

    // Sources.
    auto* sourceRow = new QHBoxLayout;
    list_ = new QTreeWidget(this);
    list_->setObjectName("sources");
    list_->setHeaderLabels({tr("Database")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setAcceptDrops(false);  // drops reach the dialog
    auto* sourceButtons = new QVBoxLayout;
    add_ = new QPushButton(tr("<< Add"), this);
    add_->setObjectName("add");
    remove_ = new QPushButton(tr(">> Remove"), this);
    remove_->setObjectName("remove");
    sourceButtons->addWidget(add_);
    sourceButtons->addWidget(remove_);
    sourceButtons->addStretch();
    sourceRow->addWidget(list_, 1);
    sourceRow->addLayout(sourceButtons);
    top->addLayout(sourceRow);

    // Destination.
    auto* bookRow = new QHBoxLayout;
    bookRow->addWidget(new QLabel(tr("Filename:"), this));
    book_ = new QLineEdit(this);
    book_->setObjectName("bookFile");
    browse_ = new QPushButton(tr("&Browse..."), this);
    browse_->setObjectName("browse");
    newBook_ = new QPushButton(tr("&New..."), this);
    newBook_->setObjectName("newBook");
    bookRow->addWidget(book_, 1);
    bookRow->addWidget(browse_);
    bookRow->addWidget(newBook_);
    top->addLayout(bookRow);

    // Options.
    auto* optionRow = new QHBoxLayout;
    auto* movesBox = new QVBoxLayout;
    auto* movesRow = new QHBoxLayout;
    movesRow->addWidget(new QLabel(tr("Nbr of moves:"), this));
    moves_ = new QSpinBox(this);
    moves_->setObjectName("moves");
    // The range and the default of 20 match the defaults of ImportOptions::moves.
    moves_->setRange(1, 9999);
    moves_->setValue(20);
    movesRow->addWidget(moves_);
    movesBox->addLayout(movesRow);
    movesBox->addWidget(new QLabel(tr("(Maximum variation length)"), this));
    optionRow->addLayout(movesBox);

    auto* playGroup = new QGroupBox(tr("Play"), this);
    auto* playLayout = new QVBoxLayout(playGroup);
    play_ = new QButtonGroup(this);
    const char* playNames[] = {"White", "Black", "Both"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(tr(playNames[i]), playGroup);
        b->setObjectName(QStringLiteral("play%1").arg(playNames[i]));
        // Button ids 1, 2 and 3 are exactly the ImportOptions::play values for White, Black and
        // Both, so checkedId() can be copied into the options unchanged.
        play_->addButton(b, i + 1);
        playLayout->addWidget(b);
    }
    // "Both" is checked first, matching the default play = 3; with one button always checked,
    // checkedId() never returns -1.
    play_->button(3)->setChecked(true);
    optionRow->addWidget(playGroup);

    auto* colorGroup = new QGroupBox(tr("Colorize moves"), this);
    auto* colorLayout = new QVBoxLayout(colorGroup);
    colorize_ = new QComboBox(colorGroup);
    colorize_->setObjectName("colorize");
    // The item index 0..2 becomes ImportOptions::colorize, which stands for priority 3 + index.
    colorize_->addItems({tr("Priority 3"), tr("Priority 4"), tr("Priority 5")});
    colorLayout->addWidget(colorize_);
    overwrite_ = new QCheckBox(tr("Overwrite existing"), colorGroup);
    overwrite_->setObjectName("overwrite");
    colorLayout->addWidget(overwrite_);
    optionRow->addWidget(colorGroup);
    top->addLayout(optionRow);

    // Progress.
    auto* progress = new QGridLayout;
    // Adds a caption in column 0 and an empty, named value label in column 1 of row r, and returns
    // the value label for later updates.
    const auto row = [&](int r, const char* caption, const char* name) {
        progress->addWidget(new QLabel(tr(caption), this), r, 0);
        auto* value = new QLabel(this);
        value->setObjectName(name);
        progress->addWidget(value, r, 1);
        return value;
    };
    source_ = row(0, text::kDatabase, "progressSource");
    games_ = row(1, text::kGamesRead, "progressGames");
    positions_ = row(2, text::kPositions, "progressPositions");
    movesTotal_ = row(3, text::kMoves, "progressMoves");
    progress->setColumnStretch(1, 1);
    top->addLayout(progress);

    // Commands.
    auto* commands = new QHBoxLayout;
    eco_ = new QPushButton(tr("Import ECO"), this);
    eco_->setObjectName("importEco");
    start_ = new QPushButton(tr("Start !"), this);
    start_->setObjectName("start");
    start_->setDefault(true);
    close_ = new QPushButton(tr("Close"), this);
    close_->setObjectName("close");
    commands->addWidget(eco_);
    commands->addStretch();
    commands->addWidget(start_);
    commands->addWidget(close_);
    top->addLayout(commands);

    connect(add_, &QPushButton::clicked, this, &CTransfolDlg::onAdd);
    connect(remove_, &QPushButton::clicked, this, &CTransfolDlg::onRemove);
    connect(browse_, &QPushButton::clicked, this, &CTransfolDlg::onBrowse);
    connect(newBook_, &QPushButton::clicked, this, &CTransfolDlg::onNew);
    connect(eco_, &QPushButton::clicked, this, &CTransfolDlg::onImportEco);
    connect(start_, &QPushButton::clicked, this, &CTransfolDlg::startImport);
    connect(close_, &QPushButton::clicked, this, &CTransfolDlg::close);

    // The importer also calls this with "" when a run ends, which blanks the label.
    importer_.onSource = [this](const std::string& s) {
        source_->setText(QString::fromStdString(s));
    };
    // The games count is refreshed on every call, but the totals only when the importer says they
    // are due.
    importer_.onProgress = [this](bool due) { showProgress(due); };
    // Between games the event loop runs, so the window stays responsive.
    importer_.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
}

CTransfolDlg::~CTransfolDlg() = default;

// Empty names are skipped. Duplicates are kept, so a file listed twice is imported twice.
void CTransfolDlg::addSources(const QStringList& files) {
    for (const auto& f : files)
        if (!f.isEmpty()) list_->addTopLevelItem(new QTreeWidgetItem(QStringList{f}));
}

QStringList CTransfolDlg::sources() const {
    QStringList out;
    // The list's top-to-bottom order is the order in which run() reads the sources.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) out << list_->topLevelItem(i)->text(0);
    return out;
}

ImportOptions CTransfolDlg::options() const {
    ImportOptions o;
    o.moves = moves_->value();
    o.play = play_->checkedId();
    o.colorize = colorize_->currentIndex();
    o.overwrite = overwrite_->isChecked();
    return o;
}

void CTransfolDlg::onAdd() {
    addSources(
        QFileDialog::getOpenFileNames(this, QString(), QString(), qtFilter(text::kSourceFilter)));
}

void CTransfolDlg::onRemove() {
    // Deleting a QTreeWidgetItem also removes it from the tree, so no separate take call is
    // needed.
    qDeleteAll(list_->selectedItems());
}

void CTransfolDlg::onBrowse() {
    const QString f =
        QFileDialog::getOpenFileName(this, QString(), book_->text(), qtFilter(text::kBookFilter));
    // A cancelled file dialog returns an empty string, which leaves the current book name
    // unchanged.
    if (!f.isEmpty()) book_->setText(f);
}

void CTransfolDlg::onNew() {
    QString f =
        QFileDialog::getSaveFileName(this, QString(), book_->text(), qtFilter(text::kBookFilter));
    if (f.isEmpty()) return;
    // A name without an extension gets ".bk": "games" becomes "games.bk", while "a.bkx" stays as
    // it is.
    if (QFileInfo(f).suffix().isEmpty()) f += ".bk";
    CNewBookDescriptionDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    createNewBook(f, dlg.description(), dlg.statistics(), dlg.large(), dlg.byMoveOrder());
}

bool CTransfolDlg::createNewBook(const QString& file, const QString& description, bool statistics,
                                 bool large, bool byMoveOrder) {
    // The two choices combine into the format string; for example, statistics plus large gives
    // "ZWSTD2,LARGE".
    std::string format = statistics ? "ZWSTD2" : "ZWSTD";
    if (large) format += ",LARGE";
    const auto msg = createBook(books_.get(), file.toStdString(), format, description.toStdString(),
                                byMoveOrder);
    if (!msg.empty()) {
        showMessage(QString::fromStdString(msg));
        return false;
    }
    // The book field is filled only after the book was created, so a failed creation leaves the
    // previous destination in place.
    book_->setText(file);
    return true;
}

void CTransfolDlg::onImportEco() {
    const QString f =
        QFileDialog::getOpenFileName(this, QString(), QString(), qtFilter(text::kEcoFilter));
    if (!f.isEmpty()) importEcoFile(f);
}

void CTransfolDlg::importEcoFile(const QString& file) {
    const auto r = importEco(game_.get(), file.toStdString());
    QStringList lines;
    // Per-line errors are shown together with a closing status line when the editing calls failed.
    // A clean run shows nothing at all.
    for (const auto& e : r.errors) lines << QString::fromStdString(e);
    if (failed(r.status))
        lines << QStringLiteral("%1: %2").arg(file, QString::fromStdString(statusText(r.status)));
    if (!lines.isEmpty()) showMessage(lines.join('\n'));
}

void CTransfolDlg::startImport() {
    // Events are pumped during run(), so a second start could arrive while one run is active; it
    // is ignored.
    if (importer_.running()) return;
    // A blank or all-space book name is reported as a book that failed to open, without calling
    // run().
    if (book_->text().trimmed().isEmpty()) {
        showMessage(text::kBookOpenFailed);
        return;
    }
    std::vector<std::string> files;
    for (const auto& s : sources()) files.push_back(s.toStdString());
    importer_.setOptions(options());
    setRunning(true);
    // This blocks until every source is read, the book refuses a game or a stop is honoured;
    // meanwhile pump keeps the window repainting.
    const bool ok = importer_.run(book_->text().trimmed().toStdString(), files);
    setRunning(false);
    if (!ok && !importer_.message().empty())
        showMessage(QString::fromStdString(importer_.message()));
    // A close that was confirmed during the run is carried out here. Because running() is now
    // false, confirmStop lets the window close.
    if (closeAfterStop_) {
        closeAfterStop_ = false;
        close();
    }
}

void CTransfolDlg::setRunning(bool running) {
    // close_ stays enabled, so the user can still ask to stop a run.
    for (QWidget* w :
         std::initializer_list<QWidget*>{list_, add_, remove_, book_, browse_, newBook_, moves_,
                                         colorize_, overwrite_, start_, eco_})
        w->setEnabled(!running);
    // The radio buttons are disabled one by one because QButtonGroup is not a widget and has no
    // setEnabled.
    for (auto* b : play_->buttons()) b->setEnabled(!running);
}

void CTransfolDlg::showProgress(bool totals) {
    games_->setText(QString::number(importer_.gamesRead()));
    if (!totals) return;
    // totals() asks the open book for its counts, which is why it runs only when the importer
    // marks the update as due.
    const auto t = importer_.totals();
    positions_->setText(QString::number(t.positions));
    movesTotal_->setText(QString::number(t.moves));
}

// While an import runs, this always returns false. On Yes it only requests the stop and marks the
// close for startImport, and on No nothing changes.
bool CTransfolDlg::confirmStop() {
    if (!importer_.running()) return true;
    if (askYesNo(text::kStopQuestion)) {
        importer_.requestStop();
        closeAfterStop_ = true;
    }
    return false;  // the window closes once the import has wound down
}

void CTransfolDlg::closeEvent(QCloseEvent* event) {
    if (confirmStop())
        event->accept();
    else
        event->ignore();
}

// Escape also calls reject(), so it gets the same stop question as closing the window.
void CTransfolDlg::reject() {
    if (confirmStop()) QDialog::reject();
}

void CTransfolDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Drops are refused while a run is active, and only payloads that carry URLs are accepted.
    if (!importer_.running() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CTransfolDlg::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const auto& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    addSources(files);
    event->acceptProposedAction();
}

}  // namespace zw::transfol
