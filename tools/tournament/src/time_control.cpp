/*
 * Parses time-control text into a LEVEL, prints it back, and runs a side's clock under it.
 * Tournament and increment modes count a side's time down; the per-move and average modes count
 * used time up. A SideClock holds one side's time: reset loads the level, start and stop bracket
 * each move, and stop adds the increment or the next period's time. derivedGameTimeoutMs gives a
 * bound for a whole game.
 */
#include "zw/tnx/time_control.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "zw/engine/level_ms.h"

namespace zw::tnx {

// Converts seconds with at most three decimals into milliseconds: 1.5 gives 1500 and .25 gives
// 250, while 5. and 1.2345 are rejected.
std::optional<std::int64_t> parseSeconds(std::string_view t) {
    if (t.empty()) return std::nullopt;
    std::int64_t whole = 0;
    const auto dot = t.find('.');
    const std::string_view intPart = t.substr(0, dot);
    if (!intPart.empty()) {
        auto [p, ec] = std::from_chars(intPart.data(), intPart.data() + intPart.size(), whole);
        // The whole part must be all digits and no more than ten million seconds; negative values
        // fail the range check.
        if (ec != std::errc() || p != intPart.data() + intPart.size() || whole < 0 ||
            whole > 10'000'000)
            return std::nullopt;
    }
    std::int64_t ms = whole * 1000;
    if (dot != std::string_view::npos) {
        const std::string_view frac = t.substr(dot + 1);
        if (frac.empty() || frac.size() > 3 || (intPart.empty() && frac.empty()))
            return std::nullopt;
        // Each fractional digit weighs a tenth of the one before: 100, 10, then 1 ms.
        int scale = 100;
        for (char c : frac) {
            if (c < '0' || c > '9') return std::nullopt;
            ms += (c - '0') * scale;
            scale /= 10;
        }
    }
    return ms;
}

// Accepts moves/base, base+increment or a plain base. 40/300 gives 40 moves in 300 s for both
// periods, and 60+0.5 gives 60 s with a 500 ms increment. On failure, error is set and nothing is
// returned.
std::optional<LEVEL> parseTimeControl(std::string_view text, std::string& error) {
    LEVEL l{};
    std::int64_t moves = 0;
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        const auto m = text.substr(0, slash);
        auto [p, ec] = std::from_chars(m.data(), m.data() + m.size(), moves);
        if (ec != std::errc() || p != m.data() + m.size() || moves < 1 || moves > 65535) {
            error = "bad move count in time control \"" + std::string(text) + "\"";
            return std::nullopt;
        }
        text.remove_prefix(slash + 1);
    }
    std::string_view base = text, inc;
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        base = text.substr(0, plus);
        inc = text.substr(plus + 1);
    }
    const auto baseMs = parseSeconds(base);
    const auto incMs = inc.empty() ? std::optional<std::int64_t>(0) : parseSeconds(inc);
    // The base time must be positive; a missing increment counts as zero.
    if (!baseMs || !incMs || *baseMs <= 0) {
        error = "bad time control \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    if (moves > 0 && *incMs > 0) {
        error = "a time control with a move count cannot have an increment";
        return std::nullopt;
    }
    if (moves > 0) {
        l.mode = LEVEL_TOURNAMENT;
        l.moves1 = l.moves2 = static_cast<std::uint16_t>(moves);
        if (!setLevelTime1Ms(l, *baseMs) || !setLevelTime2Ms(l, *baseMs)) {
            error = "time control out of range";
            return std::nullopt;
        }
    } else {
        l.mode = LEVEL_INCREMENT;
        if (!setLevelTime1Ms(l, *baseMs) || !setLevelTime2Ms(l, *incMs)) {
            error = "time control out of range";
            return std::nullopt;
        }
    }
    return l;
}

namespace {

std::string secondsText(std::int64_t ms) {
    char buf[32];
    if (ms % 1000 == 0)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(ms / 1000));
    else {
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ms) / 1000.0);
        std::string s = buf;
        while (s.back() == '0') s.pop_back();
        return s;
    }
    return buf;
}

}  // namespace

