#pragma once
// Clock arithmetic of the program and the tournament tool: what the clocks show,
// how a move changes them, when a flag has fallen, and the adjustment input.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zw/engine/engine_records.h"

namespace zw::levels {

enum class Side : int { White = 0, Black = 1 };

// Modes 1 and 5: the clocks show the time left, else the time used.
bool countsDown(const LEVEL& level);
// Both clocks at the start of a game: time1 (with its milliseconds) when
// counting down, else 0.
CLOCKS initialClocks(const LEVEL& level);

// The mover's clock after a move that took `elapsedMs`, `moveNumber` counted
// from 1 for that side: down (and the increment or the next period's time added)
// when counting down, else up.
std::int64_t clockAfterMove(std::int64_t clockMs, std::int64_t elapsedMs, const LEVEL& level,
                            int moveNumber);

// A count-down clock below -graceMs has fallen; never on the other levels.
bool flagFallen(std::int64_t clockMs, const LEVEL& level, std::int64_t graceMs = 0);
// IDS_WHITE_FLAG or IDS_BLACK_FLAG's text.
std::string flagFallMessage(Side loser);
// "0-1" when White lost on time, "1-0" when Black did.
std::string flagFallResult(Side loser);

// One side of the digital display: " -hh:mm:ss " with the full hours.
std::string digitalClockText(std::int64_t seconds);
// The time an analog face shows, 0 to 43199 seconds: the remaining time counted
// back from twelve when counting down, so the hands reach twelve as time runs out.
int analogFaceSeconds(std::int64_t seconds, bool countDown);
struct HandAngles {
    double hour, minute, second;  // degrees clockwise from twelve
};
HandAngles handAngles(int faceSeconds);

// The adjustment dialog's two texts as one CLOCKS with both times set, in ms.
bool clocksFromText(std::string_view white, std::string_view black, CLOCKS& out,
                    std::string& error);

// A clock face description: "[Clock description]" first, "ClockBMP=" relative
// to the file, "Mode=". Digital when there is no picture or the mode is not 0.
struct ClockFace {
    std::filesystem::path picture;
    int mode = 0;
    bool analog() const { return !picture.empty() && mode == 0; }
};
std::optional<ClockFace> readClockFace(const std::filesystem::path& path, std::string& error);

}  // namespace zw::levels
