#pragma once
// The annotation of the window's current move as an editable text (the text
// before the first move at the start of the game). Every edit goes straight into
// the game, so changing the move, taking moves back or closing never loses one.
#include <QPlainTextEdit>
#include <QPointer>
#include <cstdint>

#include "zw/controller/game_controller.h"

namespace zw::analysisui {

class AnnotationView : public QPlainTextEdit, private View {
    Q_OBJECT
  public:
    explicit AnnotationView(GameController& controller, QWidget* parent = nullptr);
    ~AnnotationView() override;

    // The game entry whose annotation is shown (-1: before the first move).
    std::int32_t shownIndex() const { return index_; }

  private:
    void onUpdate(View* sender, int code, const Hint* hint) override;
    void showCurrent();
    void showEntry(std::int32_t ix);
    void writeBack();

    QPointer<GameController> ctl_;
    std::int32_t index_ = -1;
    bool loading_ = false, writing_ = false;
};

}  // namespace zw::analysisui
