#pragma once
// A game held in memory over the chess core: enough of a controller for the
// board's tests, the screenshots and the piece-set preview.
#include <functional>

#include "zw/board/board_game.h"
#include "zw/chess/position.h"

namespace zw::board {

class MemoryGame : public BoardGame {
  public:
    using Listener = std::function<void(const void* sender, int code, const void* hint)>;

    MemoryGame();
    // Views to notify, in order; a sender never hears of its own change.
    void addListener(const void* view, Listener listener);

    CHSBRD position() const override;
    std::vector<EVAR> validMoves() const override;
    std::optional<EVAR> lastMove() const override;
    int userMove(const std::string& text, const void* sender) override;
    int playMode(int side) const override { return modes_[side & 1]; }
    void setPlayMode(int side, int mode) override { modes_[side & 1] = mode; }
    bool isAnalysing() const override { return analysing_; }
    bool isComputing() const override { return false; }
    std::string playerName(int side) const override { return names_[side & 1]; }
    void enterSetup() override { setup_ = true; }
    void leaveSetup() override { setup_ = false; }
    bool loadPosition(const std::string& fen) override;
    std::string moveComment() const override;
    void setMoveComment(const std::string& text) override;

    // Plays a move as another party would (engine, remote): all views hear of it.
    int playMove(const std::string& text);
    void setAnalysing(bool on) { analysing_ = on; }
    void setPlayerName(int side, std::string name) { names_[side & 1] = std::move(name); }
    bool inSetup() const { return setup_; }
    // Every move text offered through userMove, accepted or not.
    const std::vector<std::string>& offered() const { return offered_; }
    const std::vector<std::string>& loadedFens() const { return loaded_; }

  private:
    int play(const std::string& text);
    void notify(const void* sender, int code, const void* hint);

    mutable chess::ChessPosition pos_;
    std::vector<EVAR> moves_;
    std::vector<std::string> comments_;
    std::string startComment_;
    int modes_[2] = {kPlayer, kComputer};
    bool analysing_ = false;
    bool setup_ = false;
    std::string names_[2] = {"White", "Black"};
    std::vector<std::pair<const void*, Listener>> listeners_;
    std::vector<std::string> offered_, loaded_;
};

}  // namespace zw::board
