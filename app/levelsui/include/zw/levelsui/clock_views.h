#pragma once
// The two clock displays: digital text, and two analog faces.
#include <QImage>
#include <QWidget>
#include <cstdint>

namespace zw::levels {

class ClockViewBase : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    // Whole seconds are shown; only the half whose second changed is redrawn.
    void setTimes(std::int64_t whiteMs, std::int64_t blackMs, bool countsDown);
    std::int64_t whiteSeconds() const { return white_; }
    std::int64_t blackSeconds() const { return black_; }
    bool countsDown() const { return countsDown_; }

  protected:
    QRect half(int side) const;

    std::int64_t white_ = 0, black_ = 0;
    bool countsDown_ = false;
};

class DigitalClockView : public ClockViewBase {
    Q_OBJECT
  public:
    explicit DigitalClockView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260, 40}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

class AnalogClockView : public ClockViewBase {
    Q_OBJECT
  public:
    explicit AnalogClockView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260, 130}; }
    // A picture behind the hands; none draws a plain face.
    void setFacePicture(const QImage& picture);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void paintFace(QPainter& p, const QRectF& r, std::int64_t seconds);
    QImage picture_;
};

}  // namespace zw::levels
