#pragma once
// Levels as a match uses them: reading the command line's time-control words,
// the PGN's TimeControl text, and the game clock of one side.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zw/engine/engine_records.h"

namespace zw::tnx {

// "[MOVES/]SECONDS[+INCREMENT]", fractions allowed: "40/60", "1+0.01", "0.5".
// An increment with a move count is refused (no level carries both).
std::optional<LEVEL> parseTimeControl(std::string_view text, std::string& error);
// Seconds with up to three decimals into milliseconds; none for bad text.
std::optional<std::int64_t> parseSeconds(std::string_view text);

// The PGN TimeControl text of a level: "40/120:20/60", "40/120", "300+2.5",
// "*5", "?" for depth and infinite levels.
std::string timeControlText(const LEVEL& level);
// Whether the level runs the clocks down.
bool countsDown(const LEVEL& level);

// One side's clock in milliseconds: remaining on count-down levels, used on the
// others. Measured on the steady clock; the runner starts and stops it.
class SideClock {
  public:
    using Clock = std::chrono::steady_clock;

    void reset(const LEVEL& level);
    std::int64_t ms() const { return ms_; }
    void setMs(std::int64_t v) { ms_ = v; }
    // Remaining (or used) time at `now` while running.
    std::int64_t msAt(Clock::time_point now) const;
    bool running() const { return running_; }
    std::int64_t lastUsedMs() const { return lastUsed_; }

    void start(Clock::time_point now);
    // Stops and charges the thinking time; `moveNumber` is the mover's full move
    // number (from 1) for the level's additions. Returns the milliseconds used.
    std::int64_t stop(Clock::time_point now, int moveNumber);

  private:
    LEVEL level_{};
    std::int64_t ms_ = 0;
    std::int64_t lastUsed_ = 0;
    bool running_ = false;
    Clock::time_point started_{};
};

// "-00:01:05" / " 00:00:12": sign character, then hours, minutes, seconds
// rounded to whole seconds.
std::string clockText(std::int64_t ms);

// How long a whole game may take at `level`, both sides together, for games of
// up to `maxPlies` plies; 0 when the level sets no time (depth levels).
std::int64_t derivedGameTimeoutMs(const LEVEL& level, int maxPlies);

}  // namespace zw::tnx
