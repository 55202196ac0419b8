/*
 * Builds the seek and match request dialogs. Each constructor lays out named widgets and hands the
 * form to finish() for the error label and OK/Cancel. It also wires a sync lambda that disables
 * the fields an unchecked box makes meaningless. options() reads the widgets into an options
 * struct, and accept() turns it into a server command through seekCommand or matchCommand. It
 * emits command and closes only when a command comes back; otherwise the reason shows in the error
 * label and the dialog stays open.
 */
#include "zw/ics/ui/request_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zw::ics {
namespace {

// Range before value, so defaults such as 9999 are not clamped to a new spin box's 0 to 99.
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

// The item data is the colour letter, or 0 for Either; options() casts it to char, so Either
// becomes '\0'.
QComboBox* colourBox(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName("colour");
    c->addItem(QObject::tr("Either"), 0);
    c->addItem(QObject::tr("White"), 'w');
    c->addItem(QObject::tr("Black"), 'b');
    return c;
}

QLabel* errorLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName("error");
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setStyleSheet("color: #b00000");
    return l;
}

QHBoxLayout* pair(QWidget* a, QWidget* b) {
    auto* h = new QHBoxLayout;
    h->addWidget(a);
    h->addWidget(b);
    return h;
}

// Because QDialog::accept is virtual, the OK connection reaches SeekDialog::accept or
// MatchDialog::accept and their checks. The QVBoxLayout becomes d's layout, so this runs once per
// dialog.
void finish(QDialog* d, QFormLayout* form, QLabel* error) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    auto* box = new QVBoxLayout(d);
    box->addLayout(form);
    box->addWidget(error);
    box->addWidget(buttons);
}

}  // namespace

SeekDialog::SeekDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Seek"));
    auto* form = new QFormLayout;
    timed_ = check("timed", tr("Time control"), true, this);
    minutes_ = spin("minutes", 0, 999, 5, this);
    minutes_->setSuffix(tr(" min"));
    increment_ = spin("increment", 0, 999, 0, this);
    increment_->setSuffix(tr(" s"));
    rated_ = check("rated", tr("Rated"), false, this);
    colour_ = colourBox(this);
    automatic_ = check("automatic", tr("Start automatically"), true, this);
    formula_ = check("formula", tr("Check my formula"), false, this);
    ranged_ = check("ranged", tr("Rating range"), false, this);
    low_ = spin("low", 0, 9999, 0, this);
    // The high bound starts at 9999, so turning the range on without edits gives "0-9999".
    high_ = spin("high", 0, 9999, 9999, this);
    form->addRow(timed_, pair(minutes_, increment_));
    form->addRow(rated_);
    form->addRow(tr("Colour:"), colour_);
    form->addRow(automatic_);
    form->addRow(formula_);
    form->addRow(ranged_, pair(low_, high_));
    error_ = errorLabel(this);
    finish(this, form, error_);
    // Disabled spin boxes keep their values; options() just ignores them while their box is
    // unchecked.
    const auto sync = [this] {
        minutes_->setEnabled(timed_->isChecked());
        increment_->setEnabled(timed_->isChecked());
        low_->setEnabled(ranged_->isChecked());
        high_->setEnabled(ranged_->isChecked());
    };
    connect(timed_, &QCheckBox::toggled, this, sync);
    connect(ranged_, &QCheckBox::toggled, this, sync);
    sync();
}

SeekOptions SeekDialog::options() const {
    SeekOptions o;
    // An untimed seek leaves minutes and increment at the SeekOptions defaults, whatever the spin
    // boxes hold.
    if (timed_->isChecked()) {
        o.minutes = minutes_->value();
        o.increment = increment_->value();
    }
    o.rated = rated_->isChecked();
    o.colour = static_cast<char>(colour_->currentData().toInt());
    o.automatic = automatic_->isChecked();
    o.formula = formula_->isChecked();
    if (ranged_->isChecked())
        o.ratingRange = std::to_string(low_->value()) + "-" + std::to_string(high_->value());
    return o;
}

QString SeekDialog::error() const {
    return error_->text();
}

void SeekDialog::accept() {
    // A reversed range is caught here, before seekCommand; any other refusal comes from
    // seekCommand returning nothing.
    if (ranged_->isChecked() && low_->value() > high_->value()) {
        error_->setText(tr("The lowest rating is above the highest."));
        return;
    }
    const auto text = seekCommand(options());
    if (!text) {
        error_->setText(tr("These seek options cannot be sent."));
        return;
    }
    emit command(QString::fromStdString(*text));
    QDialog::accept();
}

MatchDialog::MatchDialog(const QString& opponent, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Match"));
    auto* form = new QFormLayout;
    opponent_ = new QLineEdit(opponent, this);
    opponent_->setObjectName("opponent");
    opponent_->setMaxLength(32);
    rated_ = check("rated", tr("Rated"), false, this);
    timed_ = check("timed", tr("Time control"), true, this);
    minutes_ = spin("minutes", 0, 999, 5, this);
    minutes_->setSuffix(tr(" min"));
    increment_ = spin("increment", 0, 999, 0, this);
    increment_->setSuffix(tr(" s"));
    blackOwn_ = check("blackOwn", tr("Black's own time"), false, this);
    blackMinutes_ = spin("blackMinutes", 0, 999, 5, this);
    blackMinutes_->setSuffix(tr(" min"));
    blackIncrement_ = spin("blackIncrement", 0, 999, 0, this);
    blackIncrement_->setSuffix(tr(" s"));
    colour_ = colourBox(this);
    form->addRow(tr("Opponent:"), opponent_);
    form->addRow(rated_);
    form->addRow(timed_, pair(minutes_, increment_));
    form->addRow(blackOwn_, pair(blackMinutes_, blackIncrement_));
    form->addRow(tr("My colour:"), colour_);
    error_ = errorLabel(this);
    finish(this, form, error_);
    const auto sync = [this] {
        minutes_->setEnabled(timed_->isChecked());
        increment_->setEnabled(timed_->isChecked());
        blackOwn_->setEnabled(timed_->isChecked());
        // Black's own time only counts for a timed match, so its fields need both boxes checked.
        const bool own = timed_->isChecked() && blackOwn_->isChecked();
        blackMinutes_->setEnabled(own);
        blackIncrement_->setEnabled(own);
    };
    connect(timed_, &QCheckBox::toggled, this, sync);
    connect(blackOwn_, &QCheckBox::toggled, this, sync);
    sync();
}

MatchOptions MatchDialog::options() const {
    MatchOptions o;
    o.opponent = opponent_->text().trimmed().toStdString();
    o.rated = rated_->isChecked();
    if (timed_->isChecked()) {
        o.minutes = minutes_->value();
        o.increment = increment_->value();
        if (blackOwn_->isChecked()) {
            o.blackMinutes = blackMinutes_->value();
            o.blackIncrement = blackIncrement_->value();
        }
    }
    o.colour = static_cast<char>(colour_->currentData().toInt());
    return o;
}

QString MatchDialog::error() const {
    return error_->text();
}

void MatchDialog::accept() {
    // When matchCommand returns nothing, the message given is about the opponent's name.
    const auto text = matchCommand(options());
    if (!text) {
        error_->setText(tr("The opponent's name may hold only letters, digits, \"_\" and \"-\"."));
        return;
    }
    emit command(QString::fromStdString(*text));
    QDialog::accept();
}

}  // namespace zw::ics
