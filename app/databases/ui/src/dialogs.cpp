/*
 * Four dialogs for the database window. FilterDialog edits a games filter and a position-search
 * flag and hands them back; PropertiesDialog reads the document's information once and shows it.
 * GameDetailsDialog fills its fields from a CPartitur game in its constructor and writes them back
 * in apply(). ExportDialog copies games from a source document to a destination file on a DocJob
 * worker: a shared Outcome carries the running game count, a 250 ms timer shows it, and ended()
 * reports the result once the job finishes.
 */
#include "zw/databases_ui/dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "zw/databases/export.h"
#include "zw/databases_ui/doc_job.h"
#include "zw/partitur/partitur.h"

namespace zw::dbui {
namespace {

QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Converts a QString to a UTF-8 std::string.
std::string s(const QString& t) {
    return t.toUtf8().toStdString();
}

// A maxLength of 0 leaves the line edit's default limit.
QLineEdit* edit(QWidget* parent, const QString& name, int maxLength = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength) e->setMaxLength(maxLength);
    return e;
}

}  // namespace

// The text limits come from the filter's own maximum lengths. Colour radio buttons get ids 0 to 2,
// which filter() casts back to PlayerColour, so the button checked is the one whose id equals the
// filter's colour value.
FilterDialog::FilterDialog(const tavx::GamesFilter& f, bool positionOn, QWidget* parent)
    : QDialog(parent) {
    setObjectName("GamesFilter");
    setWindowTitle(tr("Games Filter"));
    auto* form = new QFormLayout;
    player1_ = edit(this, "Player1", static_cast<int>(tavx::kMaxPlayerText));
    player2_ = edit(this, "Player2", static_cast<int>(tavx::kMaxPlayerText));
    opening_ = edit(this, "Opening", static_cast<int>(tavx::kMaxOpeningText));
    event_ = edit(this, "Event", static_cast<int>(tavx::kMaxEventText));
    date_ = edit(this, "Date", 40);
    date_->setPlaceholderText(tr("1985, 15/03/2000 or 15/03/2000-10/06/2001"));
    player1_->setText(q(f.player1));
    player2_->setText(q(f.player2));
    opening_->setText(q(f.opening));
    event_->setText(q(f.event));
    date_->setText(q(f.date));
    colour_ = new QButtonGroup(this);
    auto* colours = new QHBoxLayout;
    const char* names[] = {QT_TR_NOOP("&White"), QT_TR_NOOP("&Black"),
                           QT_TR_NOOP("Wh&ite or Black")};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(tr(names[i]), this);
        colour_->addButton(r, i);
        colours->addWidget(r);
    }
    colour_->button(f.colour1)->setChecked(true);
    position_ = new QCheckBox(tr("Search for current position"), this);
    position_->setObjectName("PositionSearch");
    position_->setChecked(positionOn);
    form->addRow(tr("Player 1:"), player1_);
    form->addRow(QString(), colours);
    form->addRow(tr("Player 2:"), player2_);
    form->addRow(tr("Opening:"), opening_);
    form->addRow(tr("Event:"), event_);
    form->addRow(tr("Date:"), date_);
    form->addRow(QString(), position_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* clear = buttons->addButton(tr("&Clear"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, [this] {
        // Clear empties the texts and the position search but leaves the colour choice as it is.
        for (QLineEdit* e : {player1_, player2_, opening_, event_, date_}) e->clear();
        position_->setChecked(false);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

tavx::GamesFilter FilterDialog::filter() const {
    tavx::GamesFilter f;
    f.player1 = s(player1_->text());
    f.player2 = s(player2_->text());
    f.opening = s(opening_->text());
    f.event = s(event_->text());
    f.date = s(date_->text());
    // checkedId() is -1 when no button is checked; that case is clamped to 0.
    f.colour1 = static_cast<tavx::PlayerColour>(std::max(0, colour_->checkedId()));
    return f;
}

bool FilterDialog::positionSearch() const {
    return position_->isChecked();
}

// The packed time gives hours from bit 11 upward, minutes from bits 5 to 10 and the low five bits
// last. Example: day 3, month 4, year 2001, time 27183 (13 << 11, plus 17 << 5, plus 15) gives
// "3/4/2001, 13:17:15".
QString PropertiesDialog::dateText(std::uint8_t a, std::uint8_t b, std::uint16_t year,
                                   std::uint16_t time) {
    return QString::asprintf("%u/%u/%u, %u:%2u:%02u", a, b, year, time >> 11, (time >> 5) & 63,
                             time & 31);
}

PropertiesDialog::PropertiesDialog(db::DatabaseDoc& doc, QWidget* parent) : QDialog(parent) {
    setObjectName("DatabaseProperties");
    setWindowTitle(tr("Database Properties"));
    auto* form = new QFormLayout;
    db::DbInfo info;
    // When info() fails, every field stays empty and the document's last error is shown as an
    // extra row.
    const bool ok = doc.info(info);
    auto count = [](std::uint32_t n) {
        // A count of 0x7FFFFFFF is shown as "?".
        return n == 0x7FFFFFFF ? QStringLiteral("?") : QString::number(n);
    };
    auto* description = new QPlainTextEdit(ok ? q(info.description) : QString(), this);
    description->setReadOnly(true);
    description->setMaximumHeight(80);
    form->addRow(tr("Database:"), new QLabel(q(doc.path().string()), this));
    form->addRow(tr("Description:"), description);
    // Creation and change dates are filled only for library documents.
    const bool library = doc.kind() == db::Kind::Library;
    form->addRow(tr("Created:"),
                 new QLabel(ok && library ? dateText(info.createdDay, info.createdMonth,
                                                     info.createdYear, info.createdTime)
                                          : QString(),
                            this));
    form->addRow(tr("Changed:"),
                 new QLabel(ok && library ? dateText(info.changedDay, info.changedMonth,
                                                     info.changedYear, info.changedTime)
                                          : QString(),
                            this));
    auto* games = new QLabel(ok ? count(info.games) : QString(), this);
    games->setObjectName("Games");
    form->addRow(tr("Games:"), games);
    form->addRow(tr("Deleted:"), new QLabel(ok ? count(info.deleted) : QString(), this));
    // The skipped-lines row appears only when the document skipped any records.
    if (doc.skippedRecords())
        form->addRow(tr("Skipped lines:"), new QLabel(QString::number(doc.skippedRecords()), this));
    if (!ok) form->addRow(new QLabel(q(doc.lastError().message()), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

GameDetailsDialog::GameDetailsDialog(CPartitur& g, const QString& target, QWidget* parent)
    : QDialog(parent) {
    setObjectName("GameDetails");
    setWindowTitle(tr("Game details"));
    auto* grid = new QGridLayout;
    // Calls one of the game's text getters through a member pointer and shows the result trimmed.
    auto get = [&g](Status (CPartitur::*member)(std::string*), QLineEdit* e) {
        std::string v;
        (g.*member)(&v);
        e->setText(q(v).trimmed());
    };
    event_ = edit(this, "Event");
    site_ = edit(this, "Site");
    // Field limits: date 11, round 20, opening 1024, names 256 and ratings 5 characters; event and
    // site keep the default.
    date_ = edit(this, "Date", 11);
    round_ = edit(this, "Round", 20);
    opening_ = edit(this, "Opening", 1024);
    white_ = edit(this, "White", 256);
    black_ = edit(this, "Black", 256);
    whiteElo_ = edit(this, "WhiteElo", 5);
    blackElo_ = edit(this, "BlackElo", 5);
    get(&CPartitur::get_Event, event_);
    get(&CPartitur::get_Site, site_);
    get(&CPartitur::get_Date, date_);
    get(&CPartitur::get_Round, round_);
    get(&CPartitur::get_Opening, opening_);
    get(&CPartitur::get_White, white_);
    get(&CPartitur::get_Black, black_);
    get(&CPartitur::get_WhiteELO, whiteElo_);
    get(&CPartitur::get_BlackELO, blackElo_);
    comment_ = new QPlainTextEdit(this);
    std::string comment;
    // The comment is shown as stored, without trimming.
    g.get_Comment(&comment);
    comment_->setPlainText(q(comment));
    int row = 0;
    grid->addWidget(new QLabel(tr("Database:"), this), row, 0);
    grid->addWidget(new QLabel(target, this), row++, 1, 1, 3);
    // Puts the label in column 0 and the widget in column 1; for the two players, an "ELO:" label
    // and the rating field take columns 2 and 3. Each call moves down one row.
    auto add = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row, 1);
        if (extra) {
            grid->addWidget(new QLabel(tr("ELO:"), this), row, 2);
            grid->addWidget(extra, row, 3);
        }
        ++row;
    };
    add(tr("&Event:"), event_);
    add(tr("&Site:"), site_);
    add(tr("&Date:"), date_);
    add(tr("Round:"), round_);
    add(tr("&Opening:"), opening_);
    add(tr("&White:"), white_, whiteElo_);
    add(tr("&Black:"), black_, blackElo_);
    add(tr("&Comment"), comment_);
    result_ = new QButtonGroup(this);
    auto* results = new QHBoxLayout;
    const char* names[] = {QT_TR_NOOP("&Unk"), QT_TR_NOOP("&White"), QT_TR_NOOP("&Black"),
                           QT_TR_NOOP("&Draw")};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(tr(names[i]), this);
        result_->addButton(r, i);
        results->addWidget(r);
    }
    std::int16_t result = 0;
    g.get_Result(&result);
    // Results 0 to 3 check the matching button (unknown, white, black, draw); any other value
    // checks the first one.
    if (auto* b = result_->button(result >= 0 && result <= 3 ? result : 0)) b->setChecked(true);
    grid->addWidget(new QLabel(tr("Result:"), this), row, 0);
    grid->addLayout(results, row++, 1, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// Writes every field back. Date and ratings are trimmed, the comment is cut to 4096 characters,
// and the result is the checked button's id, or 0 when none is checked.
void GameDetailsDialog::apply(CPartitur& g) const {
    g.put_Event(s(event_->text()));
    g.put_Site(s(site_->text()));
    g.put_Date(s(date_->text().trimmed()));
    g.put_Round(s(round_->text()));
    g.put_Opening(s(opening_->text()));
    g.put_White(s(white_->text()));
    g.put_Black(s(black_->text()));
    g.put_WhiteELO(s(whiteElo_->text().trimmed()));
    g.put_BlackELO(s(blackElo_->text().trimmed()));
    g.put_Comment(s(comment_->toPlainText().left(4096)));
    g.put_Result(static_cast<std::int16_t>(std::max(0, result_->checkedId())));
}

// The dialog keeps a reference to the source document, so it has to be deleted before that
// document; DatabaseWindow's destructor does so.
ExportDialog::ExportDialog(db::DatabaseDoc& source, std::function<void()> filterDialog,
                           QWidget* parent)
    : QDialog(parent), source_(source) {
    setObjectName("DatabaseExport");
    setWindowTitle(tr("Database export"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Source:"), this), 0, 0);
    grid->addWidget(new QLabel(q(source.path().string()), this), 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Destination:"), this), 1, 0);
    destination_ = edit(this, "Destination", 255);
    grid->addWidget(destination_, 1, 1);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    grid->addWidget(browse_, 1, 2);
    useFilter_ = new QCheckBox(tr("Use filter"), this);
    useFilter_->setObjectName("UseFilter");
    filter_ = new QPushButton(tr("&Filter..."), this);
    grid->addWidget(useFilter_, 2, 0);
    grid->addWidget(filter_, 2, 1);
    auto* remove = new QCheckBox(tr("Remove from source database"), this);
    // The "remove from source" option is created disabled and nothing in this dialog enables it.
    remove->setEnabled(false);
    grid->addWidget(remove, 3, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Progress:"), this), 4, 0);
    progress_ = new QLabel(QStringLiteral("0"), this);
    progress_->setObjectName("Progress");
    grid->addWidget(progress_, 4, 1);
    start_ = new QPushButton(tr("&Start !"), this);
    start_->setObjectName("Start");
    // Start stays disabled until a destination is entered, and while an export runs.
    start_->setEnabled(false);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    grid->addWidget(start_, 5, 1);
    grid->addWidget(cancel, 5, 2);
    connect(destination_, &QLineEdit::textChanged, this,
            [this](const QString& t) { start_->setEnabled(!t.isEmpty() && !running_); });
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, tr("Destination"), destination_->text(),
            tr("All databases (*.tdb *.pgn *.epd);;Zugwerk Database (*.tdb);;PGN Databases "
               "(*.pgn);;EPD Files (*.epd)"),
            nullptr, QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty()) destination_->setText(path);
    });
    connect(filter_, &QPushButton::clicked, this, [filterDialog] {
        // The filter button runs the callable the owner passed in, if one was given.
        if (filterDialog) filterDialog();
    });
    connect(start_, &QPushButton::clicked, this, &ExportDialog::start);
    job_ = new DocJob(this);
    connect(job_, &DocJob::finished, this, &ExportDialog::ended);
    ticker_ = new QTimer(this);
    ticker_->setInterval(250);
    connect(ticker_, &QTimer::timeout, this, [this] {
        // Reads the count the worker stores in the shared outcome, for as long as one exists.
        if (outcome_) progress_->setText(QString::number(outcome_->games.load()));
    });
    connect(cancel, &QPushButton::clicked, this, &ExportDialog::reject);
}

void ExportDialog::setDestination(const QString& path) {
    destination_->setText(path);
}

// While an export runs, Cancel or Escape only asks the job to stop; the dialog stays open until
// ended() runs.
void ExportDialog::reject() {
    if (running_) {
        job_->cancel();  // stops after the current game
        return;
    }
    QDialog::reject();
}

void ExportDialog::start() {
    if (running_) return;
    const std::string target = s(destination_->text());
    // A new target's description is asked here: the export runs on a worker.
    std::optional<std::string> description = std::string();
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, tr("Database comment"),
                                                   tr("Short description of the database"),
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancelling the description prompt aborts the start before anything is disabled.
        if (!ok) return;
        description = s(text.left(TAVX_MAX_DESCRIPTION));
    }
    running_ = true;
    setControlsEnabled(false);
    emit started();
    // The worker holds its own reference to the outcome, so the outcome stays valid after ended()
    // drops outcome_.
    auto state = std::make_shared<Outcome>();
    outcome_ = state;
    const bool useFilter = useFilter_->isChecked();
    db::DatabaseDoc& source = source_;
    job_->start([state, target, useFilter, description, &source](DocJob& job) {
        state->result = db::exportTo(
            source, target, useFilter,
            [state, &job](std::size_t n) {
                state->games = n;
                return !job.cancelled();
            },
            [description] { return description; });
    });
    ticker_->start();
}

// Start is re-enabled here whatever the destination field holds.
void ExportDialog::setControlsEnabled(bool on) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{destination_, useFilter_, start_, browse_, filter_})
        w->setEnabled(on);
}

void ExportDialog::ended() {
    ticker_->stop();
    // With no outcome, a default-constructed result is reported.
    const db::ExportResult r = outcome_ ? outcome_->result : db::ExportResult{};
    outcome_.reset();
    progress_->setText(QString::number(r.games));
    running_ = false;
    setControlsEnabled(true);
    if (r.error.failed()) {
        result_ = q(r.error.message());
    } else if (r.stopped) {
        result_ = tr("Export stopped after %1 games.").arg(r.games);
    } else {
        result_ = tr("Export completed !");
    }
    // Success means neither an error nor a stop. A true "quiet" property suppresses the message
    // box, while result_ still holds the text.
    emit finished(!r.error.failed() && !r.stopped);
    if (!property("quiet").toBool()) QMessageBox::information(this, windowTitle(), result_);
}

}  // namespace zw::dbui
