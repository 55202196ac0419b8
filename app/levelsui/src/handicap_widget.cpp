/*
 * Edits a handicap: an enable switch, then numeric fields and a three-state brain box that are
 * hidden while the switch is off. setHandicap and handicap convert between the Handicap record and
 * the controls, and updateShown keeps visibility in step with the switch and with whether the
 * depth cap is offered. Hidden controls keep their values, so turning the switch back on shows
 * them again.
 */
#include "zw/levelsui/handicap_widget.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zw::levels {

namespace {

QSpinBox* spin(QWidget* parent, const char* name, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // Every spin box runs from 0 up to its own maximum; QSpinBox clamps values set outside that
    // range.
    s->setRange(0, max);
    return s;
}

}  // namespace

HandicapWidget::HandicapWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    enable_ = new QCheckBox(tr("Enable handicap"), this);
    enable_->setObjectName("enableHandicap");
    layout->addWidget(enable_);

    fields_ = new QWidget(this);
    auto* form = new QFormLayout(fields_);
    form->setContentsMargins(0, 0, 0, 0);
    aggression_ = spin(fields_, "aggression", 255);
    elo_ = spin(fields_, "elo", 4095);
    randomness_ = spin(fields_, "randomness", 255);
    maxDepth_ = spin(fields_, "maxDepth", 99);
    brain_ = new QCheckBox(tr("Permanent brain"), fields_);
    brain_->setObjectName("permanentBrain");
    // Three states: checked is on, unchecked is off, and the grey partial state means as in the
    // brain settings.
    brain_->setTristate(true);
    brain_->setToolTip(tr("Grey: as in the brain settings"));
    form->addRow(tr("Aggression (0-255):"), aggression_);
    form->addRow(tr("ELO Rating (1000-2500):"), elo_);
    form->addRow(tr("Randomness (0-255):"), randomness_);
    form->addRow(brain_);
    maxDepthLabel_ = new QLabel(tr("Max ply depth:"), fields_);
    form->addRow(maxDepthLabel_, maxDepth_);
    layout->addWidget(fields_);
    layout->addStretch();

    connect(enable_, &QCheckBox::toggled, this, [this] { updateShown(); });
    // Starting from a default Handicap sets the controls and their visibility before any caller
    // fills them.
    setHandicap({});
}

void HandicapWidget::setHandicap(const Handicap& h) {
    enable_->setChecked(h.enabled);
    aggression_->setValue(h.aggression);
    elo_->setValue(h.elo);
    randomness_->setValue(h.randomness);
    maxDepth_->setValue(h.maxDepth);
    brain_->setCheckState(h.brain == BrainChoice::On    ? Qt::Checked
                          : h.brain == BrainChoice::Off ? Qt::Unchecked
                                                        : Qt::PartiallyChecked);
    updateShown();
}

Handicap HandicapWidget::handicap() const {
    Handicap h;
    h.enabled = enable_->isChecked();
    h.aggression = aggression_->value();
    h.elo = elo_->value();
    h.randomness = randomness_->value();
    // When the depth cap is not offered it reads as 0, whatever the hidden spin box holds.
    h.maxDepth = depthCapShown_ ? maxDepth_->value() : 0;
    switch (brain_->checkState()) {
        case Qt::Checked:
            h.brain = BrainChoice::On;
            break;
        case Qt::Unchecked:
            h.brain = BrainChoice::Off;
            break;
        // Only the partial state is left here, and it maps to AsSettings.
        default:
            h.brain = BrainChoice::AsSettings;
            break;
    }
    return h;
}

void HandicapWidget::setDepthCapShown(bool shown) {
    depthCapShown_ = shown;
    updateShown();
}

void HandicapWidget::updateShown() {
    // The depth row is hidden on its own, label and box together, inside the fields that the
    // switch shows or hides.
    fields_->setVisible(enable_->isChecked());
    maxDepth_->setVisible(depthCapShown_);
    maxDepthLabel_->setVisible(depthCapShown_);
}

}  // namespace zw::levels
