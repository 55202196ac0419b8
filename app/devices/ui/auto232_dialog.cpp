/*
 * Builds the Auto232 settings form and the match progress window. The settings dialog fills its
 * widgets from a MatchSettings and keeps that value as base_. values() returns a copy of base_
 * with every field the form edits overwritten, so fields without a widget pass through unchanged.
 * updateEnabled greys out fields that do not apply to the chosen role and port, and runs on every
 * change of the Master box or the port. The progress window follows one Match through its
 * progressChanged signal, and its button cancels the match while it runs.
 */
#include "auto232_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zw::devices {

namespace {
// These helpers return widgets without a parent; adding them to the form layout, which is
// installed on the dialog, gives them one.
QLineEdit* lineEdit(const std::string& text, int maxLength) {
    auto* e = new QLineEdit(QString::fromStdString(text));
    e->setMaxLength(maxLength);
    return e;
}
QSpinBox* spin(int value, int low, int high) {
    auto* s = new QSpinBox;
    s->setRange(low, high);
    s->setValue(value);
    return s;
}
QCheckBox* check(const QString& text, bool on) {
    auto* c = new QCheckBox(text);
    c->setChecked(on);
    return c;
}
}  // namespace

Auto232Dialog::Auto232Dialog(const auto232::MatchSettings& v, QWidget* parent)
    : QDialog(parent), base_(v) {
    setWindowTitle(tr("Auto232 settings"));
    port_ = new QComboBox;
    port_->addItem(tr("<Network>"));
    // Index 0 is the network entry and indices 1 to 9 are serial lines, so the port number is used
    // directly as the combo index.
    for (int i = 1; i <= 9; ++i) port_->addItem(tr("Serial line %1").arg(i));
    port_->setCurrentIndex(v.port);
    serialDevice_ = lineEdit(v.serialDevice, 4096);
    serialDevice_->setPlaceholderText(tr("/dev/ttyS0, /dev/ttyUSB0, ..."));
    master_ = check(tr("Master"), v.master);
    games_ = spin(v.games, 1, 99999);
    alternate_ = check(tr("Alternate colors"), v.alternate);
    extended_ = check(tr("Extended mode"), v.extended);
    remoteSave_ = check(tr("Allow remote save game"), true);
    fast_ = check(tr("Fast"), v.fast);
    thisPlayer_ = lineEdit(v.thisPlayer, 64);
    remotePlayer_ = lineEdit(v.remotePlayer, 64);
    maxMoves_ = spin(v.maxMoves, 10, 999);
    // Max score is kept in hundredths but edited in whole units: 250 shows as 2 and values() then
    // returns 200, while anything below 100 shows as 1.
    maxScore_ = spin(std::max(1, v.maxScore / 100), 1, 10000);
    timeout_ = spin(v.timeoutSeconds, 60, 999999);
    annotate_ = check(tr("Result in annotations"), v.annotate);
    remoteHost_ = lineEdit(v.remoteHost, 255);
    tcpPort_ = spin(v.tcpPort, 1, 65535);
    event_ = lineEdit(v.event, 128);
    site_ = lineEdit(v.site, 128);
    gamesFile_ = lineEdit(v.gamesFile.string(), 4096);

    auto* form = new QFormLayout;
    form->addRow(tr("Port"), port_);
    form->addRow(tr("Serial device:"), serialDevice_);
    form->addRow(master_);
    form->addRow(tr("Number of games:"), games_);
    form->addRow(alternate_);
    form->addRow(extended_);
    form->addRow(remoteSave_);
    form->addRow(fast_);
    form->addRow(tr("This program:"), thisPlayer_);
    form->addRow(tr("Remote program:"), remotePlayer_);
    form->addRow(tr("Max moves in game:"), maxMoves_);
    form->addRow(tr("Max score diff:"), maxScore_);
    form->addRow(tr("Timeout:"), timeout_);
    form->addRow(annotate_);
    form->addRow(tr("Remote computer name:"), remoteHost_);
    form->addRow(tr("Network port:"), tcpPort_);
    form->addRow(tr("&Event:"), event_);
    form->addRow(tr("&Site:"), site_);
    form->addRow(tr("Save games to:"), gamesFile_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(master_, &QCheckBox::toggled, this, &Auto232Dialog::updateEnabled);
    connect(port_, &QComboBox::currentIndexChanged, this, &Auto232Dialog::updateEnabled);
    // Called once here so the first enabled state matches the values passed in, before any signal
    // fires.
    updateEnabled();
}

// Fields that only the master side sets follow the Master box. The remote computer name needs both
// master and the network entry. The serial device and Fast need a serial line, whatever the role.
void Auto232Dialog::updateEnabled() {
    const bool master = master_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{games_, maxMoves_, maxScore_, timeout_,
                                                      annotate_, extended_, remoteSave_})
        w->setEnabled(master);
    remoteHost_->setEnabled(master && port_->currentIndex() == 0);
    serialDevice_->setEnabled(port_->currentIndex() != 0);
    fast_->setEnabled(port_->currentIndex() != 0);
}

