#pragma once
// The book move record that handlers fill and the service merges, sorts, ranks
// and prints, and its text form ("Nf3 priority=3 score=40 ...").
#include <cstdint>
#include <string>
#include <vector>

#include "zw/engine/chess_records.h"

namespace zw::folianto {

// Presence bits.
inline constexpr std::uint32_t kHasBookPriority = 0x0001;
inline constexpr std::uint32_t kHasPriority = 0x0002;
inline constexpr std::uint32_t kHasScore = 0x0004;
inline constexpr std::uint32_t kHasLearning = 0x0010;
inline constexpr std::uint32_t kHasWhiteWins = 0x0020;
inline constexpr std::uint32_t kHasBlackWins = 0x0040;
inline constexpr std::uint32_t kHasTimesPlayed = 0x0080;
inline constexpr std::uint32_t kHasAvgElo = 0x0100;
inline constexpr std::uint32_t kHasAvgEloPerf = 0x0200;
inline constexpr std::uint32_t kHasPlayer = 0x0400;
inline constexpr std::uint32_t kHasBestGame = 0x0800;
inline constexpr std::uint32_t kHasFlag = 0x1000;
inline constexpr std::uint32_t kHasSScore = 0x2000;
inline constexpr std::uint32_t kHasPermil = 0x4000;
inline constexpr std::uint32_t kGray = 0x8000;

// At most this many records per request.
inline constexpr int kMaxBookMoves = 100;

struct INTERNAL_MOVES {
    std::uint32_t present = 0;
    EVAR move{};  // a legal move of the position, with the marks SAN needs
    std::uint32_t spare = 0;
    std::int32_t bookpriority = 0;
    std::int32_t priority = 0;
    std::int32_t flag = 0;
    std::int32_t score = 0;
    std::int32_t learning = 0;
    std::int32_t whiteWins = 0;
    std::int32_t blackWins = 0;
    std::int32_t timesPlayed = 0;
    std::int32_t sscore = 0;
    std::int32_t permilPlayed = 0;
    std::int32_t avgElo = 0;
    std::int32_t avgEloPerf = 0;
    std::string player;
    std::string bestGame;

    bool has(std::uint32_t bit) const { return (present & bit) != 0; }
    bool gray() const { return has(kGray); }
};

using MoveRecords = std::vector<INTERNAL_MOVES>;

// Same move: origin, destination (without SAN marks) and flags byte equal.
bool sameBookMove(const EVAR& a, const EVAR& b);

// The move in SAN followed by its present attributes in the fixed order.
std::string recordText(const INTERNAL_MOVES& m);

// Merges `incoming` into `list`: a move already listed is replaced only when the
// listed one is gray and the new one is not; new moves are appended. Returns the
// index of the kept record, or -1 when the new one was dropped.
int mergeBookMove(MoveRecords& list, INTERNAL_MOVES incoming);

// The display order of the move list; with `byBookFirst` non-gray first, then lower
// bookpriority, then the rule without it (non-gray, priority, score or sscore plus
// learning, times played; all higher first).
void sortForDisplay(MoveRecords& list, bool byBookFirst);

}  // namespace zw::folianto
