#pragma once
// The runner's own board: every move is checked here, and the game ends by rule
// here, whatever the engines say. Claims of the engines are checked against it.
#include <optional>
#include <string>
#include <string_view>

#include "zw/relayon/game_copy.h"
#include "zw/tnx/statistics.h"

namespace zw::tnx {

struct RuleEnd {
    GameResult result = GameResult::None;
    std::string reason;
};

class Referee {
  public:
    bool setFen(std::string_view fen);  // false for a position the chess core refuses
    void reset() { board_.reset(); }
    // Chess960 on or off: the board starts again from the standard position.
    void setChess960(bool on) { board_.setChess960(on); }
    relayon::GameCopy& board() { return board_; }
    const relayon::GameCopy& board() const { return board_; }

    // A game end the rules force in the present position.
    std::optional<RuleEnd> ruleEnd() const;
    // Only bare kings, a single minor piece, or bishops all on squares of one
    // colour: no sequence of legal moves can mate.
    bool deadPosition() const;
    // Whether a result an engine claims ("1-0", "0-1", "1/2-1/2") holds here.
    bool claimHolds(GameResult claimed) const;

  private:
    relayon::GameCopy board_;
};

}  // namespace zw::tnx
