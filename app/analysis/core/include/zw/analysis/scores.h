#pragma once
// Score arithmetic of the analysis: move errors in pawns, their classes, and
// the centipawn value EPD's "ce" operation expects.
#include <array>

namespace zw::analysis {

// Upper limits (pawns) of the error classes; an error falls into the first
// class whose limit it stays below.
inline constexpr std::array<double, 6> kErrorLimits = {0.1, 0.2, 0.5, 1.0, 2.0, 999.0};
int errorClass(double pawns);

struct SideStats {
    int moves = 0;   // moves of this side that were analysed
    int agreed = 0;  // the engine chose the played move
    double errorPawns = 0;
    double largestPawns = 0;
    std::array<int, kErrorLimits.size()> classes{};
    void add(double pawns);
};

// What the move cost its mover, from two scores in White's view: the score
// before the move and after it. Moves that did better than the engine expected
// cost nothing (a shallower search seeing less is no fault of the move).
int moverLoss(int beforeWhite, int afterWhite, bool whiteMoved);

// A score of the engine contract (centipawns of `pawnValue`, mates as 32767
// minus twice the moves) in EPD's terms from the side to move: centipawns, or
// 32767 minus the plies to mate (-32767 plus the plies when being mated).
int epdCentipawns(int scoreSideToMove, int pawnValue, int mateDepth);

bool isMateScore(int score, int mateDepth);

}  // namespace zw::analysis
