#pragma once
// Fonts and colours of the match window's views, kept in the tool's settings
// (section "Appearance", one value per view: "family|points|#rrggbb|#rrggbb",
// each part empty for the desktop's default).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "zw/settings/settings_root.h"

namespace zw::tnx {

struct ViewStyle {
    std::string font;        // family; empty = default
    int points = 0;          // 0 = default
    std::string colour;      // text, "#rrggbb"; empty = default
    std::string background;  // "#rrggbb"; empty = default
    bool operator==(const ViewStyle&) const = default;
};

enum AppearanceView { EngineListView = 0, LogView, TablesView, BoardNamesView, ViewCount };

struct Appearance {
    std::array<ViewStyle, ViewCount> views;
    bool operator==(const Appearance&) const = default;
};

const char* appearanceKey(int view);
// nullopt for a text that is not a style (a damaged value falls back to defaults).
std::optional<ViewStyle> parseViewStyle(std::string_view text);
std::string formatViewStyle(const ViewStyle& s);

Appearance loadAppearance(const SettingsRoot& root);
// False when a value could not be written.
bool saveAppearance(const SettingsRoot& root, const Appearance& a);

}  // namespace zw::tnx
