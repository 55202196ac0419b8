/*
 * Maps message numbers to user-visible texts, starting from a built-in table that a translation
 * file can override line by line. A single instance is created on first use. mutableStrings allows
 * loading a translation, and strings gives read-only access.
 */
#include "zw/shell/string_table.h"

#include <charconv>
#include <fstream>

namespace zw::shell {
namespace {

const std::pair<int, const char*> kTexts[] = {
    {100, "Component initialisation failed."},
    {225, "Shortcut created !"},
    {1021, "Auto232 master"},
    {1022, "Auto232 slave"},
    {1027, "Unable to load the requested layout !"},
    {1052, "Connected: %s"},
    {1064, "Listening: %d"},
    {1956,
     "Fatal error loading module [%s]. To recover you may need to re-install the "
     "application."},
    {7081, "Are you sure you want to resign ?"},
    {7082, "Are you sure to offer a draw ?"},
    {7083, "Draw offer denied !"},
    {7085, "Draw accepted !"},
    {7094, "Computers turn !"},
    {7659, "Error loading chess engine"},
    {7660, "Error loading board !"},
    {57344, "Zugwerk 6.0"},
    {60000, "Do you want to exit the application ?"},
    {60001, "Error ! Unable to create link."},
};

}  // namespace

StringTable::StringTable() {
    for (const auto& [number, text] : kTexts) texts_[number] = text;
}

bool StringTable::loadTranslation(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Lines take the form number=text. A trailing CR is dropped, and a literal backslash-n in
        // the text becomes a newline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        int number = 0;
        auto [end, ec] =
            std::from_chars(line.data(), line.data() + (eq == std::string::npos ? 0 : eq), number);
        if (eq == std::string::npos || ec != std::errc() || end != line.data() + eq) continue;
        std::string text;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                text += '\n';
                ++i;
            } else {
                text += line[i];
            }
        }
        texts_[number] = text;
    }
    return true;
}

std::string StringTable::text(int number) const {
    auto it = texts_.find(number);
    // Unknown numbers come back as "#" plus the number, e.g. "#42", so missing texts stay visible.
    return it != texts_.end() ? it->second : "#" + std::to_string(number);
}

std::string StringTable::format(int number, const std::string& value) const {
    std::string t = text(number);
    // Only the first marker is replaced, with "%s" tried before "%d"; a text with neither is
    // returned unchanged.
    for (const char* marker : {"%s", "%d"}) {
        const std::size_t at = t.find(marker);
        if (at != std::string::npos) return t.replace(at, 2, value);
    }
    return t;
}

StringTable& mutableStrings() {
    static StringTable table;
    return table;
}

const StringTable& strings() {
    return mutableStrings();
}

}  // namespace zw::shell
