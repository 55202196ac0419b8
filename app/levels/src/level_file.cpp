/*
 * Reads and writes level files, which are profile files whose "Settings" section holds a
 * comma-separated Level value, an optional Description and a ReadOnly flag. It also turns a level
 * into readable text. readLevelFile loads the profile, parses Level with parseLevelValue and fills
 * a LevelFile; the LEVEL-only overload and describeLevelFile both build on it. writeLevelFile
 * loads the file, sets only the Level key and saves it. describeLevel picks a string-table pattern
 * by mode and fills its inserts through format.
 */
#include "zw/levels/level_file.h"

#include <cstdio>

#include "zw/engine/level_ms.h"
#include "zw/levels/handicap.h"
#include "zw/levels/level_strings.h"
#include "zw/levels/level_value.h"
#include "zw/levels/time_text.h"
#include "zw/profile_file.h"

namespace zw::levels {

namespace {

// Section name used for every key read or written in this file.
constexpr const char* kSection = "Settings";

// The string table's texts carry %d and %s inserts.
std::string format(int id, std::initializer_list<std::string> args) {
    // Each %d or %s takes the next argument in order, so both are treated alike because every
    // insert arrives as a string. A % with no argument left stays literal, and surplus arguments
    // are dropped. Example: "Fixed search depth: %d ply" with {"5"} gives "Fixed search depth: 5
    // ply".
    const std::string pattern = levelString(id);
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == 'd' || pattern[i + 1] == 's') && arg != args.end()) {
            out += *arg++;
            // Skips the conversion letter so it is not copied after the insert.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The full path is prefixed so the message still names the file when several are handled.
std::string statusMessage(const std::filesystem::path& path, Status s) {
    return path.string() + ": " + statusText(s);
}

}  // namespace

bool readLevelFile(const std::filesystem::path& path, LevelFile& out, std::string& error) {
    std::error_code ec;
    // The error_code keeps filesystem errors from throwing, so a path that cannot be checked is
    // reported the same way as a missing file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path.string() + ": no such level file.";
        return false;
    }
    ProfileFile file(path);
    if (Status s = file.load(); failed(s)) {
        error = statusMessage(path, s);
        return false;
    }
    // Parses into a local so that out is left untouched on any failure.
    LevelFile lf;
    if (!parseLevelValue(file.getString(kSection, "Level"), lf.level, error)) {
        // Only the file name is prefixed here, ahead of parseLevelValue's own message.
        error = path.filename().string() + ": " + error;
        return false;
    }
    lf.description = file.getString(kSection, "Description");
    // A missing ReadOnly key reads as 0, meaning writable; any nonzero value marks the file
    // read-only.
    lf.readOnly = file.getInt(kSection, "ReadOnly", 0) != 0;
    out = std::move(lf);
    return true;
}

// Convenience overload for callers that need only the level, not its description or flag.
bool readLevelFile(const std::filesystem::path& path, LEVEL& out, std::string& error) {
    LevelFile lf;
    if (!readLevelFile(path, lf, error)) return false;
    out = lf.level;
    return true;
}

bool writeLevelFile(const std::filesystem::path& path, const LEVEL& level, std::string& error) {
    // The reader would clamp them to 999: refuse instead of writing another level.
    if (level_ms_detail::readU16(level, 4) > 999 || level_ms_detail::readU16(level, 6) > 999) {
        error = path.filename().string() + ": the milliseconds of a time exceed 999.";
        return false;
    }
    // Each step runs only if the previous one succeeded, so the first failing status is the one
    // reported.
    ProfileFile file(path);
    Status s = file.load();
    if (succeeded(s)) s = file.setString(kSection, "Level", formatLevelValue(level));
    if (succeeded(s)) s = file.save();
    if (failed(s)) {
        error = statusMessage(path, s);
        return false;
    }
    return true;
}

bool knownMode(const LEVEL& level) {
    // Every mode value up to LEVEL_INFINITE counts as known; describeLevelFile uses this to reject
    // files with other modes.
    return level.mode <= LEVEL_INFINITE;
}

bool hasHandicap(const LEVEL& level) {
    return handicapOf(level).enabled;
}

// Times are shown through timeTextMs, e.g. 5000 ms becomes " 00:00:05". A tournament level with
// moves1 == 0 is described as a whole-game level. The mate depth is stored in plies and shown in
// moves as (depth1 + 1) / 2, so depth 5 shows 3. An unknown mode returns the invalid text at once,
// without the handicap line.
std::string describeLevel(const LEVEL& l) {
    const std::string t1 = timeTextMs(levelTime1Ms(l));
    const std::string t2 = timeTextMs(levelTime2Ms(l));
    std::string text;
    switch (l.mode) {
        case LEVEL_DEPTH:
            text = format(IDS_FIXED_DEPTH, {std::to_string(l.depth1)});
            break;
        case LEVEL_TOURNAMENT:
            text = l.moves1 != 0 ? format(IDS_TOURNAMENT, {std::to_string(l.moves1), t1,
                                                           std::to_string(l.moves2), t2})
                                 : format(IDS_WHOLE_GAME, {t1});
            break;
        case LEVEL_TIME_PER_MOVE:
            text = format(IDS_FIXED_TIME, {t1});
            break;
        case LEVEL_MATE_SEARCH:
            text = format(IDS_MATE_SEARCH, {std::to_string((l.depth1 + 1) / 2)});
            break;
        case LEVEL_AVERAGE_TIME:
            text = format(IDS_AVERAGE_TIME, {t1});
            break;
        case LEVEL_INCREMENT:
            text = format(IDS_INCREMENT, {t1, t2});
            break;
        case LEVEL_INFINITE:
            text = levelString(IDS_INFINITE);
            break;
        default:
            return levelString(IDS_INVALID_LEVEL);
    }
    // The handicap note goes on its own line after any mode text.
    if (hasHandicap(l)) text += "\n" + levelString(IDS_WITH_HANDICAPS);
    return text;
}

// An unreadable file or unknown mode yields Invalid. Otherwise a stored description wins over the
// generated text, and the ReadOnly flag picks the state.
LevelDescription describeLevelFile(const std::filesystem::path& path) {
    LevelFile lf;
    std::string error;
    if (!readLevelFile(path, lf, error) || !knownMode(lf.level))
        return {levelString(IDS_INVALID_LEVEL), LevelState::Invalid};
    return {lf.description.empty() ? describeLevel(lf.level) : lf.description,
            lf.readOnly ? LevelState::ReadOnly : LevelState::Valid};
}

}  // namespace zw::levels
