/*
 * Implements the clock rules: only tournament and increment levels count down, and they start from
 * time1 with its milliseconds. Each move subtracts the elapsed time and may add time2, either
 * every move or at the end of a period; every other mode adds the elapsed time. Only count-down
 * clocks can flag. The display helpers turn seconds into the digital text or analog hand angles.
 * clocksFromText turns the adjustment dialog's texts into whole-second clocks, and readClockFace
 * checks the header line before reading its two keys.
 */
#include "zw/levels/clock_logic.h"

#include <cstdio>

#include "zw/engine/level_ms.h"
#include "zw/levels/level_strings.h"
#include "zw/levels/time_text.h"
#include "zw/profile_file.h"

namespace zw::levels {

// Any other mode, including an unknown one, counts up and therefore never flags.
bool countsDown(const LEVEL& level) {
    return level.mode == LEVEL_TOURNAMENT || level.mode == LEVEL_INCREMENT;
}

CLOCKS initialClocks(const LEVEL& level) {
    CLOCKS c{};
    c.Command = CLOCKS_BOTH_VALID;
    const std::int64_t start = countsDown(level) ? levelTime1Ms(level) : 0;
    // Both sides get the same start value, narrowed to the 32-bit CLOCKS fields.
    c.wtime = c.btime = static_cast<std::int32_t>(start);
    return c;
}

std::int64_t clockAfterMove(std::int64_t clockMs, std::int64_t elapsedMs, const LEVEL& level,
                            int moveNumber) {
    // Counting up ignores moveNumber and adds no bonus.
    if (!countsDown(level)) return clockMs + elapsedMs;
    std::int64_t clock = clockMs - elapsedMs;
    if (level.mode == LEVEL_INCREMENT) {
        clock += levelTime2Ms(level);
    } else if (level.moves1 != 0) {
        const int m1 = level.moves1, m2 = level.moves2;
        if (moveNumber == m1 || (m2 != 0 && moveNumber > m1 && (moveNumber - m1) % m2 == 0))
            clock += levelTime2Ms(level);
    }
    return clock;
}

bool flagFallen(std::int64_t clockMs, const LEVEL& level, std::int64_t graceMs) {
    // The comparison is strict: with a grace of 500 ms, -500 has not fallen but -501 has.
    return countsDown(level) && clockMs < -graceMs;
}

std::string flagFallMessage(Side loser) {
    return levelString(loser == Side::White ? IDS_WHITE_FLAG : IDS_BLACK_FLAG);
}

std::string flagFallResult(Side loser) {
    // The result names the winner, the side that did not lose on time.
    return loser == Side::White ? "0-1" : "1-0";
}

std::string digitalClockText(std::int64_t seconds) {
    return " " + timeText(seconds) + " ";
}

int analogFaceSeconds(std::int64_t seconds, bool countDown) {
    constexpr std::int64_t kTwelveHours = 43200;
    // Example: counting down with 90 s left gives 43110, so the hands sit 90 s before twelve; 0 s
    // left wraps to 0, which is twelve.
    std::int64_t s = countDown ? kTwelveHours - seconds : seconds;
    s %= kTwelveHours;
    // Brings negative remainders back into range: an overdue clock at -30 s counting down gives
    // 30, and -10 s counting up gives 43190.
    if (s < 0) s += kTwelveHours;
    return static_cast<int>(s);
}

HandAngles handAngles(int faceSeconds) {
    // The hour hand moves 360/43200 degrees per second, the minute hand 0.1 and the second hand 6.
    // Example: 3723 s (1:02:03) gives 31.025, 12.3 and 18 degrees.
    return {faceSeconds / 120.0, (faceSeconds % 3600) / 10.0, (faceSeconds % 60) * 6.0};
}

bool clocksFromText(std::string_view white, std::string_view black, CLOCKS& out,
                    std::string& error) {
    // Both texts are parsed before anything is written, so `out` stays unchanged on error; the
    // times are whole seconds only.
    const auto w = parseTimeText(white), b = parseTimeText(black);
    if (!w || !b) {
        error = levelString(IDS_INVALID_FORMAT);
        return false;
    }
    CLOCKS c{};
    c.Command = CLOCKS_BOTH_VALID;
    c.wtime = static_cast<std::int32_t>(*w * 1000);
    c.btime = static_cast<std::int32_t>(*b * 1000);
    out = c;
    return true;
}

std::optional<ClockFace> readClockFace(const std::filesystem::path& path, std::string& error) {
    ProfileFile file(path);
    if (Status s = file.load(); failed(s)) {
        error = path.string() + ": " + statusText(s);
        return std::nullopt;
    }
    // The header must be the first line that is not a comment.
    const std::string text = file.text();
    std::size_t pos = 0;
    bool header = false;
    // Blank lines and lines starting with ';' are skipped, and the first other line must be the
    // header or the scan stops.
    while (!header && pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        pos = end + 1;
        // Skips leading blanks, tabs and the listed bytes.
        const auto first = line.find_first_not_of(" \t\xEF\xBB\xBF");
        if (first == std::string::npos || line[first] == ';') continue;
        if (line.substr(first) != "[Clock description]") break;
        header = true;
    }
    if (!header) {
        error = path.string() + " is not a clock description.";
        return std::nullopt;
    }
    ClockFace face;
    const std::string picture = file.getString("Clock description", "ClockBMP");
    // Resolved against the description's folder; an empty value leaves the picture empty, which
    // makes the face digital.
    if (!picture.empty()) face.picture = path.parent_path() / picture;
    face.mode = file.getInt("Clock description", "Mode", 0);
    return face;
}

}  // namespace zw::levels
