/*
 * Builds the tournament window's modal dialogs for match parameters, engines, appearance, level
 * and adjudication. Each dialog fills its widgets from a value passed in and hands the edited
 * value back through result(), apply() or choice(). apply() returns an error text, empty on
 * success, and writes its output value only then. The engine and level dialogs parse their text
 * with applyEngineSpec, and applyViewStyle shows a ViewStyle on any widget, including the
 * appearance dialog's sample.
 */
#include "match_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "zw/engine/level_ms.h"
#include "zw/tnx/command_line.h"
#include "zw/tnx/time_control.h"

namespace zw::tnx {

namespace {

// The button box is parented to the dialog; OK accepts and Cancel rejects it.
QDialogButtonBox* okCancel(QDialog* d) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

// The range is set first, so setValue clamps into it and an out-of-range value shows as the
// nearest bound; these parentless widgets pass to the dialog once the layout holding them is
// installed on it.
QSpinBox* spin(int lo, int hi, int value) {
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QLineEdit* line(const std::string& text, int maxLength) {
    auto* e = new QLineEdit(QString::fromStdString(text));
    e->setMaxLength(maxLength);
    return e;
}

QCheckBox* box(const char* text, bool on) {
    auto* c = new QCheckBox(QString::fromUtf8(text));
    c->setChecked(on);
    return c;
}

}  // namespace

MatchParametersDialog::MatchParametersDialog(const MatchParameters& p, QWidget* parent)
    : QDialog(parent), base_(p) {
    setWindowTitle(tr("Match parameters"));
    auto* form = new QFormLayout;
    form->addRow(tr("Start positions file:"), positions_ = line(p.startPositionsFile, 255));
    form->addRow(tr("Number of test cycles:"), cycles_ = spin(1, 9999999, p.cycles));
    type_ = new QComboBox;
    type_->addItems({tr("Round robin"), tr("One against all"), tr("Round robin one color")});
    // The combo items follow ScheduleType order, so the index is the enum value.
    type_->setCurrentIndex(static_cast<int>(p.type));
    form->addRow(tr("Match type:"), type_);
    form->addRow(tr("Max moves in game:"), maxMoves_ = spin(-1, 999999, p.maxMoves));
    form->addRow(QString(), countAsDraw_ = box("Count as draw", p.countAsDraw));
    form->addRow(tr("Game end score threshold:"),
                 threshold_ = spin(-1, 99999999, p.scoreThreshold));
    // Milliseconds become whole minutes and are clamped to 10..999, so 90000 ms shows as 10 and
    // comes back as 600000.
    form->addRow(tr("Game timeout (minutes):"), timeout_ = spin(10, 999, p.gameTimeoutMs / 60000));
    // Pause and FTP delay are shown in whole seconds, so fractions of a second are lost on the
    // round trip.
    form->addRow(tr("Pause between games (s):"), pause_ = spin(0, 360000, p.pauseMs / 1000));
    form->addRow(QString(), autoflag_ = box("Autoflag games", p.autoflag));
    form->addRow(QString(), ponder_ = box("Enable pondering", p.pondering));
    form->addRow(QString(), chess960_ = box("Chess960 (Fischer random) games", p.chess960));
    form->addRow(tr("Book depth (plies, 0 = whole book):"),
                 bookDepth_ = spin(0, 10000, p.bookDepth));
    form->addRow(tr("Logfile:"), logFile_ = line(p.logFile, 256));
    form->addRow(tr("PGN file:"), pgnFile_ = line(p.pgnFile, 256));
    form->addRow(tr("Event:"), event_ = line(p.event, 128));
    form->addRow(tr("Site:"), site_ = line(p.site, 128));
    form->addRow(QString(), scoreDepth_ = box("Save score/depth in PGN", p.saveScoreDepth));
    form->addRow(QString(), mainLine_ = box("Save main line in PGN", p.saveMainLine));
    form->addRow(tr("HTML directory:"), html_ = line(p.htmlDir, 512));
    form->addRow(tr("FTP host:"), ftpHost_ = line(p.ftpHost, 128));
    form->addRow(tr("User name:"), ftpUser_ = line(p.ftpUser, 100));
    form->addRow(tr("Password:"), ftpPassword_ = line(p.ftpPassword, 100));
    ftpPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(QString(), passive_ = box("Passive FTP", p.ftpPassive));
    form->addRow(tr("Remote directory:"), ftpDir_ = line(p.ftpRemoteDir, 512));
    form->addRow(tr("Minimum upload delay (s):"), ftpDelay_ = spin(0, 999, p.ftpMinDelayMs / 1000));
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(okCancel(this));
}

MatchParameters MatchParametersDialog::result() const {
    MatchParameters p = base_;
    p.startPositionsFile = positions_->text().toStdString();
    // Whether the start positions are PGN is derived again from the file name.
    p.startPositionsPgn = looksLikePgn(p.startPositionsFile);
    p.cycles = cycles_->value();
    p.type = static_cast<ScheduleType>(type_->currentIndex());
    p.maxMoves = maxMoves_->value();
    p.countAsDraw = countAsDraw_->isChecked();
    p.scoreThreshold = threshold_->value();
    p.gameTimeoutMs = timeout_->value() * 60000;
    p.pauseMs = pause_->value() * 1000;
    p.autoflag = autoflag_->isChecked();
    p.pondering = ponder_->isChecked();
    p.chess960 = chess960_->isChecked();
    p.bookDepth = bookDepth_->value();
    p.logFile = logFile_->text().toStdString();
    p.pgnFile = pgnFile_->text().toStdString();
    p.event = event_->text().toStdString();
    p.site = site_->text().toStdString();
    p.saveScoreDepth = scoreDepth_->isChecked();
    p.saveMainLine = mainLine_->isChecked();
    p.htmlDir = html_->text().toStdString();
    p.ftpHost = ftpHost_->text().toStdString();
    p.ftpUser = ftpUser_->text().toStdString();
    p.ftpPassword = ftpPassword_->text().toStdString();
    p.ftpPassive = passive_->isChecked();
    p.ftpRemoteDir = ftpDir_->text().toStdString();
    p.ftpMinDelayMs = ftpDelay_->value() * 1000;
    return p;
}

EngineDialog::EngineDialog(const EngineEntry& e, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Engine"));
    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), name_ = line(e.name, 128));
    std::string spec = e.spec;
    // An entry known only by its profile key is shown as "conf=KEY", so the single text field can
    // edit it.
    if (spec.empty() && !e.profileKey.empty()) spec = "conf=" + e.profileKey;
    form->addRow(tr("Engine:"), spec_ = line(spec, 4096));
    spec_->setPlaceholderText("cmd=/usr/games/stockfish proto=uci tc=60+0.5");
    form->addRow(QString(), unload_ = box("Unload engine after each game", e.unloadAfterGame));
    auto* general = new QWidget;
    auto* gv = new QVBoxLayout(general);
    gv->addLayout(form);
    auto* hint =
        new QLabel(tr("conf=PROFILEKEY or cmd=PATH proto=uci|xboard, arg=A, option.NAME=VALUE; "
                      "tc=, st= or depth= give the engine its own level."));
    hint->setWordWrap(true);
    gv->addWidget(hint);
    gv->addStretch();

