#pragma once
// Where the match window was: "FrameWnd" = "show,left,top,right,bottom" (the
// normal rectangle, show 3 for maximised) and "Splitters" = "row,rowMin,col,colMin"
// under the tool's settings root, written when the window closes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "zw/settings/settings_root.h"

namespace zw::tnx {

struct FramePlacement {
    int show = 1;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Numbers separated by commas, exactly N of them; nullopt otherwise.
template <std::size_t N>
std::optional<std::array<int, N>> parseNumbers(std::string_view text);

std::optional<FramePlacement> parsePlacement(std::string_view text);
std::string formatPlacement(const FramePlacement& p);

// The tool's own settings root (the maker's root, the tool's name).
SettingsRoot toolSettings();

}  // namespace zw::tnx
