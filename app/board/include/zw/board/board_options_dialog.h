#pragma once
// "Board Options": the square and background colours, coordinates, hatching,
// border, animation speed, engine arrows and the evaluation bar.
#include <QDialog>
#include <functional>

#include "zw/board/board_options.h"

class QCheckBox;
class QPushButton;
class QSlider;

namespace zw::board {

class BoardOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit BoardOptionsDialog(const BoardOptions& options, QWidget* parent = nullptr);
    BoardOptions options() const;

    // Asks for a colour; an invalid answer keeps the old one. Replaceable, so
    // tests need no desktop colour dialog.
    std::function<QColor(const QColor& current, const QString& title)> chooseColour;

  private:
    enum Colour { Light, Dark, Background, ColourCount };
    void pick(Colour which);
    void showColour(Colour which);

    BoardOptions options_;
    QPushButton* colourButtons_[ColourCount]{};
    QCheckBox *coordinates_, *hatching_, *border_, *arrows_, *evalBar_;
    QSlider* speed_;
};

}  // namespace zw::board
