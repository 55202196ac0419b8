#pragma once
// The level wizard without its widgets: eight kinds of level, their values, and
// the mapping to and from a LEVEL.
#include <cstdint>
#include <string>

#include "zw/engine/engine_records.h"
#include "zw/levels/handicap.h"

namespace zw::levels {

enum class LevelKind : int {
    FixedDepth,
    FixedTime,
    AverageTime,
    WholeGame,
    Tournament,
    MateSearch,
    Increment,
    Infinite,
};
inline constexpr int LEVEL_KIND_COUNT = 8;

struct WizardLevel {
    LevelKind kind = LevelKind::FixedDepth;
    int depth = 5;      // plies, FixedDepth
    int mateMoves = 3;  // MateSearch
    std::int64_t time1Ms = 0;
    int moves1 = 0;
    std::int64_t time2Ms = 0;
    int moves2 = 0;
    Handicap handicap;
};

std::string kindName(LevelKind kind);
// The prompt of the kind's values page; empty where the page has its own labels.
std::string kindPrompt(LevelKind kind);
// A new entry of the kind (40 moves in 1 h then 20 in 30 min; 10 min + 10 s; ...).
WizardLevel wizardDefaults(LevelKind kind);

WizardLevel wizardFromLevel(const LEVEL& level);
// False with a message (out unchanged) when a value does not fit.
bool levelFromWizard(const WizardLevel& wizard, LEVEL& out, std::string& error);

}  // namespace zw::levels
