/*
 * Classifies move errors in pawns, sums them per side, measures a mover's loss, and converts
 * engine scores, mate scores included, to EPD centipawns.
 */
#include "zw/analysis/scores.h"

#include <algorithm>
#include <cstdlib>

namespace zw::analysis {
namespace {
constexpr int kMate = 32767;
}

int errorClass(double pawns) {
    // Returns the first class whose limit lies above the error; an error beyond every limit falls
    // into the last class.
    for (std::size_t i = 0; i < kErrorLimits.size(); ++i)
        if (pawns < kErrorLimits[i]) return static_cast<int>(i);
    return static_cast<int>(kErrorLimits.size()) - 1;
}

void SideStats::add(double pawns) {
    errorPawns += pawns;
    largestPawns = std::max(largestPawns, pawns);
    ++classes[static_cast<std::size_t>(errorClass(pawns))];
}

int moverLoss(int beforeWhite, int afterWhite, bool whiteMoved) {
    // White going from 50 to -20 loses 70; a move that improves the mover's score counts as 0.
    const int loss = whiteMoved ? beforeWhite - afterWhite : afterWhite - beforeWhite;
    return std::max(loss, 0);
}

bool isMateScore(int score, int mateDepth) {
    // A score counts as mate within depth plies of kMate; a non-positive depth means 512.
    const int depth = mateDepth > 0 ? mateDepth : 512;
    return std::abs(score) > kMate - depth;  // the depth counts plies
}

int epdCentipawns(int score, int pawnValue, int mateDepth) {
    if (isMateScore(score, mateDepth)) {
        // Mating in n moves is 2n - 1 plies, being mated in n moves 2n plies.
        const int moves2 = kMate - std::abs(score);
        // Positive mate scores move one ply toward kMate: kMate - 3 (mate in 2) becomes kMate - 2.
        // Negative mate scores stay as they are.
        return score > 0 ? std::min(kMate, kMate - (moves2 - 1)) : -(kMate - moves2);
    }
    if (pawnValue <= 0 || pawnValue == 100) return score;
    // A pawn value of 256 turns 512 into 200.
    return score * 100 / pawnValue;
}

}  // namespace zw::analysis
