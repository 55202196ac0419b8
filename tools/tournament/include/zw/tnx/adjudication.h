#pragma once
// Ending games by their scores: the match's score threshold, the adjudication
// dialog's preselection, and the draw and resign rules of the command line.
#include <cstdint>
#include <optional>

#include "zw/tnx/statistics.h"

namespace zw::tnx {

// Threshold t > 0: White wins when both last scores (White's view) are above t,
// Black wins when both are below -t.
std::optional<GameResult> scoreAdjudication(int threshold, int whiteScore, int blackScore);

// The result the adjudication dialog offers first.
GameResult adjudicationPreselection(int whiteScore, int blackScore);
inline constexpr int kPreselectionThreshold = 200;

struct DrawRule {
    int moveNumber = 0;  // not before this full move
    int moveCount = 0;   // consecutive plies per side
    int score = 0;       // |score| at most this
    bool enabled() const { return moveCount > 0; }
};

struct ResignRule {
    int moveCount = 0;      // consecutive moves of the losing side
    int score = 0;          // score at or below -score
    bool twoSided = false;  // the winner must agree
    bool enabled() const { return moveCount > 0; }
};

// Tracks both engines' scores move by move (each from its own side's view).
class ScoreRules {
  public:
    ScoreRules(DrawRule draw, ResignRule resign) : draw_(draw), resign_(resign) {}
    void reset();
    // One engine's move with its score from the mover's view; `moveNumber` the
    // full move number. A result when a rule ends the game.
    std::optional<GameResult> addMove(int side, int score, int moveNumber);

  private:
    DrawRule draw_;
    ResignRule resign_;
    int drawRun_ = 0;  // plies in a row inside the draw window
    int loseRun_[2] = {0, 0};
    int winRun_[2] = {0, 0};
};

}  // namespace zw::tnx
