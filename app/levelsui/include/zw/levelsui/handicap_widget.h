#pragma once
// The handicap fields, shared by the wizard's last page and the handicap dialog.
#include <QWidget>

#include "zw/levels/handicap.h"

class QCheckBox;
class QSpinBox;
class QLabel;

namespace zw::levels {

class HandicapWidget : public QWidget {
    Q_OBJECT
  public:
    explicit HandicapWidget(QWidget* parent = nullptr);

    void setHandicap(const Handicap& handicap);
    Handicap handicap() const;
    // Depth and mate levels have their own depth: no cap to offer.
    void setDepthCapShown(bool shown);

  private:
    void updateShown();

    QCheckBox* enable_;
    QSpinBox* aggression_;
    QSpinBox* elo_;
    QSpinBox* randomness_;
    QCheckBox* brain_;
    QSpinBox* maxDepth_;
    QWidget* fields_;
    QLabel* maxDepthLabel_;
    bool depthCapShown_ = true;
};

}  // namespace zw::levels