std::string timeControlText(const LEVEL& l) {
    const std::string t1 = secondsText(levelTime1Ms(l)), t2 = secondsText(levelTime2Ms(l));
    switch (l.mode) {
        case LEVEL_TOURNAMENT:
            if (l.moves1 == 0) return t1;
            // Shows one period, or two when moves2 is set, as in 40/120:20/60.
            if (l.moves2 == 0) return std::to_string(l.moves1) + "/" + t1;
            return std::to_string(l.moves1) + "/" + t1 + ":" + std::to_string(l.moves2) + "/" + t2;
        case LEVEL_TIME_PER_MOVE:
        case LEVEL_AVERAGE_TIME:
            return "*" + t1;
        case LEVEL_INCREMENT:
            return t1 + "+" + t2;
        default:
            return "?";
    }
}

bool countsDown(const LEVEL& l) {
    return l.mode == LEVEL_TOURNAMENT || l.mode == LEVEL_INCREMENT;
}

void SideClock::reset(const LEVEL& level) {
    level_ = level;
    // Counting-down clocks start from the first period's time; counting-up clocks start from zero.
    ms_ = countsDown(level) ? levelTime1Ms(level) : 0;
    running_ = false;
}

std::int64_t SideClock::msAt(Clock::time_point now) const {
    if (!running_) return ms_;
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count();
    // While running, the shown time moves by the milliseconds elapsed since start.
    return countsDown(level_) ? ms_ - used : ms_ + used;
}

void SideClock::start(Clock::time_point now) {
    started_ = now;
    running_ = true;
}

std::int64_t SideClock::stop(Clock::time_point now, int moveNumber) {
    // Stopping a clock that is not running charges nothing.
    if (!running_) return 0;
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count();
    running_ = false;
    lastUsed_ = used;
    if (!countsDown(level_)) {
        ms_ += used;
        return used;
    }
    ms_ -= used;
    if (level_.mode == LEVEL_INCREMENT) {
        ms_ += levelTime2Ms(level_);
    } else if (level_.moves1 > 0) {
        // Time is added at the end of each period. With 40 moves then 20 per period, that happens
        // at moves 40, 60, 80 and so on; with moves2 of 0, only at move 40.
        const bool periodEnds =
            moveNumber == level_.moves1 || (moveNumber > level_.moves1 && level_.moves2 != 0 &&
                                            (moveNumber - level_.moves1) % level_.moves2 == 0);
        if (periodEnds) ms_ += levelTime2Ms(level_);
    }
    return used;
}

std::string clockText(std::int64_t ms) {
    const char sign = ms < 0 ? '-' : ' ';
    std::int64_t s = (ms < 0 ? -ms : ms);
    // Rounded to the nearest second: 3,725,400 ms shows 01:02:05.
    s = (s + 500) / 1000;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%c%02lld:%02lld:%02lld", sign, static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

std::int64_t derivedGameTimeoutMs(const LEVEL& l, int maxPlies) {
    // Moves per side from the ply limit, or from 600 plies if there is none: 600 / 2 + 1 = 301
    // moves.
    const std::int64_t moves = (maxPlies > 0 ? maxPlies : 600) / 2 + 1;
    const std::int64_t t1 = levelTime1Ms(l), t2 = levelTime2Ms(l);
    std::int64_t perSide = 0;
    switch (l.mode) {
        case LEVEL_TOURNAMENT:
            // Adds one second-period time for each moves1 moves in the budget, plus one more
            // period.
            perSide = t1 + (l.moves1 ? (moves / l.moves1 + 1) * t2 : 0);
            break;
        case LEVEL_INCREMENT:
            // 60 s + 1 s over 301 moves gives 361,000 ms per side, so the timeout is 2 × 361,000 ×
            // 3 / 2 + 60,000 = 1,143,000 ms.
            perSide = t1 + moves * t2;
            break;
        case LEVEL_TIME_PER_MOVE:
        case LEVEL_AVERAGE_TIME:
            perSide = moves * t1;
            break;
        default:
            // Modes without a known budget return 0.
            return 0;
    }
    // Generous: the clocks end a game long before; this only catches a game
    // whose clocks no longer run (an engine that neither moves nor flags).
    return 2 * perSide * 3 / 2 + 60'000;
}

}  // namespace zw::tnx
