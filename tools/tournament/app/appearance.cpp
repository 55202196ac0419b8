/*
 * Turns the per-view style strings in the settings into ViewStyle values and back. parseViewStyle
 * accepts only four bar-separated parts with valid points and colours, and formatViewStyle writes
 * that same layout. loadAppearance and saveAppearance loop over every view key in the "Appearance"
 * section. A missing or damaged value leaves only that view at its defaults.
 */
#include "appearance.h"

#include <charconv>

namespace zw::tnx {

namespace {

constexpr const char* kSection = "Appearance";
constexpr int kMaxPoints = 200;

// Empty means default; otherwise exactly '#' plus six hex digits, so "#1a2B3c" passes and "#abc"
// fails.
bool isColour(std::string_view c) {
    if (c.empty()) return true;
    if (c.size() != 7 || c[0] != '#') return false;
    for (char ch : c.substr(1))
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

}  // namespace

const char* appearanceKey(int view) {
    static const char* keys[ViewCount] = {"EngineList", "Log", "Tables", "Board"};
    // Indexed by AppearanceView; a view outside 0..ViewCount-1 gets "".
    return view >= 0 && view < ViewCount ? keys[view] : "";
}

std::optional<ViewStyle> parseViewStyle(std::string_view text) {
    std::array<std::string_view, 4> part;
    // Exactly three bars are required: one must be found for each of the first three parts and
    // none may remain for the fourth, so both "a|b|c" and "a|b|c|d|e" fail.
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto bar = text.find('|');
        if ((bar == std::string_view::npos) != (i + 1 == part.size())) return std::nullopt;
        part[i] = text.substr(0, bar);
        text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    }
    ViewStyle s;
    s.font = std::string(part[0]);
    // Empty points keep 0, the default; otherwise the whole part must be a decimal integer from 1
    // to kMaxPoints, so "12pt", "0" and " 12" are rejected.
    if (!part[1].empty()) {
        const auto [end, ec] =
            std::from_chars(part[1].data(), part[1].data() + part[1].size(), s.points);
        if (ec != std::errc() || end != part[1].data() + part[1].size() || s.points < 1 ||
            s.points > kMaxPoints)
            return std::nullopt;
    }
    if (!isColour(part[2]) || !isColour(part[3])) return std::nullopt;
    s.colour = std::string(part[2]);
    s.background = std::string(part[3]);
    return s;
}

std::string formatViewStyle(const ViewStyle& s) {
    // A family never holds the separator; one that did could not be read back.
    std::string font = s.font;
    std::erase(font, '|');
    // Points of 0 or less are written as an empty part, e.g. font "Mono", points 0, background
    // "#ffffff" gives "Mono|||#ffffff".
    return font + '|' + (s.points > 0 ? std::to_string(s.points) : std::string()) + '|' + s.colour +
           '|' + s.background;
}

Appearance loadAppearance(const SettingsRoot& root) {
    Appearance a;
    for (int v = 0; v < ViewCount; ++v) {
        std::string text;
        // A view whose value cannot be read or parsed keeps its default style.
        if (failed(root.readString(kSection, appearanceKey(v), text))) continue;
        if (auto s = parseViewStyle(text)) a.views[static_cast<std::size_t>(v)] = *s;
    }
    return a;
}

bool saveAppearance(const SettingsRoot& root, const Appearance& a) {
    bool ok = true;
    for (int v = 0; v < ViewCount; ++v)
        ok = succeeded(root.writeString(kSection, appearanceKey(v),
                                        formatViewStyle(a.views[static_cast<std::size_t>(v)]))) &&
             ok;
    return ok;
}

}  // namespace zw::tnx
