#pragma once
// The fixed records that cross the engine interfaces by pointer. Packed,
// little-endian, owned by the caller: a callee copies what it keeps.
#include <cstddef>
#include <cstdint>

#include "zw/engine/chess_records.h"

namespace zw {

#pragma pack(push, 1)

// A position with the move just made and its score (IChessEngineSite::OutputMove).
struct W_BOARD {
    std::uint16_t Mask;
    CHSBRD brd;
    EVAR move;
    std::int16_t aScore;
};

// Clock times in milliseconds: remaining on count-down levels, used on the others.
struct CLOCKS {
    std::uint16_t Command;  // ClocksValid bits: which of the times is meaningful
    std::uint8_t pad[2];
    std::int32_t wtime;
    std::int32_t btime;
};

// The time control. Which fields count depends on `mode` (LevelMode).
struct LEVEL {
    std::uint16_t mode;
    std::int16_t
        depth1;  // plies: fixed depth, mate depth (2n-1), or a cap in timed modes (0 = none)
    std::int16_t depth2;
    std::uint16_t time1;     // seconds: per move, first period, or base time
    std::uint16_t moves1;    // moves in the first period; 0 = time1 is for the whole game
    std::uint16_t time2;     // seconds: per later period, or increment per move
    std::uint16_t moves2;    // moves per later period; 0 = no later period
    std::uint8_t spare[10];  // host extras (handicap word, randomness, aggression); engines ignore
};

// A line of play. Moves are in bstvar[0 .. vlen-1], first move first.
struct MAINVAR {
    std::int16_t iCommand;  // MainVarCommand
    std::int16_t vlen;
    std::int16_t depth;
    std::int16_t score;  // centipawns from the engine's side; see mateScore()
    EVAR bstvar[32];
};

// Search statistics.
struct B_STATS {
    std::uint16_t over_flow;
    std::uint16_t fail_high_or_low;
    std::uint32_t cut_offa;
    std::uint32_t cut_offb;
    std::uint32_t AvgNodesPerSec;
    std::uint32_t MaxNodesPerSec;
    std::uint32_t analize_cnt;  // nodes searched
    std::uint32_t Qanalized;
    std::uint32_t Collisions;
    std::uint32_t Transpositions;
    std::uint32_t Totalpositions;
    std::uint32_t TotalErrors;
};

// Result of DoMove: the game state afterwards (an OutputMsg number, 0 = play on)
// and the move as the engine understood it.
struct MOVES {
    std::uint16_t iStatus;
    std::uint16_t LastFoundMoves;
    std::uint16_t NmbrOfMoves;
    EVAR MOVES[256];
};

struct BMOVE {
    EVAR move;
    std::int8_t score;
    std::uint8_t flag;
};

struct W_BOOKMOVES {
    std::uint16_t iStatus;
    std::uint16_t NmbrOfMoves;
    BMOVE MOVES[32];
};

struct BMOVE2 {
    EVAR move;
    std::int8_t score;
    std::uint8_t flag;
    std::uint8_t pad[2];
    std::int32_t totalplayed;
    std::int32_t winwhite;
    std::int32_t winblack;
};

struct W_BOOKMOVES2 {
    std::uint16_t iStatus;
    std::uint16_t NmbrOfMoves;
    BMOVE2 MOVES[32];
};

// Engine facts (GetInfo). The book names are NUL-terminated 8-bit texts.
struct W_INFO {
    char Revision[2];
    std::uint8_t transp;
    std::uint8_t brain;
    std::uint16_t memtype;
    std::uint16_t TranspMax;
    std::uint8_t book;
    std::uint8_t SeedRnd;
    std::uint16_t RandMargin;
    B_STATS Stats;
    std::uint16_t PawnValue;
    std::uint16_t MateValue;
    std::uint16_t MateDepth;
    char MainBook[256];
    char UserBook[256];
};

#pragma pack(pop)

// ---- values carried in the records -------------------------------------------------

// CLOCKS::Command bits. An engine that reports its clocks sets both.
inline constexpr std::uint16_t CLOCKS_WTIME_VALID = 0x01;
inline constexpr std::uint16_t CLOCKS_BTIME_VALID = 0x02;
inline constexpr std::uint16_t CLOCKS_BOTH_VALID = CLOCKS_WTIME_VALID | CLOCKS_BTIME_VALID;

// LEVEL::mode.
enum LevelMode : std::uint16_t {
    LEVEL_DEPTH = 0,       // depth1 plies
    LEVEL_TOURNAMENT = 1,  // moves1 in time1 s, then moves2 in each time2 s
    LEVEL_TIME_PER_MOVE = 2,
    LEVEL_MATE_SEARCH = 3,  // depth1 plies
    LEVEL_AVERAGE_TIME = 4,
    LEVEL_INCREMENT = 5,  // time1 s base, time2 s per move
    LEVEL_INFINITE = 6,
};

// MAINVAR::iCommand.
enum MainVarCommand : std::int16_t {
    MAINVAR_THINKING = 1,   // while computing its own move
    MAINVAR_PONDERING = 2,  // while pondering or analysing
    MAINVAR_BEST_LINE = 3,  // kept by the host as the current best line
    MAINVAR_MOVE = 4,       // bstvar[0] is the move played; vlen 0 = stopped without a move
};

inline constexpr int MAINVAR_MAX_MOVES = 32;
inline constexpr std::int16_t SCORE_MATE = 32767;

// Score of mating in n moves (negative n: being mated in -n moves).
constexpr std::int16_t mateScore(int n) {
    return static_cast<std::int16_t>(n >= 0 ? SCORE_MATE - 2 * n : -SCORE_MATE - 2 * n);
}

// Two moves are the same when their squares (without the mark bits) and flags agree.
constexpr bool sameMove(const EVAR& a, const EVAR& b) {
    return (a.from & 0x77) == (b.from & 0x77) && (a.to & 0x77) == (b.to & 0x77) &&
           a.flags == b.flags;
}

// ---- layout ------------------------------------------------------------------------

static_assert(sizeof(W_BOARD) == 78);
static_assert(offsetof(W_BOARD, Mask) == 0 && offsetof(W_BOARD, brd) == 2);
static_assert(offsetof(W_BOARD, move) == 72 && offsetof(W_BOARD, aScore) == 76);

static_assert(sizeof(CLOCKS) == 12);
static_assert(offsetof(CLOCKS, Command) == 0 && offsetof(CLOCKS, wtime) == 4);
static_assert(offsetof(CLOCKS, btime) == 8);

static_assert(sizeof(LEVEL) == 24);
static_assert(offsetof(LEVEL, mode) == 0 && offsetof(LEVEL, depth1) == 2);
static_assert(offsetof(LEVEL, depth2) == 4 && offsetof(LEVEL, time1) == 6);
static_assert(offsetof(LEVEL, moves1) == 8 && offsetof(LEVEL, time2) == 10);
static_assert(offsetof(LEVEL, moves2) == 12 && offsetof(LEVEL, spare) == 14);

static_assert(sizeof(MAINVAR) == 136);
static_assert(offsetof(MAINVAR, iCommand) == 0 && offsetof(MAINVAR, vlen) == 2);
static_assert(offsetof(MAINVAR, depth) == 4 && offsetof(MAINVAR, score) == 6);
static_assert(offsetof(MAINVAR, bstvar) == 8);

static_assert(sizeof(B_STATS) == 44);
static_assert(offsetof(B_STATS, over_flow) == 0 && offsetof(B_STATS, fail_high_or_low) == 2);
static_assert(offsetof(B_STATS, cut_offa) == 4 && offsetof(B_STATS, cut_offb) == 8);
static_assert(offsetof(B_STATS, AvgNodesPerSec) == 12 && offsetof(B_STATS, MaxNodesPerSec) == 16);
static_assert(offsetof(B_STATS, analize_cnt) == 20 && offsetof(B_STATS, Qanalized) == 24);
static_assert(offsetof(B_STATS, Collisions) == 28 && offsetof(B_STATS, Transpositions) == 32);
static_assert(offsetof(B_STATS, Totalpositions) == 36 && offsetof(B_STATS, TotalErrors) == 40);

static_assert(sizeof(MOVES) == 1030);
static_assert(offsetof(MOVES, iStatus) == 0 && offsetof(MOVES, LastFoundMoves) == 2);
static_assert(offsetof(MOVES, NmbrOfMoves) == 4 && offsetof(MOVES, MOVES) == 6);

static_assert(sizeof(BMOVE) == 6);
static_assert(offsetof(BMOVE, move) == 0 && offsetof(BMOVE, score) == 4);
static_assert(offsetof(BMOVE, flag) == 5);

static_assert(sizeof(W_BOOKMOVES) == 196);
static_assert(offsetof(W_BOOKMOVES, iStatus) == 0 && offsetof(W_BOOKMOVES, NmbrOfMoves) == 2);
static_assert(offsetof(W_BOOKMOVES, MOVES) == 4);

static_assert(sizeof(BMOVE2) == 20);
static_assert(offsetof(BMOVE2, move) == 0 && offsetof(BMOVE2, score) == 4);
static_assert(offsetof(BMOVE2, flag) == 5 && offsetof(BMOVE2, totalplayed) == 8);
static_assert(offsetof(BMOVE2, winwhite) == 12 && offsetof(BMOVE2, winblack) == 16);

static_assert(sizeof(W_BOOKMOVES2) == 644);
static_assert(offsetof(W_BOOKMOVES2, iStatus) == 0 && offsetof(W_BOOKMOVES2, NmbrOfMoves) == 2);
static_assert(offsetof(W_BOOKMOVES2, MOVES) == 4);

static_assert(sizeof(W_INFO) == 574);
static_assert(offsetof(W_INFO, Revision) == 0 && offsetof(W_INFO, transp) == 2);
static_assert(offsetof(W_INFO, brain) == 3 && offsetof(W_INFO, memtype) == 4);
static_assert(offsetof(W_INFO, TranspMax) == 6 && offsetof(W_INFO, book) == 8);
static_assert(offsetof(W_INFO, SeedRnd) == 9 && offsetof(W_INFO, RandMargin) == 10);
static_assert(offsetof(W_INFO, Stats) == 12 && offsetof(W_INFO, PawnValue) == 56);
static_assert(offsetof(W_INFO, MateValue) == 58 && offsetof(W_INFO, MateDepth) == 60);
static_assert(offsetof(W_INFO, MainBook) == 62 && offsetof(W_INFO, UserBook) == 318);

}  // namespace zw
