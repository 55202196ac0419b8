#pragma once
// Games between engine objects, driven through the engine contract only.
#include <cstdio>
#include <string>
#include <vector>

#include "zw/engine/engine_interfaces.h"

namespace zw::probe {

struct Player {
    ComPtr<IChessEngine2> engine;
    std::string name;
    class ProbeSite* site = nullptr;
};

struct GameOptions {
    LEVEL level{};
    int maxPlies = 200;         // adjudicated as unfinished ("*") beyond this
    int moveTimeoutMs = 30000;  // an engine that takes longer broke the protocol
};

struct GameRecord {
    std::string white, black;
    std::vector<std::string> san;
    std::string result = "*";
    std::string termination;
    bool error = false;  // an engine broke the protocol
};

// Plays one game; `white` and `black` may be the same player.
GameRecord playGame(Player& white, Player& black, const GameOptions& options, std::FILE* log);

void writePgn(std::FILE* out, const GameRecord& game, int round);

}  // namespace zw::probe
