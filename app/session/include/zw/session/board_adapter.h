#pragma once
// The board's view of a game controller: positions and legal moves from the
// controller's game object, moves back through its board-input routine, and
// the controller's notifications passed on to the board view.
#include <QPointer>

#include "zw/board/board_game.h"
#include "zw/board/board_view.h"
#include "zw/controller/game_controller.h"

namespace zw::session {

class BoardAdapter final : public board::BoardGame, public View {
  public:
    BoardAdapter(GameController& controller, board::CBoardView* view);
    ~BoardAdapter() override;

    CHSBRD position() const override;
    std::vector<EVAR> validMoves() const override;
    std::optional<EVAR> lastMove() const override;
    int userMove(const std::string& text, const void* sender) override;
    int playMode(int side) const override;
    void setPlayMode(int side, int mode) override;
    bool isAnalysing() const override;
    bool isComputing() const override;
    std::string playerName(int side) const override;
    void enterSetup() override { setup_ = true; }
    void leaveSetup() override { setup_ = false; }
    bool loadPosition(const std::string& fen) override;
    std::string moveComment() const override;
    void setMoveComment(const std::string& text) override;

    void onUpdate(View* sender, int code, const Hint* hint) override;
    // The board is going away: nothing more is told to it.
    void forgetView() { view_ = nullptr; }

  private:
    GameController& controller_;
    QPointer<board::CBoardView> view_;
    bool setup_ = false;
};

}  // namespace zw::session
