#pragma once
// Level files: section "Settings" with "Level", optional "Description" and
// "ReadOnly".
#include <filesystem>
#include <string>

#include "zw/engine/engine_records.h"

namespace zw::levels {

struct LevelFile {
    LEVEL level{};
    std::string description;  // empty: the generated one is shown
    bool readOnly = false;
};

// False with a message when the file cannot be read or holds no valid "Level".
bool readLevelFile(const std::filesystem::path& path, LevelFile& out, std::string& error);
bool readLevelFile(const std::filesystem::path& path, LEVEL& out, std::string& error);

// Writes "Level" only and keeps every other line of an existing file; the file
// is replaced atomically.
bool writeLevelFile(const std::filesystem::path& path, const LEVEL& level, std::string& error);

enum class LevelState { Invalid, Valid, ReadOnly };

struct LevelDescription {
    std::string text;
    LevelState state = LevelState::Invalid;
};

// The file's "Description", else the generated text; invalid for a file that is
// not a level or has an unknown mode.
LevelDescription describeLevelFile(const std::filesystem::path& path);

// The generated description ("\n" between lines); with handicaps noted.
std::string describeLevel(const LEVEL& level);
bool knownMode(const LEVEL& level);
// Handicap word, randomness, aggression, or a depth cap in a timed mode.
bool hasHandicap(const LEVEL& level);

}  // namespace zw::levels
