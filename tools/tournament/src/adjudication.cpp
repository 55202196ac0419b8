/*
 * Adjudicates games from engine scores: one-shot checks need both sides' scores past a threshold,
 * and ScoreRules counts consecutive qualifying moves for the draw and resign rules, with reset
 * clearing every counter.
 */
#include "zw/tnx/adjudication.h"

#include <cstdlib>

namespace zw::tnx {

// Both scores count from White's side and must pass t strictly; with t = 500, scores 600 and 700
// give White the win, 600 and 400 nothing.
std::optional<GameResult> scoreAdjudication(int t, int w, int b) {
    if (t <= 0) return std::nullopt;
    if (w > t && b > t) return GameResult::WhiteWins;
    if (w < -t && b < -t) return GameResult::BlackWins;
    return std::nullopt;
}

GameResult adjudicationPreselection(int w, int b) {
    const int t = kPreselectionThreshold;
    if (w > t && b > t) return GameResult::WhiteWins;
    if (w < -t && b < -t) return GameResult::BlackWins;
    return GameResult::Draw;
}

void ScoreRules::reset() {
    drawRun_ = 0;
    loseRun_[0] = loseRun_[1] = winRun_[0] = winRun_[1] = 0;
}

std::optional<GameResult> ScoreRules::addMove(int side, int score, int moveNumber) {
    if (draw_.enabled()) {
        if (moveNumber >= draw_.moveNumber && std::abs(score) <= draw_.score)
            ++drawRun_;
        else
            drawRun_ = 0;
        // Each call is one side's move, so moveCount = 4 needs 8 qualifying moves in a row.
        if (drawRun_ >= 2 * draw_.moveCount) return GameResult::Draw;
    }
    if (resign_.enabled()) {
        // The score is from the mover's side; side 0 is White, whose loss gives BlackWins.
        loseRun_[side] = score <= -resign_.score ? loseRun_[side] + 1 : 0;
        winRun_[side] = score >= resign_.score ? winRun_[side] + 1 : 0;
        const int other = 1 - side;
        const bool agreed = !resign_.twoSided || winRun_[other] >= resign_.moveCount;
        if (loseRun_[side] >= resign_.moveCount && agreed)
            return side == 0 ? GameResult::BlackWins : GameResult::WhiteWins;
    }
    return std::nullopt;
}

}  // namespace zw::tnx
