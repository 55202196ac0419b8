#include "match_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "zw/engine/level_ms.h"
#include "zw/tnx/command_line.h"
#include "zw/tnx/time_control.h"

namespace zw::tnx {

namespace {

QDialogButtonBox* okCancel(QDialog* d) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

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
    type_->setCurrentIndex(static_cast<int>(p.type));
    form->addRow(tr("Match type:"), type_);
    form->addRow(tr("Max moves in game:"), maxMoves_ = spin(-1, 999999, p.maxMoves));
    form->addRow(QString(), countAsDraw_ = box("Count as draw", p.countAsDraw));
    form->addRow(tr("Game end score threshold:"),
                 threshold_ = spin(-1, 99999999, p.scoreThreshold));
    form->addRow(tr("Game timeout (minutes):"), timeout_ = spin(10, 999, p.gameTimeoutMs / 60000));
    form->addRow(tr("Pause between games (s):"), pause_ = spin(0, 360000, p.pauseMs / 1000));
    form->addRow(QString(), autoflag_ = box("Autoflag games", p.autoflag));
    form->addRow(QString(), ponder_ = box("Enable pondering", p.pondering));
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
    if (spec.empty() && !e.profileKey.empty()) spec = "conf=" + e.profileKey;
    form->addRow(tr("Engine:"), spec_ = line(spec, 4096));
    spec_->setPlaceholderText("cmd=/usr/games/stockfish proto=uci tc=60+0.5");
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    auto* hint =
        new QLabel(tr("conf=PROFILEKEY or cmd=PATH proto=uci|xboard, arg=A, option.NAME=VALUE; "
                      "tc=, st= or depth= give the engine its own level."));
    hint->setWordWrap(true);
    v->addWidget(hint);
    v->addWidget(okCancel(this));
}

QString EngineDialog::apply(EngineEntry& out, MatchParameters& params) const {
    EngineEntry e = out;
    e.spec = spec_->text().toStdString();
    e.name = name_->text().toStdString();
    e.ownLevel = false;
    if (const auto err = applyEngineSpec(e.spec, e, params); !err.empty())
        return QString::fromStdString(err);
    const bool cmd = e.spec.find("cmd=") != std::string::npos;
    if (!cmd && e.profileKey.empty()) return tr("Give cmd=PATH or conf=PROFILEKEY");
    if (cmd) e.profileKey = "tnx-engine";  // numbered when the match starts
    if (!cmd) e.spec.clear();
    if (e.name.empty()) e.name = e.profileKey;
    out = e;
    return {};
}

QString levelWords(const LEVEL& l) {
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
    EngineEntry e;
    MatchParameters p;
    if (const auto err = applyEngineSpec(words_->text().toStdString(), e, p); !err.empty())
        return QString::fromStdString(err);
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
