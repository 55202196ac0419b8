#pragma once
// The score histogram: every main-line move's stored score from White's point
// of view, as a curve or bars, scrolled so the current move stays in view.
#include <QWidget>

#include "zw/controller/controller_links.h"
#include "zw/views/histogram_data.h"

namespace zw {
class GameController;

class CHistoView : public QWidget, public View {
    Q_OBJECT

  public:
    explicit CHistoView(GameController& controller, QWidget* parent = nullptr);

    void onUpdate(View* sender, int code, const Hint* hint) override;
    void setBars(bool bars) {
        bars_ = bars;
        update();
    }
    const views::HistogramData& data() const { return data_; }
    // How many plies fit the width.
    int fit() const;
    // The ply under a horizontal position; -1 outside the plies in view.
    int plyAt(double x) const;
    // "12. Nf3  +0.35" or "12... Nf6  +0.35" for a ply of the main line.
    QString plyText(int ply) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void refresh();

    GameController& controller_;
    views::HistogramData data_;
    bool bars_ = false;
};

}  // namespace zw
