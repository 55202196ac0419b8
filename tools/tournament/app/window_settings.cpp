/*
 * Reads and writes the comma-separated number strings that store the window's placement and
 * splitters, and names the tool's settings root. The parsed text must hold exactly N integers,
 * with spaces allowed around each.
 */
#include "window_settings.h"

#include <charconv>

#include "zw/registry.h"

namespace zw::tnx {

// For example, " 1, 2 ,3,4" gives {1,2,3,4} for N=4, while "1,2,3" and "1,2,3,4," are both
// refused.
template <std::size_t N>
std::optional<std::array<int, N>> parseNumbers(std::string_view text) {
    std::array<int, N> out{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < N; ++i) {
        while (p < end && *p == ' ') ++p;
        const auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc()) return std::nullopt;
        p = next;
        while (p < end && *p == ' ') ++p;
        if (i + 1 < N) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
    }
    if (p != end) return std::nullopt;
    return out;
}
// The template is defined in this file, so only N=4 and N=5 are available to other files.
template std::optional<std::array<int, 4>> parseNumbers<4>(std::string_view);
template std::optional<std::array<int, 5>> parseNumbers<5>(std::string_view);

std::optional<FramePlacement> parsePlacement(std::string_view text) {
    // With the order show,left,top,right,bottom, "3,10,20,810,620" is accepted as an 800x600
    // rectangle, while a right edge at or left of the left edge is refused.
    const auto n = parseNumbers<5>(text);
    // A rectangle turned inside out or beyond any screen is not a placement.
    if (!n || (*n)[3] <= (*n)[1] || (*n)[4] <= (*n)[2] || (*n)[3] - (*n)[1] > 100000 ||
        (*n)[4] - (*n)[2] > 100000)
        return std::nullopt;
    return FramePlacement{(*n)[0], (*n)[1], (*n)[2], (*n)[3], (*n)[4]};
}

// Writes no spaces, so a valid placement parses back to the same values.
std::string formatPlacement(const FramePlacement& p) {
    return std::to_string(p.show) + ',' + std::to_string(p.left) + ',' + std::to_string(p.top) +
           ',' + std::to_string(p.right) + ',' + std::to_string(p.bottom);
}

SettingsRoot toolSettings() {
    return SettingsRoot(currentUser(), "Velmora", "TNX");
}

}  // namespace zw::tnx
