#pragma once
// The optional branding file "Vendor" in the program folder: company and
// application names and web links, lightly scrambled so casual edits break it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zw::shell {

inline constexpr std::size_t MAX_BRANDING_LINES = 16;

struct WebLink {
    std::string text;
    std::string url;
};

struct Branding {
    std::string company;
    std::string application;  // empty: keep the title
    std::vector<WebLink> links;
    std::optional<std::pair<int, int>> numbers;
};

// Exclusive-or of every character of code 32 or more with the low five bits of
// the key, the key position running on across lines. Applying it twice restores.
std::string scrambleLine(std::string_view line, std::size_t& keyPosition);

Branding parseBranding(std::string_view fileText);
// nullopt when the file is missing or holds no company.
std::optional<Branding> readBranding(const std::filesystem::path& programFolder);

// Only http and https addresses are opened as web links.
bool isWebLink(std::string_view url);

}  // namespace zw::shell
