#pragma once
// "Create Desktop Shortcut": a Desktop Entry that starts the program with the
// current engine.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zw/status.h"

namespace zw::shell {

// One Exec argument quoted by the Desktop Entry rules: reserved characters force
// double quotes, and inside them '"', '`', '$' and '\\' are escaped; '%' is doubled.
std::string quoteExecArgument(std::string_view arg);

// The whole entry file text.
std::string desktopEntryText(const std::filesystem::path& program,
                             const std::vector<std::string>& args, std::string_view name,
                             std::string_view icon = "tavlux96");

// A file name from an engine name: path separators, control characters and
// leading dots replaced, never empty, ".desktop" appended.
std::string shortcutFileName(std::string_view engineName);

// The desktop folder: $XDG_DESKTOP_DIR, the user-dirs.dirs entry, else ~/Desktop.
std::filesystem::path desktopFolder();

// Writes <desktop>/<name>.desktop atomically and marks it executable.
Status writeDesktopShortcut(const std::filesystem::path& desktopDir,
                            const std::filesystem::path& program, std::string_view engine,
                            std::string_view subEngine, std::filesystem::path* written = nullptr);

}  // namespace zw::shell
