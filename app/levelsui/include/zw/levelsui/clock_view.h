#pragma once
// The clock pane: digital or analog as chosen, and the dialog that chooses.
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <filesystem>

class QListWidget;
class QStackedLayout;

namespace zw::levels {

class DigitalClockView;
class AnalogClockView;

// Empty description: the digital display, "analog" the drawn face, else a
// clock description file (its picture behind the hands, or digital when it has
// none or another mode).
struct ClockChoice {
    std::filesystem::path description;
    bool analog = false;
    friend bool operator==(const ClockChoice&, const ClockChoice&) = default;
};

class ClockView : public QWidget {
    Q_OBJECT
  public:
    explicit ClockView(QWidget* parent = nullptr);
    // False with the digital display when the description cannot be read.
    bool setChoice(const ClockChoice& choice, std::string* error = nullptr);
    const ClockChoice& choice() const { return choice_; }
    bool showsAnalog() const;
    void setTimes(std::int64_t whiteMs, std::int64_t blackMs, bool countsDown);

  private:
    ClockChoice choice_;
    QStackedLayout* stack_;
    DigitalClockView* digital_;
    AnalogClockView* analog_;
};

class SelectClockDialog : public QDialog {
    Q_OBJECT
  public:
    // Offers the digital display, the drawn face and the descriptions in `folder`.
    SelectClockDialog(const std::filesystem::path& folder, const ClockChoice& current,
                      QWidget* parent = nullptr);
    ClockChoice choice() const;

  private:
    QListWidget* list_;
    ClockView* preview_;
};

}  // namespace zw::levels
