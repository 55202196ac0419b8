#pragma once
// "New Game...": who plays which side and at what level, then a new game. Users
// who only want a fresh board turn the question off; the command then starts
// the game at once, as the toolbar button always did.
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace zw::frame {

class NewGameDialog : public QDialog {
    Q_OBJECT
  public:
    // `level` answers the current level's text; `changeLevel` opens the level
    // dialog (absent: no button).
    NewGameDialog(int whiteMode, int blackMode, std::function<QString()> level,
                  std::function<void()> changeLevel, QWidget* parent);

    int whiteMode() const;
    int blackMode() const;
    void setModes(int white, int black);
    bool askAgain() const;

  private:
    QComboBox* white_;
    QComboBox* black_;
    QLabel* level_;
    QCheckBox* ask_;
};

}  // namespace zw::frame
