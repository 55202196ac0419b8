/*
 * Remembers which level file the user chose, either per engine section or in the general settings
 * section, and derives the pane text from that path. recordedLevel tries the engine section, then
 * the general section, and falls back to the default level file under the level root.
 */
#include "zw/levels/recorded_level.h"

namespace zw::levels {

namespace fs = std::filesystem;

fs::path defaultLevelPath(const fs::path& levelRoot) {
    return levelRoot / "Fixed time per move" / "5 seconds.ini";
}

fs::path recordedLevel(const SettingsRoot& settings, std::string_view engineSection,
                       const fs::path& levelRoot) {
    // An empty engine section, a failed read or an empty value each fall through to the next
    // source.
    std::string value;
    if (!engineSection.empty() && succeeded(settings.readString(engineSection, "Level", value)) &&
        !value.empty())
        return value;
    // Cleared so a value left by the failed engine read cannot be returned by mistake.
    value.clear();
    if (succeeded(settings.readString(SETTINGS_SECTION, "Level", value)) && !value.empty())
        return value;
    return defaultLevelPath(levelRoot);
}

bool recordLevel(const SettingsRoot& settings, std::string_view engineSection,
                 const fs::path& levelPath) {
    // With no engine section, the choice is stored in the general section that recordedLevel reads
    // second.
    return succeeded(settings.writeString(engineSection.empty() ? SETTINGS_SECTION : engineSection,
                                          "Level", levelPath.string()));
}

// Takes the last path element, accepting either slash, and drops its extension. For example,
// "Fixed time per move/5 seconds.ini" gives "5 seconds". A name whose only dot is its first
// character, such as ".ini", is kept whole.
std::string levelPaneText(std::string_view levelPath) {
    const auto slash = levelPath.find_last_of("/\\");
    std::string_view name =
        slash == std::string_view::npos ? levelPath : levelPath.substr(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace zw::levels
