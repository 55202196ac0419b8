#pragma once
// Which level an engine plays: the path under "Level" in the engine's own
// section, else "Level" of section "Settings", else the default level.
#include <filesystem>
#include <string>
#include <string_view>

#include "zw/settings/settings_root.h"

namespace zw::levels {

// "Fixed time per move/5 seconds.ini" below the level root.
std::filesystem::path defaultLevelPath(const std::filesystem::path& levelRoot);

// engineSection empty: only "Settings" and the default.
std::filesystem::path recordedLevel(const SettingsRoot& settings, std::string_view engineSection,
                                    const std::filesystem::path& levelRoot);
bool recordLevel(const SettingsRoot& settings, std::string_view engineSection,
                 const std::filesystem::path& levelPath);

// The status pane's text: the file name without its extension.
std::string levelPaneText(std::string_view levelPath);

}  // namespace zw::levels
