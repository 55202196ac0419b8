/*
 * Builds the analysis windows from Qt widgets: each dialog or wizard takes its starting values in
 * the constructor and hands the user's choices back through getters that read the widgets, so they
 * are read once the window closes. The two dialogs that check input do it in accept, which keeps
 * the window open and reports the problem through the refuse callback when one is set, or a
 * message box otherwise. withBrowse gives every path field its Browse button, and AnalysisProgress
 * only shows what its owner passes to setProgress and forwards Cancel to onCancel.
 */
#include "zw/analysisui/analysis_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "zw/engine/level_ms.h"

namespace zw::analysisui {
namespace {

// Puts the edit and a Browse button in one margin-free row; the button opens a save or open file
// dialog starting at the edit's text, and a cancelled dialog, which returns an empty name, leaves
// the text alone.
QWidget* withBrowse(QLineEdit* edit, QWidget* parent, bool save, const QString& filter) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    auto* browse = new QPushButton(QObject::tr("Browse..."), box);
    row->addWidget(browse);
    // The row widget is the connection's context, so the lambda's copied pointers are not used
    // once the row is gone.
    QObject::connect(browse, &QPushButton::clicked, box, [=] {
        const QString f = save ? QFileDialog::getSaveFileName(box, QString(), edit->text(), filter)
                               : QFileDialog::getOpenFileName(box, QString(), edit->text(), filter);
        if (!f.isEmpty()) edit->setText(f);
    });
    return box;
}

}  // namespace

GameAnalysisDialog::GameAnalysisDialog(const analysis::GameAnalysisOptions& o, int lastMove,
                                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Analyze Game"));
    auto* form = new QFormLayout;
    from_ = new QSpinBox(this);
    // The floor of 1 keeps the range valid for a game with no moves, and clamping keeps a stored
    // move such as 60 inside a 41-move game, where it becomes 41.
    from_->setRange(1, std::max(1, lastMove));
    from_->setValue(std::clamp(o.firstMove, 1, std::max(1, lastMove)));
    to_ = new QSpinBox(this);
    to_->setRange(1, std::max(1, lastMove));
    to_->setValue(std::clamp(o.lastMove, 1, std::max(1, lastMove)));
    form->addRow(tr("From move:"), from_);
    form->addRow(tr("To move:"), to_);
    sides_ = new QComboBox(this);
    sides_->addItems({tr("Both sides"), tr("White's moves only"), tr("Black's moves only")});
    // The combo index is cast straight from the Sides value, so the items must stay in the enum's
    // order.
    sides_->setCurrentIndex(static_cast<int>(o.sides));
    form->addRow(tr("Analyze:"), sides_);
    seconds_ = new QDoubleSpinBox(this);
    seconds_->setRange(0.1, 3600);
    seconds_->setDecimals(1);
    seconds_->setSuffix(tr(" s"));
    // Only a time-per-move level supplies a time; any other mode starts at 5 s, and the 0.1 floor
    // matches the spin box minimum.
    seconds_->setValue(
        o.level.mode == LEVEL_TIME_PER_MOVE ? std::max(0.1, levelTime1Ms(o.level) / 1000.0) : 5);
    form->addRow(tr("Time per move:"), seconds_);
    currentLevel_ = new QCheckBox(tr("Use current level"), this);
    currentLevel_->setChecked(o.useCurrentLevel);
    connect(currentLevel_, &QCheckBox::toggled, seconds_, &QWidget::setDisabled);
    // The checkbox was set before the connection existed, so the seconds field gets its first
    // disabled state here.
    seconds_->setDisabled(o.useCurrentLevel);
    form->addRow(QString(), currentLevel_);
    delta_ = new QDoubleSpinBox(this);
    delta_->setRange(0, 99);
    delta_->setDecimals(2);
    delta_->setSuffix(tr(" pawns"));
    // Stored in centipawns, shown in pawns: 50 becomes 0.50.
    delta_->setValue(o.deltaCentipawns / 100.0);
    delta_->setToolTip(
        tr("Moves that lose less are not annotated; 0 annotates every move the "
           "engine would not have played."));
    form->addRow(tr("Annotate from:"), delta_);
    annotations_ = new QCheckBox(tr("As annotations"), this);
    annotations_->setChecked(o.asAnnotations);
    overwrite_ = new QCheckBox(tr("Overwrite existing"), this);
    overwrite_->setChecked(o.overwrite);
    variations_ = new QCheckBox(tr("As variations"), this);
    variations_->setChecked(o.asVariations);
    form->addRow(QString(), annotations_);
    form->addRow(QString(), overwrite_);
    form->addRow(QString(), variations_);
    book_ = new QCheckBox(tr("Use opening book"), this);
    book_->setChecked(o.useBook);
    book_->setToolTip(tr("Moves found in the book are not judged; the engine may use its books."));
    // Object names let findChild locate these widgets from outside the dialog.
    book_->setObjectName(QStringLiteral("useBook"));
    endgame_ = new QCheckBox(tr("Use end-game database"), this);
    endgame_->setObjectName(QStringLiteral("useEndgame"));
    endgame_->setChecked(o.useEndgameDatabases);
    form->addRow(QString(), book_);
    form->addRow(QString(), endgame_);
    log_ = new QLineEdit(QString::fromStdString(o.logFile.string()), this);
    form->addRow(tr("Logfile:"), withBrowse(log_, this, true, tr("Log files (*.log *.txt)")));

    auto* games = new QGroupBox(tr("Games of databases (empty: the window's game)"), this);
    auto* gamesLayout = new QVBoxLayout(games);
    databases_ = new QListWidget(games);
    databases_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gamesLayout->addWidget(databases_);
    auto* listButtons = new QHBoxLayout;
    auto* add = new QPushButton(tr("Add..."), games);
    auto* remove = new QPushButton(tr("Remove"), games);
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addStretch();
    gamesLayout->addLayout(listButtons);
    connect(add, &QPushButton::clicked, this, [this] {
        for (const QString& f :
             QFileDialog::getOpenFileNames(this, tr("Databases to analyze"), QString(),
                                           tr("Databases (*.tdb *.pgn);;All files (*)")))
            addDatabase(f);
    });
    connect(remove, &QPushButton::clicked, this,
            [this] { qDeleteAll(databases_->selectedItems()); });
    auto* outForm = new QFormLayout;
    output_ = new QLineEdit(games);
    output_->setObjectName(QStringLiteral("outputDatabase"));
    outForm->addRow(tr("Output database:"),
                    withBrowse(output_, games, true, tr("Databases (*.tdb *.pgn)")));
    gamesLayout->addLayout(outForm);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(games);
    top->addWidget(buttons);
}

