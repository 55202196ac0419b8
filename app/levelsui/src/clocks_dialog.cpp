/*
 * Lets the user read and set both players' clocks. The edit fields are filled once from the clock
 * source when the dialog opens, while the labels beside them are refreshed every second from the
 * same source, so the running times stay visible as the user types. Accept parses the edited texts
 * and hands them to the source's setter, and the dialog closes only when both steps succeed. Any
 * source callback may be empty: a missing reader shows zero times and a missing setter counts as a
 * failure.
 */
#include "zw/levelsui/clocks_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "zw/levels/clock_logic.h"
#include "zw/levels/level_strings.h"
#include "zw/levels/time_text.h"

namespace zw::levels {

namespace {

// Truncating division: 59999 ms gives 59 seconds.
QString secondsText(std::int32_t ms) {
    // Whole seconds towards zero, as the clock views show them.
    return QString::fromStdString(timeText(ms / 1000));
}

}  // namespace

ClocksDialog::ClocksDialog(ClockSource source, QWidget* parent)
    : QDialog(parent), source_(std::move(source)) {
    setWindowTitle(tr("Clocks"));
    auto* grid = new QGridLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName("heading");
    grid->addWidget(heading_, 0, 1, 1, 2);
    const auto row = [this, grid](int r, const QString& side, const char* name, QLineEdit*& edit,
                                  QLabel*& running) {
        grid->addWidget(new QLabel(side, this), r, 0);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        grid->addWidget(edit, r, 1);
        running = new QLabel(this);
        running->setObjectName(QString(name) + "Running");
        grid->addWidget(running, r, 2);
    };
    row(1, tr("White:"), "white", white_, whiteRunning_);
    row(2, tr("Black:"), "black", black_, blackRunning_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ClocksDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ClocksDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 3);

    // The heading is chosen only here, so a later change of direction is not reflected while the
    // dialog is open.
    const bool down = source_.countsDown && source_.countsDown();
    heading_->setText(down ? tr("Time remaining")
                           : QString::fromStdString(levelString(IDS_TIME_PLAYED)));
    const CLOCKS c = source_.read ? source_.read() : CLOCKS{};
    // The edit fields get trimmed text, while the running labels keep it as timeText returns it.
    white_->setText(secondsText(c.wtime).trimmed());
    black_->setText(secondsText(c.btime).trimmed());
    refresh();

    // The timer is parented to the dialog, so it stops being delivered when the dialog is
    // destroyed.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &ClocksDialog::refresh);
    timer_->start();
}

void ClocksDialog::refresh() {
    const CLOCKS c = source_.read ? source_.read() : CLOCKS{};
    whiteRunning_->setText(secondsText(c.wtime));
    blackRunning_->setText(secondsText(c.btime));
}

void ClocksDialog::accept() {
    CLOCKS c{};
    std::string error;
    // On a parse error the message is shown, the dialog stays open and nothing is set.
    if (!clocksFromText(white_->text().toStdString(), black_->text().toStdString(), c, error)) {
        prompts.showMessage(this, QString::fromStdString(error));
        return;
    }
    // A missing setter and a setter that returns false are reported the same way.
    if (!source_.set || !source_.set(c)) {
        prompts.showMessage(this, tr("The clocks could not be set."));
        return;
    }
    QDialog::accept();
}

}  // namespace zw::levels
