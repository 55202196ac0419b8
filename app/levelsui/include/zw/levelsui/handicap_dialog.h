#pragma once
// The handicap of one level.
#include <QDialog>

#include "zw/engine/engine_records.h"
#include "zw/levelsui/messages.h"

namespace zw::levels {

class HandicapWidget;

class HandicapDialog : public QDialog {
    Q_OBJECT
  public:
    explicit HandicapDialog(const LEVEL& level, QWidget* parent = nullptr);
    // The level with the handicap as accepted.
    const LEVEL& level() const { return level_; }
    void accept() override;

    DialogPrompts prompts = DialogPrompts::standard();

  private:
    LEVEL level_;
    HandicapWidget* handicap_;
};

}  // namespace zw::levels
