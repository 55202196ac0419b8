#pragma once
// The tournament board of the current game, with the Black engine's name above
// it and the White engine's below, drawn with the figurine glyphs of the font.
#include <QWidget>

namespace zw::tnx {

class BoardView : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void setGame(const QString& fen, const QString& white, const QString& black);
    QSize sizeHint() const override { return {400, 440}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString fen_ = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    QString white_, black_;
};

}  // namespace zw::tnx
