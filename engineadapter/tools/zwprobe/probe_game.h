#pragma once
// Games between engine objects, driven through the engine contract only.
#include <cstdio>
#include <string>
#include <vector>

#include "zw/engine/engine_interfaces.h"
#include "zw/relayon/game_copy.h"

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

// An engine's game-end announcement checked against the game: the result it stands
// for, or nullopt for a claim the position does not bear out. A resignation or a
// claim that the claimer lost always stands.
struct Claim {
    std::string result;  // "1-0", "0-1", "1/2-1/2"
    bool valid = false;
};
Claim checkClaim(const relayon::GameCopy& game, const std::string& text, int claimerSide);

// A PGN tag value: backslash and quote escaped, control characters dropped.
std::string pgnTagValue(const std::string& text);

// Plays one game; `white` and `black` may be the same player. On levels with a
// clock, a side whose clock runs out (past a small allowance for the pipe) loses.
GameRecord playGame(Player& white, Player& black, const GameOptions& options, std::FILE* log);

void writePgn(std::FILE* out, const GameRecord& game, int round);

}  // namespace zw::probe
