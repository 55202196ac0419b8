#pragma once
// The program's error log, "LOGERROR.LOG" in the log folder. One line per entry,
// stamped with local time to the millisecond, written with a single append so
// lines of several threads or programs never interleave.
#include <filesystem>
#include <string_view>

namespace zw {

// Set once at start (and by tests); before that nothing is written.
void setErrorLogFolder(const std::filesystem::path& folder);
std::filesystem::path errorLogPath();

// Writes `message` as given: outside text is never a format string. Control
// characters become blanks so one entry stays one line. False when it failed.
bool logError(std::string_view message);

}  // namespace zw
