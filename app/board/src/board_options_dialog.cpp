/*
 * A dialog that edits a copy of BoardOptions. It has three colour rows, check boxes and an
 * animation speed slider. A colour row's button shows the colour and opens a picker; its Default
 * button stores an invalid colour, which stands for the desktop's own. Colours are written into
 * options_ at once. Check boxes and the slider are read only when options() is called. The picker
 * is the chooseColour function, set to QColorDialog here, so a caller can replace it.
 */
#include "zw/board/board_options_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zw::board {

namespace {
// Indexes 0 and 1 are the square colours; any other index gives the background.
QColor& colourOf(BoardOptions& o, int which) {
    switch (which) {
        case 0:
            return o.lightSquares;
        case 1:
            return o.darkSquares;
        default:
            return o.background;
    }
}
}  // namespace

BoardOptionsDialog::BoardOptionsDialog(const BoardOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setWindowTitle(tr("Board Options"));
    // An invalid colour, the desktop default, starts the picker from white.
    chooseColour = [this](const QColor& current, const QString& title) {
        return QColorDialog::getColor(current.isValid() ? current : Qt::white, this, title);
    };
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const QString titles[ColourCount] = {tr("Light squares:"), tr("Dark squares:"),
                                         tr("Background:")};
    const char* names[ColourCount] = {"lightSquares", "darkSquares", "background"};
    for (int i = 0; i < ColourCount; ++i) {
        auto* row = new QHBoxLayout;
        auto* button = new QPushButton(this);
        // The object name is also passed to the picker as its title in pick().
        button->setObjectName(names[i]);
        button->setMinimumWidth(90);
        colourButtons_[i] = button;
        auto* reset = new QPushButton(tr("Default"), this);
        reset->setObjectName(QString(names[i]) + "Default");
        row->addWidget(button);
        row->addWidget(reset);
        row->addStretch();
        form->addRow(titles[i], row);
        const auto which = static_cast<Colour>(i);
        connect(button, &QPushButton::clicked, this, [this, which] { pick(which); });
        // Default stores an invalid QColor, which showColour displays as "Desktop".
        connect(reset, &QPushButton::clicked, this, [this, which] {
            colourOf(options_, which) = QColor();
            showColour(which);
        });
        showColour(which);
    }
    layout->addLayout(form);

    const auto box = [this, layout](const QString& text, const char* name, bool on) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setChecked(on);
        layout->addWidget(b);
        return b;
    };
    coordinates_ = box(tr("&Show board coordinates"), "coordinates", options.coordinates);
    hatching_ = box(tr("Use &hatching"), "hatching", options.hatching);
    border_ = box(tr("&Window border"), "border", options.border);
    arrows_ = box(tr("Engine &arrows"), "engineArrows", options.engineArrows);
    evalBar_ = box(tr("&Evaluation bar"), "evalBar", options.evalBar);

    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(tr("Slow"), this));
    speed_ = new QSlider(Qt::Horizontal, this);
    speed_->setObjectName("animationSpeed");
    speed_->setRange(0, 100);
    // A stored speed outside 0..100 is clamped to the slider's range.
    speed_->setValue(std::clamp(options.animationSpeed, 0, 100));
    speedRow->addWidget(speed_, 1);
    speedRow->addWidget(new QLabel(tr("None"), this));
    auto* speedBox = new QFormLayout;
    speedBox->addRow(tr("Animation:"), speedRow);
    layout->addLayout(speedBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// A cancelled picker returns an invalid colour and nothing changes. Without chooseColour, nothing
// happens at all.
void BoardOptionsDialog::pick(Colour which) {
    const QColor chosen =
        chooseColour ? chooseColour(colourOf(options_, which), colourButtons_[which]->objectName())
                     : QColor();
    if (!chosen.isValid()) return;
    colourOf(options_, which) = chosen;
    showColour(which);
}

void BoardOptionsDialog::showColour(Colour which) {
    QPushButton* b = colourButtons_[which];
    const QColor c = colourOf(options_, which);
    if (!c.isValid()) {
        b->setText(tr("Desktop"));
        b->setStyleSheet({});
        return;
    }
    // The button shows the colour's name on that colour, with white text when lightness is below
    // 128 (#202020 gets white text) and black otherwise.
    b->setText(c.name());
    b->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                         .arg(c.name(), c.lightness() < 128 ? "white" : "black"));
}

// The colours already sit in options_; the check boxes and slider are read now.
BoardOptions BoardOptionsDialog::options() const {
    BoardOptions o = options_;
    o.coordinates = coordinates_->isChecked();
    o.hatching = hatching_->isChecked();
    o.border = border_->isChecked();
    o.engineArrows = arrows_->isChecked();
    o.evalBar = evalBar_->isChecked();
    o.animationSpeed = speed_->value();
    return o;
}

}  // namespace zw::board
