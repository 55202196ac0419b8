#pragma once
// One game of a match as it is played and as its PGN is written.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "zw/engine/engine_records.h"
#include "zw/tnx/statistics.h"

namespace zw::tnx {

struct PlayedMove {
    EVAR move{};
    std::string comment;
};

struct GameRecord {
    std::int64_t number = 0;         // from 0
    int cycle = 0, gameInCycle = 0;  // from 0
    std::string white, black;
    std::string event, site, opening;
    std::string startFen;  // empty = the standard start
    bool chess960 = false;
    std::string timeControl;
    std::time_t started = 0;
    std::vector<PlayedMove> moves;  // from the start position, start moves included
    GameResult result = GameResult::None;
    std::string reason;
    std::string termination;  // PGN Termination tag; empty = normal
};

// The game's PGN, written with the project's writer: standard tags (SetUp and
// FEN for other starts, Date from the game's start), the reason as a comment.
std::string gamePgn(const GameRecord& g);

}  // namespace zw::tnx
