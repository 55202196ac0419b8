#pragma once
// Adjusting both clocks of the running game.
#include <QDialog>
#include <functional>

#include "zw/engine/engine_records.h"
#include "zw/levelsui/messages.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace zw::levels {

// The engine host's clocks as the dialog sees them.
struct ClockSource {
    std::function<CLOCKS()> read;
    std::function<bool()> countsDown;
    // False: refused, the dialog stays open.
    std::function<bool(const CLOCKS&)> set;
};

class ClocksDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ClocksDialog(ClockSource source, QWidget* parent = nullptr);
    void accept() override;
    // The running values beside the fields; the timer calls it every second.
    void refresh();

    DialogPrompts prompts = DialogPrompts::standard();

  private:
    ClockSource source_;
    QLabel* heading_;
    QLineEdit* white_;
    QLineEdit* black_;
    QLabel* whiteRunning_;
    QLabel* blackRunning_;
    QTimer* timer_;
};

}  // namespace zw::levels
