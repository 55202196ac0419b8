#pragma once
// What the toolbars hold: the five standard bars (whose commands the user may
// change) and up to ten bars of the user's own. Kept in section "Toolbars" of
// the settings root as "Bar<control id>" = "<name>|<id>,<id>,...", where 0 is
// a separator; where the bars sit is the layout's business.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/settings/settings_root.h"

namespace zw::shell {

inline constexpr int USER_BAR_FIRST = 59432;
inline constexpr std::size_t USER_BAR_COUNT = 10;
inline constexpr int USER_BAR_TOGGLE_FIRST = 32930;
inline constexpr std::size_t MAX_BAR_COMMANDS = 64;
inline constexpr std::size_t MAX_BAR_NAME = 64;

struct ToolbarDefinition {
    int controlId = 0;
    std::string name;
    std::vector<int> commands;  // 0 is a separator

    bool isUserBar() const {
        return controlId >= USER_BAR_FIRST &&
               controlId < USER_BAR_FIRST + static_cast<int>(USER_BAR_COUNT);
    }
    bool operator==(const ToolbarDefinition&) const = default;
};

// "<name>|<ids>" to a definition; nullopt for text that is not one (bad numbers,
// too many commands, an empty or over-long name). Names lose their control
// characters and "|".
std::optional<ToolbarDefinition> parseToolbar(int controlId, std::string_view text);
std::string formatToolbar(const ToolbarDefinition& bar);

// A name the user typed, made storable (no "|" or control characters, bounded).
std::string cleanToolbarName(std::string_view name);

// The next free user bar id, or 0 when all ten exist.
int freeUserBarId(const std::vector<ToolbarDefinition>& bars);

// The stored definitions: standard bars that were changed and every user bar,
// in control-id order. Entries that do not parse are skipped and reported in
// `errors`.
std::vector<ToolbarDefinition> loadToolbars(const SettingsRoot& root,
                                            std::vector<std::string>* errors = nullptr);
// Writes `bars` and removes the entries of bars no longer there; false when a
// write failed.
bool saveToolbars(const SettingsRoot& root, const std::vector<ToolbarDefinition>& bars,
                  const std::vector<int>& standardIds);

}  // namespace zw::shell
