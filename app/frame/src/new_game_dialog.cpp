/*
 * Builds the new-game question: two combo boxes whose indexes are the White and Black modes, a
 * Swap button that exchanges them, the level text with an optional button that changes the level
 * and refreshes the text, and an "ask again" box. The caller reads whiteMode, blackMode and
 * askAgain once the dialog has closed. setModes is the one place that writes both boxes, and it
 * clamps every mode into their three entries.
 */
#include "new_game_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zw::frame {

NewGameDialog::NewGameDialog(int white, int black, std::function<QString()> level,
                             std::function<void()> changeLevel, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("NewGameDialog"));
    setWindowTitle(tr("New Game"));
    auto* form = new QFormLayout(this);
    // Both boxes get the same three entries in the same order, so an index means the same mode on
    // either side; the object name lets tests and customisation find each box.
    auto makeCombo = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems({tr("Player"), tr("Computer"), tr("Remote")});
        return box;
    };
    white_ = makeCombo("White");
    black_ = makeCombo("Black");
    auto* sides = new QHBoxLayout;
    sides->addWidget(white_, 1);
    auto* swap = new QPushButton(tr("&Swap"), this);
    connect(swap, &QPushButton::clicked, this,
            [this] { setModes(this->blackMode(), this->whiteMode()); });
    sides->addWidget(swap);
    auto* whiteLabel = new QLabel(tr("&White:"), this);
    whiteLabel->setBuddy(white_);
    form->addRow(whiteLabel, sides);
    form->addRow(tr("&Black:"), black_);
    // Runs only after both boxes exist; out-of-range modes passed to the constructor land on the
    // first or last entry through the clamp in setModes.
    setModes(white, black);

    level_ = new QLabel(this);
    level_->setObjectName(QStringLiteral("LevelText"));
    level_->setTextFormat(Qt::PlainText);
    // Without a level callback the label stays empty and is never refreshed, even when a change
    // button is present.
    level_->setText(level ? level() : QString());
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(level_, 1);
    if (changeLevel) {
        auto* change = new QPushButton(tr("&Level..."), this);
        // The label is read again after the level dialog returns, because only the callback knows
        // the new level; both callbacks are copied into the lambda so they outlive the
        // constructor.
        connect(change, &QPushButton::clicked, this, [this, level, changeLevel] {
            changeLevel();
            if (level) level_->setText(level());
        });
        levelRow->addWidget(change);
    }
    form->addRow(tr("Level:"), levelRow);

    ask_ = new QCheckBox(tr("&Ask before every new game"), this);
    ask_->setObjectName(QStringLiteral("AskAgain"));
    // Checked by default, so the question keeps appearing until the user clears this box and the
    // caller stores askAgain as false.
    ask_->setChecked(true);
    ask_->setToolTip(
        tr("Off: New Game starts at once with these players; "
           "Players... and Level... still change them."));
    form->addRow(ask_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the label changes: the button still emits accepted, which maps to accept.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Start"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

int NewGameDialog::whiteMode() const {
    return white_->currentIndex();
}
int NewGameDialog::blackMode() const {
    return black_->currentIndex();
}
void NewGameDialog::setModes(int white, int black) {
    // Out-of-range modes are clamped to the three entries: setModes(-1, 7) selects Player for
    // White and Remote for Black.
    white_->setCurrentIndex(std::clamp(white, 0, 2));
    black_->setCurrentIndex(std::clamp(black, 0, 2));
}
bool NewGameDialog::askAgain() const {
    return ask_->isChecked();
}

}  // namespace zw::frame
