#pragma once
// The level wizard: the kind of level, its numbers, the handicap.
#include <QWizard>

#include "zw/engine/engine_records.h"
#include "zw/levels/level_wizard_model.h"
#include "zw/levelsui/messages.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace zw::levels {

class HandicapWidget;

class LevelWizard : public QWizard {
    Q_OBJECT
  public:
    explicit LevelWizard(const WizardLevel& start, QWidget* parent = nullptr);
    explicit LevelWizard(const LEVEL& start, QWidget* parent = nullptr);

    // The level as finished; valid after accept.
    const LEVEL& level() const { return level_; }
    LevelKind kind() const;
    void setKind(LevelKind kind);

    DialogPrompts prompts = DialogPrompts::standard();

    // Read the values page into the model; false with a message shown.
    bool readValues();
    void accept() override;

  private:
    void showValuesFor(LevelKind kind);

    WizardLevel wizard_;
    LEVEL level_{};
    QButtonGroup* kinds_;
    QLabel* prompt_;
    QSpinBox* depth_;
    QSpinBox* mateMoves_;
    QSpinBox* moves1_;
    QLineEdit* time1_;
    QSpinBox* moves2_;
    QLineEdit* time2_;
    QLabel* time1Label_;
    QLabel* time2Label_;
    QLabel* moves1Label_;
    QLabel* moves2Label_;
    QLabel* depthLabel_;
    QLabel* mateLabel_;
    HandicapWidget* handicap_;
};

}  // namespace zw::levels