void GameAnalysisDialog::addDatabase(const QString& path) {
    // A path already listed with exactly the same text is not added twice.
    if (databases_->findItems(path, Qt::MatchExactly).isEmpty()) databases_->addItem(path);
}

std::vector<std::filesystem::path> GameAnalysisDialog::databases() const {
    std::vector<std::filesystem::path> out;
    for (int i = 0; i < databases_->count(); ++i)
        out.emplace_back(databases_->item(i)->text().toStdString());
    return out;
}

std::filesystem::path GameAnalysisDialog::outputDatabase() const {
    return output_->text().trimmed().toStdString();
}

void GameAnalysisDialog::accept() {
    QString problem;
    const QString out = output_->text().trimmed();
    // The output checks apply only when databases are listed; with an empty list the window's game
    // is analysed and accept never refuses.
    if (databases_->count() > 0 && out.isEmpty())
        problem = tr("Please give the output database that receives the analyzed games.");
    else if (databases_->count() > 0 && out.endsWith(QStringLiteral(".epd"), Qt::CaseInsensitive))
        problem = tr("Games can be saved into a database (.tdb) or a PGN file, not an EPD file.");
    if (problem.isEmpty()) {
        QDialog::accept();
        return;
    }
    // A set refuse callback takes the message in place of the warning box, and the dialog stays
    // open either way.
    if (refuse)
        refuse(problem);
    else
        QMessageBox::warning(this, windowTitle(), problem);
}

