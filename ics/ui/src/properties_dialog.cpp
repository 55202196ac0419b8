/*
 * Edits a ConsoleProfile across three tabs and, on OK, validates it, writes it to the profile file
 * and emits applied. The constructor copies each profile field into a named widget, pulling
 * out-of-range values back into range, and updateEnabled keeps the host, lag and helper controls
 * in step with the console type and lag choice. profile() starts from base_ and overwrites only
 * the fields that have controls, so other fields and the flag bits no box covers pass through
 * unchanged. Colour pickers and the script chooser open without blocking and report back through
 * signals.
 */
#include "zw/ics/ui/properties_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "zw/ics/commands.h"
#include "zw/ics/ui/script_editor.h"

namespace zw::ics {
namespace {

// Row labels for the colour grid, indexed by channel number in the same order as profile.channels.
const char* const kChannelNames[kChannels] = {"Standard", "System",     "S-shouts",
                                              "Shouts",   "Tells",      "Game end",
                                              "Sent",     "Challenges", "Kibitzes"};
// Entry i labels the box for bit i of field20, so this order decides which bit each sound box
// reads and writes.
const char* const kSoundNames[7] = {"Game start", "Game ended", "Shout",    "c-shout",
                                    "Tells",      "Kibitz",     "Challenge"};

// The maximum length is set after the text, so a stored value longer than maxLength is cut to it;
// the object name lets findChild reach the widget.
QLineEdit* lineEdit(const char* name, const std::string& text, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(QString::fromStdString(text), parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// The range is set before the value because a new QSpinBox allows only 0 to 99; the other order
// would clamp a port of 5000 to 99.
QSpinBox* spin(const char* name, int lo, int hi, int value, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QCheckBox* check(const char* name, const QString& text, bool on, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

// 0x00BBGGRR
QColor toColour(std::uint32_t v) {
    // The low byte is red, the next green, the third blue, and the top byte is ignored; 0x563412
    // gives QColor(0x12, 0x34, 0x56).
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}
// Packs the same layout back, dropping alpha: QColor(0x12, 0x34, 0x56) gives 0x563412.
std::uint32_t fromColour(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

// profile() reads every text field through this, so "  a.org " is stored as "a.org".
std::string text(const QLineEdit* e) {
    return e->text().trimmed().toStdString();
}

}  // namespace

PropertiesDialog::PropertiesDialog(const ConsoleProfile& profile, std::filesystem::path file,
                                   QWidget* parent)
    : QDialog(parent), base_(profile), file_(std::move(file)) {
    setObjectName("ConsoleProperties");
    setWindowTitle(tr("Internet Console Properties"));
    auto* tabs = new QTabWidget(this);

    // ---- server ----
    auto* server = new QWidget;
    auto* sf = new QFormLayout(server);
    type_ = new QComboBox(server);
    type_->setObjectName("type");
    type_->addItems({tr("Chess server client"), tr("Zugwerk Client"), tr("Zugwerk Server")});
    // A stored type outside the three items falls back to the first; port, lag, delay, rematch and
    // analysis are guarded the same way, e.g. a port of 0 shows as 5000.
    type_->setCurrentIndex(profile.type >= 0 && profile.type <= 2 ? profile.type : 0);
    host_ = lineEdit("host", profile.host, 255, server);
    port_ = spin("port", 1, 65535, profile.port >= 1 && profile.port <= 65535 ? profile.port : 5000,
                 server);
    login_ = lineEdit("login", profile.login, 32, server);
    lag_ = new QComboBox(server);
    lag_->setObjectName("lag");
    lag_->addItems({tr("None"), tr("Timeseal (FICS)"), tr("Timestamp (ICC)"), tr("Special")});
    // Only the upper bound is checked: a value past LAG_SPECIAL, the last item, shows as None.
    lag_->setCurrentIndex(profile.lagControl <= LAG_SPECIAL ? profile.lagControl : 0);
    special_ = new QGroupBox(tr("Special lag helper"), server);
    auto* hf = new QFormLayout(special_);
    helperPath_ = lineEdit("helperPath", profile.helperPath, 255, special_);
    helperDir_ = lineEdit("helperDir", profile.helperDir, 255, special_);
    helperParams_ = lineEdit("helperParams", profile.helperParams, 255, special_);
    proxyHost_ = lineEdit("proxyHost", profile.helperProxyHost, 255, special_);
    proxyPort_ = spin("proxyPort", 0, 32767, std::max<int>(0, profile.helperProxyPort), special_);
    hf->addRow(tr("Path:"), helperPath_);
    hf->addRow(tr("Directory:"), helperDir_);
    hf->addRow(tr("Parameters:"), helperParams_);
    auto* blank = new QLabel(
        tr("Leave the fields below blank if the helper program runs on this computer."), special_);
    blank->setWordWrap(true);
    hf->addRow(blank);
    hf->addRow(tr("Hostname:"), proxyHost_);
    hf->addRow(tr("Port:"), proxyPort_);
    script_ = lineEdit("logonScript", profile.logonScript, 255, server);
    auto* scriptRow = new QHBoxLayout;
    auto* browse = new QPushButton(tr("..."), server);
    browse->setObjectName("chooseScript");
    auto* edit = new QPushButton(tr("Edit..."), server);
    edit->setObjectName("editScript");
    scriptRow->addWidget(script_, 1);
    scriptRow->addWidget(browse);
    scriptRow->addWidget(edit);
    createLog_ = check("createLog", tr("Create Logfile"), profile.createLog != 0, server);
    sf->addRow(tr("Console type:"), type_);
    sf->addRow(tr("Hostname:"), host_);
    sf->addRow(tr("Port:"), port_);
    sf->addRow(tr("Login name:"), login_);
    sf->addRow(tr("Network lag control:"), lag_);
    sf->addRow(special_);
    sf->addRow(tr("Logon script:"), scriptRow);
    sf->addRow(createLog_);
    tabs->addTab(server, tr("Server"));

    // ---- play ----
    auto* play = new QWidget;
    auto* pf = new QFormLayout(play);
    // A stored delay of 1500 shows as 1000 and is saved as 1000 on OK.
    moveDelay_ = spin("minMoveDelay", 0, 1000, std::clamp(profile.minMoveDelay, 0, 1000), play);
    challengeAccept_ = check("autoChallengeAccept", tr("Automatic challenge accept"),
                             profile.autoChallengeAccept, play);
    computerPlays_ = check("computerPlays", tr("Computer plays"), profile.computerPlays, play);
    engineActive_ = check("engineActive", tr("Engine active"), profile.engineActive != 0, play);
    autoSave_ = check("autoSave", tr("&Auto save game"), profile.autoSave, play);
    autoDraw_ =
        check("autoAcceptDraw", tr("Auto accept draw offers"), profile.autoAcceptDraw != 0, play);
    maxRematch_ = spin("maxRematch", 0, 9999, std::clamp(profile.maxRematch, 0, 9999), play);
    maxRematch_->setSpecialValueText(tr("no limit"));
    autoSeek_ = lineEdit("autoSeek", profile.autoSeek, 255, play);
    analysis_ = new QComboBox(play);
    analysis_->setObjectName("analysisOutput");
    analysis_->addItems({tr("None"), tr("Kibitz"), tr("Whisper"), tr("Tell")});
    analysis_->setCurrentIndex(std::clamp(profile.analysisOutput, 0, 3));
    analysisTarget_ = lineEdit("analysisTarget", profile.analysisTarget, 20, play);
    includeFinal_ = check("includeFinal", tr("Include final result / bookmoves"),
                          profile.includeFinal != 0, play);
    pf->addRow(tr("Min move delay (ms):"), moveDelay_);
    pf->addRow(challengeAccept_);
    pf->addRow(computerPlays_);
    pf->addRow(engineActive_);
    pf->addRow(autoSave_);
    pf->addRow(autoDraw_);
    pf->addRow(tr("Max rematch:"), maxRematch_);
    pf->addRow(tr("Auto seek cmd:"), autoSeek_);
    pf->addRow(tr("Kibitz/Whisper variations:"), analysis_);
    pf->addRow(tr("Channel/User:"), analysisTarget_);
    pf->addRow(includeFinal_);
    tabs->addTab(play, tr("Play"));

    // ---- sounds and colours ----
    auto* looks = new QWidget;
    auto* lv = new QVBoxLayout(looks);
    auto* soundBox = new QGroupBox(tr("Sounds"), looks);
    auto* sg = new QGridLayout(soundBox);
    // Box i starts checked when bit i of field20 is set, so field20 = 5 (binary 101) checks "Game
    // start" and "Shout". The boxes go two per row, at i / 2 and i % 2, so the seven fill four
    // rows.
    for (int i = 0; i < 7; ++i) {
        sounds_[i] = check(("sound" + std::to_string(i)).c_str(), tr(kSoundNames[i]),
                           (profile.field20 & (1 << i)) != 0, soundBox);
        sg->addWidget(sounds_[i], i / 2, i % 2);
    }
    auto* colourBox = new QGroupBox(tr("Channels"), looks);
    auto* cg = new QGridLayout(colourBox);
    for (int i = 0; i < kChannels; ++i) {
        const auto& ch = profile.channels[static_cast<std::size_t>(i)];
        // The colour lives in colourValues_, not in the button, which only shows it through a
        // style sheet; profile() reads the array.
        colourValues_[i] = ch.colour;
        cg->addWidget(new QLabel(tr(kChannelNames[i]), colourBox), i, 0);
        colours_[i] = new QPushButton(colourBox);
        colours_[i]->setObjectName(QString("colour%1").arg(i));
        colours_[i]->setFixedWidth(48);
        // Bit 0 of effects is bold and bit 1 italic, matching how profile() writes them back.
        bold_[i] =
            check(("bold" + std::to_string(i)).c_str(), tr("Bold"), ch.effects & 1, colourBox);
        italic_[i] =
            check(("italic" + std::to_string(i)).c_str(), tr("Italic"), ch.effects & 2, colourBox);
        cg->addWidget(colours_[i], i, 1);
        cg->addWidget(bold_[i], i, 2);
        cg->addWidget(italic_[i], i, 3);
        showColour(i);
        // i is captured by value, so each button opens a picker for its own channel and sends that
        // index back.
        connect(colours_[i], &QPushButton::clicked, this, [this, i] {
            // Not modal: the console keeps reading meanwhile.
            auto* dlg = new QColorDialog(toColour(colourValues_[i]), this);
            // Each picker deletes itself on close, so repeated clicks do not pile up hidden
            // dialogs.
            dlg->setAttribute(Qt::WA_DeleteOnClose);
            connect(dlg, &QColorDialog::colorSelected, this,
                    [this, i](const QColor& c) { setChannelColour(i, c); });
            dlg->open();
        });
    }
    lv->addWidget(soundBox);
    lv->addWidget(colourBox);
    tabs->addTab(looks, tr("Sounds and colours"));

    error_ = new QLabel(this);
    error_->setObjectName("error");
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #b00000");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to this class's accept, which may refuse and keep the dialog open; Cancel goes
    // straight to reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &PropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addWidget(tabs);
    box->addWidget(error_);
    box->addWidget(buttons);

    connect(type_, &QComboBox::currentIndexChanged, this, &PropertiesDialog::updateEnabled);
    connect(lag_, &QComboBox::currentIndexChanged, this, &PropertiesDialog::updateEnabled);
    connect(browse, &QPushButton::clicked, this, &PropertiesDialog::chooseScript);
    connect(edit, &QPushButton::clicked, this, &PropertiesDialog::editScript);
    updateEnabled();
}

// Only the console type is locked while connected; every other field stays editable.
void PropertiesDialog::setConnected(bool connected) {
    type_->setEnabled(!connected);
    type_->setToolTip(connected ? tr("Disconnect to change the console type.") : QString());
}

void PropertiesDialog::updateEnabled() {
    // Lag control only matters for the server-client type, the host is disabled only for
    // DIRECT_SERVER, and the helper group needs both the server-client type and the special lag
    // mode.
    const bool server = type_->currentIndex() == SERVER_CLIENT;
    host_->setEnabled(type_->currentIndex() != DIRECT_SERVER);
    lag_->setEnabled(server);
    special_->setEnabled(server && lag_->currentIndex() == LAG_SPECIAL);
}

void PropertiesDialog::showColour(int i) {
    colours_[i]->setStyleSheet(
        QString("background-color: %1; border: 1px solid #808080; min-height: 18px")
            .arg(toColour(colourValues_[i]).name()));
}

void PropertiesDialog::setChannelColour(int channel, const QColor& colour) {
    // Invalid colours and channels outside 0..kChannels-1 are ignored; only colourValues_ and the
    // button change, and nothing is saved until OK.
    if (channel < 0 || channel >= kChannels || !colour.isValid()) return;
    colourValues_[channel] = fromColour(colour);
    showColour(channel);
}

void PropertiesDialog::chooseScript() {
    // Opens at the current path and changes the line edit only when a file is chosen.
    auto* dlg = new QFileDialog(this, tr("Logon script"), script_->text(),
                                tr("Scripts (*.txt *.ini);;All files (*)"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QFileDialog::fileSelected, this,
            [this](const QString& path) { script_->setText(path); });
    dlg->open();
}

void PropertiesDialog::editScript() {
    // An empty path is refused with a message. Otherwise the editor opens on the trimmed path,
    // which need not exist yet, and it saves the script itself whether this dialog later ends with
    // OK or Cancel.
    if (script_->text().trimmed().isEmpty()) {
        error_->setText(tr("Choose a logon script file first."));
        return;
    }
    auto* editor = new ScriptEditor(script_->text().trimmed().toStdString(), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

ConsoleProfile PropertiesDialog::profile() const {
    ConsoleProfile p = base_;  // the password and the handicap have no control here
    p.type = static_cast<std::int16_t>(type_->currentIndex());
    p.host = text(host_);
    p.port = port_->value();
    p.login = text(login_);
    p.lagControl = static_cast<std::uint8_t>(lag_->currentIndex());
    p.helperPath = text(helperPath_);
    p.helperDir = text(helperDir_);
    p.helperParams = text(helperParams_);
    p.helperProxyHost = text(proxyHost_);
    p.helperProxyPort = static_cast<std::int16_t>(proxyPort_->value());
    p.logonScript = text(script_);
    p.createLog = createLog_->isChecked();
    p.minMoveDelay = moveDelay_->value();
    p.autoChallengeAccept = challengeAccept_->isChecked();
    p.computerPlays = computerPlays_->isChecked();
    p.engineActive = engineActive_->isChecked();
    p.autoSave = autoSave_->isChecked();
    p.autoAcceptDraw = autoDraw_->isChecked();
    p.maxRematch = maxRematch_->value();
    p.autoSeek = text(autoSeek_);
    p.analysisOutput = analysis_->currentIndex();
    p.analysisTarget = text(analysisTarget_);
    p.includeFinal = includeFinal_->isChecked();
    // Bits beyond the seven sounds are kept as they were.
    std::int32_t flags = base_.field20 & ~0x7F;
    // Example: base flags 0x83 with only boxes 1 and 2 checked give 0x80 | 0x06 = 0x86.
    for (int i = 0; i < 7; ++i)
        if (sounds_[i]->isChecked()) flags |= 1 << i;
    p.field20 = flags;
    for (int i = 0; i < kChannels; ++i) {
        auto& ch = p.channels[static_cast<std::size_t>(i)];
        ch.colour = colourValues_[i];
        // ch.effects starts from base_'s value, so bits above 1 survive: effects 6 with only Bold
        // checked becomes 4 | 1 = 5.
        ch.effects =
            (ch.effects & ~3) | (bold_[i]->isChecked() ? 1 : 0) | (italic_[i]->isChecked() ? 2 : 0);
    }
    return p;
}

QString PropertiesDialog::error() const {
    return error_->text();
}

void PropertiesDialog::accept() {
    // Validation, then the save, then applied and closing. A failure at either of the first two
    // steps leaves the file and the console unchanged and keeps the dialog open with the reason in
    // error_. Saving before emitting means the console never runs settings that failed to reach
    // the file.
    const ConsoleProfile p = profile();
    if (const std::string why = validateProfile(p); !why.empty()) {
        error_->setText(QString::fromStdString(why));
        return;
    }
    if (!file_.empty() && saveProfile(file_, p) != S_OK) {
        error_->setText(tr("The settings could not be written to %1; nothing was changed.")
                            .arg(QString::fromStdString(file_.string())));
        return;
    }
    error_->clear();
    emit applied(p);
    QDialog::accept();
}

}  // namespace zw::ics
