#pragma once
// The "Level" value of a level file: mode, depth1, depth2, time1, moves1, time2,
// moves2, handicap word, randomness, aggression, then the milliseconds of time1
// and time2. Ten numbers read as before (no milliseconds); old readers ignore
// the last two.
#include <string>
#include <string_view>

#include "zw/engine/engine_records.h"

namespace zw::levels {

// False with a message when the text is not a level (fewer than seven numbers,
// shorter than 13 characters, a field that is not a decimal number) or a number
// does not fit its field; `out` is then unchanged. Numbers after the twelfth are
// ignored.
bool parseLevelValue(std::string_view text, LEVEL& out, std::string& error);

// Always twelve numbers.
std::string formatLevelValue(const LEVEL& level);

}  // namespace zw::levels