analysis::GameAnalysisOptions GameAnalysisDialog::options() const {
    analysis::GameAnalysisOptions o;
    o.firstMove = from_->value();
    // The last move is never before the first: from 30 and to 10 gives 30 for both.
    o.lastMove = std::max(from_->value(), to_->value());
    // With databases listed, a last move at its maximum becomes 999 so each game is analysed to
    // its end, not to the window's game length.
    if (databases_->count() > 0 && to_->value() == to_->maximum()) o.lastMove = 999;
    o.sides = static_cast<analysis::GameAnalysisOptions::Sides>(sides_->currentIndex());
    o.useCurrentLevel = currentLevel_->isChecked();
    // The level is always rebuilt as time per move from the seconds field, even when the current
    // level is chosen; 2.5 s becomes 2500 ms.
    o.level = LEVEL{};
    o.level.mode = LEVEL_TIME_PER_MOVE;
    setLevelTime1Ms(o.level, std::llround(seconds_->value() * 1000));
    // Pawns go back to centipawns with rounding, so 0.5 gives 50.
    o.deltaCentipawns = static_cast<int>(std::lround(delta_->value() * 100));
    o.asAnnotations = annotations_->isChecked();
    o.overwrite = overwrite_->isChecked();
    o.asVariations = variations_->isChecked();
    o.useBook = book_->isChecked();
    o.useEndgameDatabases = endgame_->isChecked();
    o.logFile = log_->text().trimmed().toStdString();
    return o;
}

// The three pages get ids 0, 1 and 2 in the order added; validateCurrentPage relies on the file
// page being 0.
EpdWizard::EpdWizard(QWidget* parent) : QWizard(parent) {
    setWindowTitle(tr("Analyze EPD"));
    auto* p1 = new QWizardPage(this);
    p1->setTitle(tr("Test positions"));
    p1->setSubTitle(
        tr("An EPD file: one position a line, with \"bm\" or \"am\" for the moves "
           "to find or to avoid."));
    suite_ = new QLineEdit(p1);
    auto* f1 = new QFormLayout(p1);
    f1->addRow(tr("EPD file:"), withBrowse(suite_, p1, false, tr("EPD files (*.epd)")));
    addPage(p1);

    auto* p2 = new QWizardPage(this);
    p2->setTitle(tr("Search"));
    auto* f2 = new QFormLayout(p2);
    auto* byTime = new QRadioButton(tr("Time per position"), p2);
    // Both radio buttons share page p2 as parent, so Qt makes them exclusive, and time per
    // position starts chosen.
    byTime->setChecked(true);
    seconds_ = new QDoubleSpinBox(p2);
    seconds_->setRange(0.1, 3600);
    seconds_->setValue(5);
    seconds_->setSuffix(tr(" s"));
    byDepth_ = new QRadioButton(tr("Fixed depth"), p2);
    depth_ = new QSpinBox(p2);
    depth_->setRange(1, 200);
    depth_->setValue(12);
    f2->addRow(byTime, seconds_);
    f2->addRow(byDepth_, depth_);
    addPage(p2);

    auto* p3 = new QWizardPage(this);
    p3->setTitle(tr("Results"));
    p3->setSubTitle(
        tr("The summary with its time-to-solve matrix is written beside the suite "
           "under the time of the run."));
    auto* f3 = new QFormLayout(p3);
    result_ = new QLineEdit(p3);
    result_->setPlaceholderText(tr("(not written)"));
    f3->addRow(tr("Annotated suite:"), withBrowse(result_, p3, true, tr("EPD files (*.epd)")));
    summary_ = new QCheckBox(tr("Write the summary"), p3);
    summary_->setChecked(true);
    f3->addRow(QString(), summary_);
    addPage(p3);
}

bool EpdWizard::validateCurrentPage() {
    // Only the first page is checked here, and a missing path or a folder fails isFile; this check
    // always uses a message box, with no refuse callback.
    if (currentId() == 0 && !QFileInfo(suite()).isFile()) {
        QMessageBox::information(this, windowTitle(), tr("Choose an EPD file that exists."));
        return false;
    }
    return QWizard::validateCurrentPage();
}

