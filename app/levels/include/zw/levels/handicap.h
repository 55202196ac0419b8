#pragma once
// The handicap fields of a LEVEL: spare bytes 0-1 (ELO in bits 0-11, permanent
// brain in bits 12-13), 2 (randomness), 3 (aggression), and depth1 as a depth cap
// in the timed modes.
#include <cstdint>
#include <string>

#include "zw/engine/engine_records.h"

namespace zw::levels {

enum class BrainChoice : int { AsSettings = 0, Off = 2, On = 3 };

struct Handicap {
    bool enabled = false;
    int elo = 0;         // 0 to 4095
    int randomness = 0;  // 0 to 255
    int aggression = 0;  // 0 to 255
    BrainChoice brain = BrainChoice::AsSettings;
    int maxDepth = 0;  // 0 to 99; timed modes only
};

std::uint16_t handicapWord(const LEVEL& level);
void setHandicapWord(LEVEL& level, std::uint16_t word);

// Enabled when any handicap value is set.
Handicap handicapOf(const LEVEL& level);

// False with a message (level unchanged) when a value is out of range. Disabled
// clears all of them; modes 0 and 3 keep depth1 as their own depth.
bool applyHandicap(LEVEL& level, const Handicap& handicap, std::string& error);

}  // namespace zw::levels