auto232::MatchSettings Auto232Dialog::values() const {
    // Starting from base_ keeps any MatchSettings field without a widget, such as the trace file,
    // as it came in.
    auto232::MatchSettings s = base_;
    s.port = port_->currentIndex();
    // Paths and the host name are trimmed of surrounding spaces; player names, event and site are
    // kept exactly as typed.
    s.serialDevice = serialDevice_->text().trimmed().toStdString();
    s.master = master_->isChecked();
    s.games = games_->value();
    s.alternate = alternate_->isChecked();
    s.extended = extended_->isChecked();
    s.remoteSave = remoteSave_->isChecked();
    s.fast = fast_->isChecked();
    s.thisPlayer = thisPlayer_->text().toStdString();
    s.remotePlayer = remotePlayer_->text().toStdString();
    s.maxMoves = maxMoves_->value();
    s.maxScore = maxScore_->value() * 100;
    s.timeoutSeconds = timeout_->value();
    s.annotate = annotate_->isChecked();
    s.remoteHost = remoteHost_->text().trimmed().toStdString();
    s.tcpPort = tcpPort_->value();
    s.event = event_->text().toStdString();
    s.site = site_->text().toStdString();
    s.gamesFile = gamesFile_->text().trimmed().toStdString();
    return s;
}

Auto232ProgressWindow::Auto232ProgressWindow(auto232::Match& match, QWidget* parent)
    : QDialog(parent), match_(&match) {
    setWindowTitle(tr("Auto232 Match"));
    // The window deletes itself when closed, whether through the button or the title bar.
    setAttribute(Qt::WA_DeleteOnClose);
    const auto& s = match.settings();
    names_ = new QLabel(QString::fromStdString(s.thisPlayer + " - " + s.remotePlayer));
    status_ = new QLabel;
    counts_ = new QLabel;
    score_ = new QLabel;
    // Names and status come from the match, so they are shown as plain text and never read as rich
    // text.
    for (QLabel* l : {names_, status_, counts_, score_}) l->setTextFormat(Qt::PlainText);
    button_ = new QPushButton(tr("Cancel"));
    auto* form = new QFormLayout;
    form->addRow(names_);
    form->addRow(status_);
    form->addRow(tr("Wins/loss/draws/unk:"), counts_);
    form->addRow(tr("Scores:"), score_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(button_, 0, Qt::AlignRight);
    // match_ is a QPointer: if the match is already destroyed, the button only closes the window;
    // while the match is still running, it is cancelled first.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (match_ && !match_->progress().done) match_->cancel();
        close();
    });
    connect(&match, &auto232::Match::progressChanged, this, &Auto232ProgressWindow::refresh);
    refresh();
}

void Auto232ProgressWindow::refresh() {
    // Once the match is gone there is nothing to read, and the labels keep their last text.
    if (!match_) return;
    const auto& p = match_->progress();
    status_->setText(QString::fromStdString(p.status));
    counts_->setText(QString::fromStdString(auto232::countsText(p)));
    score_->setText(QString::fromStdString(auto232::scoreText(p)));
    // Once done, the button is relabelled, and a click then only closes the window because a
    // finished match is not cancelled.
    if (p.done) button_->setText(tr("Done"));
}

}  // namespace zw::devices
