#pragma once
// The end of a position setup: castling boxes and the side to move. Boxes for
// rights the position cannot have are off and disabled.
#include <QDialog>

#include "zw/board/setup_position.h"

class QCheckBox;
class QRadioButton;

class QLineEdit;

namespace zw::board {

class SetupEndDialog : public QDialog {
    Q_OBJECT
  public:
    SetupEndDialog(const SetupChoices& possible, int sideToMove, QWidget* parent = nullptr);
    SetupChoices choices() const;

  private:
    QCheckBox *whiteShort_, *whiteLong_, *blackShort_, *blackLong_;
    QLineEdit* chess960Rights_;
    QRadioButton *white_, *black_;
};

}  // namespace zw::board