QString EpdWizard::suite() const {
    return suite_->text().trimmed();
}
void EpdWizard::setSuite(const QString& path) {
    suite_->setText(path);
}
QString EpdWizard::resultFile() const {
    return result_->text().trimmed();
}
bool EpdWizard::writeSummary() const {
    return summary_->isChecked();
}

LEVEL EpdWizard::level() const {
    LEVEL l{};
    if (byDepth_->isChecked()) {
        l.mode = LEVEL_DEPTH;
        // The depth range of 1 to 200 fits the 16-bit field.
        l.depth1 = static_cast<std::int16_t>(depth_->value());
    } else {
        l.mode = LEVEL_TIME_PER_MOVE;
        // Seconds become whole milliseconds, so 5 s gives 5000.
        setLevelTime1Ms(l, std::llround(seconds_->value() * 1000));
    }
    return l;
}

PositionAnalysisDialog::PositionAnalysisDialog(std::vector<analysis::LegalMove> moves,
                                               QString logFile, QWidget* parent)
    : QDialog(parent), moves_(std::move(moves)) {
    setWindowTitle(tr("Analyze Position"));
    list_ = new QListWidget(this);
    // Each item shows the SAN but keeps the coordinate squares under Qt::UserRole, which checked()
    // returns; every item starts unchecked.
    for (const auto& m : moves_) {
        auto* item = new QListWidgetItem(QString::fromStdString(m.san), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, QString::fromStdString(m.squares));
    }
    all_ = new QRadioButton(tr("All moves"), this);
    only_ = new QRadioButton(tr("Only the checked moves"), this);
    allBut_ = new QRadioButton(tr("All but the checked moves"), this);
    all_->setChecked(true);
    log_ = new QLineEdit(logFile, this);
    auto* form = new QFormLayout;
    form->addRow(tr("Logfile:"), withBrowse(log_, this, true, tr("Log files (*.log *.txt)")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PositionAnalysisDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QVBoxLayout(this);
    top->addWidget(list_);
    top->addWidget(all_);
    top->addWidget(only_);
    top->addWidget(allBut_);
    top->addLayout(form);
    top->addWidget(buttons);
}

analysis::MoveChoice PositionAnalysisDialog::choice() const {
    // Only wins over AllBut, and All is the fallback when neither is checked.
    return only_->isChecked()     ? analysis::MoveChoice::Only
           : allBut_->isChecked() ? analysis::MoveChoice::AllBut
                                  : analysis::MoveChoice::All;
}

std::vector<std::string> PositionAnalysisDialog::checked() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            out.push_back(list_->item(i)->data(Qt::UserRole).toString().toStdString());
    return out;
}

QString PositionAnalysisDialog::logFile() const {
    return log_->text().trimmed();
}

void PositionAnalysisDialog::accept() {
    std::string error;
    const auto skip = analysis::movesToSkip(moves_, checked(), choice(), &error);
    // movesToSkip refuses choices that leave no move, such as Only with nothing checked; the
    // dialog then stays open and shows its error text.
    if (!skip) {
        if (refuse)
            refuse(QString::fromStdString(error));
        else
            QMessageBox::information(this, windowTitle(), QString::fromStdString(error));
        return;
    }
    // skip_ is set only on a successful accept, so it stays empty before one.
    skip_ = *skip;
    QDialog::accept();
}

AnalysisProgress::AnalysisProgress(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setModal(false);
    text_ = new QLabel(this);
    text_->setMinimumWidth(320);
    bar_ = new QProgressBar(this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Cancel only calls onCancel when one is set; it neither closes the window nor stops the job
    // itself.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });
    auto* top = new QVBoxLayout(this);
    top->addWidget(text_);
    top->addWidget(bar_);
    top->addWidget(cancel, 0, Qt::AlignRight);
}

void AnalysisProgress::setProgress(int done, int total, const QString& text) {
    // A total of 0 would give a 0-0 range, which QProgressBar shows as busy; the floor of 1 keeps
    // a normal bar.
    bar_->setRange(0, std::max(total, 1));
    bar_->setValue(done);
    text_->setText(text);
}

}  // namespace zw::analysisui