    auto* books = new QWidget;
    auto* bf = new QFormLayout(books);
    bf->addRow(QString(), useGui_ = box("Use GUI books", e.useGuiBooks));
    bf->addRow(QString(), useEngine_ = box("Use Engine books", e.useEngineBooks));
    bf->addRow(tr("Learning strength:"), strength_ = spin(0, 100, e.learningStrength));
    bf->addRow(tr("Variation:"), variation_ = spin(0, 100, e.variation));
    distribution_ = new QComboBox;
    distribution_->addItems({tr("Random"), tr("By learned scores"), tr("By times played")});
    // Clamped to the three items below.
    distribution_->setCurrentIndex(std::clamp(e.distribution, 0, 2));
    bf->addRow(tr("Move distribution:"), distribution_);
    bf->addRow(QString(), movePriority_ = box("Move priority select", e.movePrioritySelect != 0));
    bf->addRow(QString(), bookPriority_ = box("Book priority select", e.bookPrioritySelect != 0));
    bookFiles_ = new QListWidget;
    for (const auto& b : e.books) bookFiles_->addItem(QString::fromStdString(b));
    auto* add = new QPushButton(tr("Add..."));
    auto* remove = new QPushButton(tr("Remove"));
    connect(add, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, tr("Books"), {}, tr("Books (*.bk *.bin *.eoc);;All files (*)"));
        // Picked files are appended; duplicates are kept.
        bookFiles_->addItems(files);
    });
    // Deleting the current item removes it from the list; with no current item the delete does
    // nothing.
    connect(remove, &QPushButton::clicked, this, [this] { delete bookFiles_->currentItem(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    bf->addRow(tr("Book files:"), bookFiles_);
    bf->addRow(QString(), buttons);

    auto* tabs = new QTabWidget;
    tabs->addTab(general, tr("General"));
    tabs->addTab(books, tr("Books"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs);
    v->addWidget(okCancel(this));
}

QString EngineDialog::apply(EngineEntry& out, MatchParameters& params) const {
    // Works on a copy, so out changes only when every check passes; params is handed to
    // applyEngineSpec directly.
    EngineEntry e = out;
    e.spec = spec_->text().toStdString();
    e.name = name_->text().toStdString();
    // Reset so that only a level word in this spec marks the engine as having its own level.
    e.ownLevel = false;
    if (const auto err = applyEngineSpec(e.spec, e, params); !err.empty())
        return QString::fromStdString(err);
    const bool cmd = e.spec.find("cmd=") != std::string::npos;
    if (!cmd && e.profileKey.empty()) return tr("Give cmd=PATH or conf=PROFILEKEY");
    if (cmd) e.profileKey = "tnx-engine";  // numbered when the match starts
    // Without cmd=, the engine is kept by its profile key alone and the spec is dropped.
    if (!cmd) e.spec.clear();
    // An empty name falls back to the profile key.
    if (e.name.empty()) e.name = e.profileKey;
    e.unloadAfterGame = unload_->isChecked();
    e.useGuiBooks = useGui_->isChecked();
    e.useEngineBooks = useEngine_->isChecked();
    e.learningStrength = strength_->value();
    e.variation = variation_->value();
    e.distribution = distribution_->currentIndex();
    e.movePrioritySelect = movePriority_->isChecked() ? 1 : 0;
    e.bookPrioritySelect = bookPriority_->isChecked() ? 1 : 0;
    e.books.clear();
    for (int i = 0; i < bookFiles_->count(); ++i)
        e.books.push_back(bookFiles_->item(i)->text().toStdString());
    // Checked after the book list has been collected from the widget.
    if (e.useGuiBooks && e.books.empty()) return tr("Use GUI books needs at least one book file");
    out = e;
    return {};
}

// a_ is a private copy, edited one element at a time; the caller's value is not touched.
AppearanceDialog::AppearanceDialog(const Appearance& a, QWidget* parent) : QDialog(parent), a_(a) {
    setWindowTitle(tr("Appearance"));
    element_ = new QComboBox;
    element_->addItems(
        {tr("Engine list"), tr("Log"), tr("Crosstable and results"), tr("Board - names")});
    sample_ = new QLabel(tr("Deep Engine 1-0 (45) 12:34"));
    sample_->setAutoFillBackground(true);
    sample_->setMinimumHeight(48);
    sample_->setAlignment(Qt::AlignCenter);
    auto* font = new QPushButton(tr("Font..."));
    auto* colour = new QPushButton(tr("Color..."));
    auto* background = new QPushButton(tr("Background..."));
    auto* reset = new QPushButton(tr("Default"));
    // Switching element only redraws the sample; edits made to other elements stay in a_.
    connect(element_, &QComboBox::currentIndexChanged, this, [this](int) { showElement(); });
    connect(font, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, sample_->font(), this, tr("Font"));
        if (!ok) return;
        current().font = f.family().toStdString();
        // Clamped to the 1..200 range that parseViewStyle accepts; a font sized in pixels reports
        // pointSize -1 and becomes 1.
        current().points = std::clamp(f.pointSize(), 1, 200);
        showElement();
    });
    // field selects colour or background. The colour dialog starts at the sample's current colour,
    // a cancelled dialog returns an invalid colour and changes nothing, and name() gives the
    // "#rrggbb" form that the settings accept.
    auto pick = [this](std::string ViewStyle::*field, QPalette::ColorRole role) {
        const QColor c = QColorDialog::getColor(sample_->palette().color(role), this);
        if (!c.isValid()) return;
        current().*field = c.name().toStdString();
        showElement();
    };
    connect(colour, &QPushButton::clicked, this,
            [pick] { pick(&ViewStyle::colour, QPalette::WindowText); });
    connect(background, &QPushButton::clicked, this,
            [pick] { pick(&ViewStyle::background, QPalette::Window); });
    connect(reset, &QPushButton::clicked, this, [this] {
        current() = {};
        showElement();
    });
    auto* form = new QFormLayout;
    form->addRow(tr("Element:"), element_);
    auto* buttons = new QHBoxLayout;
    for (auto* b : {font, colour, background, reset}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(sample_);
    v->addLayout(buttons);
    v->addWidget(okCancel(this));
    showElement();
}

ViewStyle& AppearanceDialog::current() {
    // Clamped so that an index of -1, meaning no selection, still names the first view.
    return a_
        .views[static_cast<std::size_t>(std::clamp(element_->currentIndex(), 0, ViewCount - 1))];
}

void AppearanceDialog::showElement() {
    applyViewStyle(sample_, current());
}

void applyViewStyle(QWidget* w, const ViewStyle& s) {
    // Starts from the application's font and palette, so a default field undoes any earlier
    // override on the widget.
    QFont f = QApplication::font();
    if (!s.font.empty()) f.setFamily(QString::fromStdString(s.font));
    if (s.points > 0) f.setPointSize(s.points);
    w->setFont(f);
    QPalette p = QApplication::palette();
    // An empty string makes an invalid QColor, which leaves that role at the application default.
    const QColor text(QString::fromStdString(s.colour)), back(QString::fromStdString(s.background));
    if (text.isValid())
        for (auto role : {QPalette::WindowText, QPalette::Text}) p.setColor(role, text);
    if (back.isValid())
        for (auto role : {QPalette::Window, QPalette::Base}) p.setColor(role, back);
    w->setPalette(p);
}

QString levelWords(const LEVEL& l) {
    // Writes the level in the words that applyEngineSpec reads, so LevelDialog can round-trip it;
    // e.g. a levelTime1Ms of 2500 shows as "st=2.5".
    switch (l.mode) {
        case LEVEL_DEPTH:
            return QString("depth=%1").arg(l.depth1);
        case LEVEL_TIME_PER_MOVE:
        case LEVEL_AVERAGE_TIME:
            return QString("st=%1").arg(levelTime1Ms(l) / 1000.0);
        default:
            return QString::fromStdString("tc=" + timeControlText(l));
    }
}

LevelDialog::LevelDialog(const LEVEL& level, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Level"));
    auto* form = new QFormLayout;
    form->addRow(tr("Time control:"), words_ = new QLineEdit(levelWords(level)));
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(new QLabel(tr("tc=[MOVES/]SECONDS[+INCREMENT], st=SECONDS or depth=N")));
    v->addWidget(okCancel(this));
}

QString LevelDialog::apply(LEVEL& out) const {
    // Scratch entry and parameters: only the parsed level is kept.
    EngineEntry e;
    MatchParameters p;
    if (const auto err = applyEngineSpec(words_->text().toStdString(), e, p); !err.empty())
        return QString::fromStdString(err);
    // A text that parses but leaves ownLevel false is refused, and out stays unchanged.
    if (!e.ownLevel) return tr("No time control given");
    out = e.level;
    return {};
}

AdjudicateDialog::AdjudicateDialog(GameResult pre, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Adjourn current game"));
    auto* v = new QVBoxLayout(this);
    group_ = new QButtonGroup(this);
    const std::pair<const char*, GameResult> choices[] = {{"White wins", GameResult::WhiteWins},
                                                          {"Black wins", GameResult::BlackWins},
                                                          {"Draw", GameResult::Draw}};
    for (const auto& [text, r] : choices) {
        auto* b = new QRadioButton(tr(text));
        // Button ids are the GameResult values, so checkedId maps straight back; if pre matches
        // none of the three, no button starts checked.
        group_->addButton(b, static_cast<int>(r));
        b->setChecked(r == pre);
        v->addWidget(b);
    }
    v->addWidget(okCancel(this));
}

GameResult AdjudicateDialog::choice() const {
    return static_cast<GameResult>(group_->checkedId());
}

}  // namespace zw::tnx
