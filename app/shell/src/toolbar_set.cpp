/*
 * Stores toolbar definitions in the user's settings under a Toolbars section, one string value per
 * bar named "Bar" plus its control id. A value is a cleaned name, a '|' and comma-separated
 * command ids; parseToolbar and formatToolbar convert between that text and ToolbarDefinition.
 * loadToolbars skips values it cannot parse. saveToolbars clears the standard and user slots
 * before writing the given bars.
 */
#include "zw/shell/toolbar_set.h"

#include <algorithm>
#include <charconv>

#include "zw/registry.h"

namespace zw::shell {
namespace {

constexpr std::string_view SECTION = "Toolbars";

std::string entryName(int controlId) {
    return "Bar" + std::to_string(controlId);
}

}  // namespace

std::string cleanToolbarName(std::string_view name) {
    std::string out;
    for (char c : name) {
        // '|' is dropped along with control characters and DEL because it separates the name from
        // the ids. Spaces are then trimmed and the result cut to MAX_BAR_NAME.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '|') continue;
        out += c;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out = out.substr(first, out.find_last_not_of(' ') - first + 1);
    if (out.size() > MAX_BAR_NAME) out.resize(MAX_BAR_NAME);
    return out;
}

std::optional<ToolbarDefinition> parseToolbar(int controlId, std::string_view text) {
    const auto bar = text.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    ToolbarDefinition def;
    def.controlId = controlId;
    def.name = cleanToolbarName(text.substr(0, bar));
    // Raw name text longer than four times MAX_BAR_NAME is refused, even if cleaning would shorten
    // it.
    if (def.name.empty() || bar > MAX_BAR_NAME * 4) return std::nullopt;
    std::string_view ids = text.substr(bar + 1);
    // Each token must be an entire decimal number in 0..65535, so "1,,2" fails. More than
    // MAX_BAR_COMMANDS ids also reject the bar.
    while (!ids.empty()) {
        const auto comma = ids.find(',');
        const std::string_view token = ids.substr(0, comma);
        int id = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), id);
        if (ec != std::errc() || end != token.data() + token.size() || id < 0 || id > 0xFFFF)
            return std::nullopt;
        if (def.commands.size() == MAX_BAR_COMMANDS) return std::nullopt;
        def.commands.push_back(id);
        if (comma == std::string_view::npos) break;
        ids.remove_prefix(comma + 1);
    }
    return def;
}

std::string formatToolbar(const ToolbarDefinition& bar) {
    std::string out = cleanToolbarName(bar.name) + '|';
    // Ids past MAX_BAR_COMMANDS are not written, so parseToolbar accepts the output.
    for (std::size_t i = 0; i < bar.commands.size() && i < MAX_BAR_COMMANDS; ++i) {
        if (i) out += ',';
        out += std::to_string(bar.commands[i]);
    }
    return out;
}

int freeUserBarId(const std::vector<ToolbarDefinition>& bars) {
    // Returns the lowest unused id in the user range, or 0 when all USER_BAR_COUNT ids are taken.
    for (std::size_t i = 0; i < USER_BAR_COUNT; ++i) {
        const int id = USER_BAR_FIRST + static_cast<int>(i);
        if (std::none_of(bars.begin(), bars.end(),
                         [id](const ToolbarDefinition& b) { return b.controlId == id; }))
            return id;
    }
    return 0;
}

std::vector<ToolbarDefinition> loadToolbars(const SettingsRoot& root,
                                            std::vector<std::string>* errors) {
    std::vector<ToolbarDefinition> out;
    RegKey key;
    if (failed(currentUser().openKey(root.path() + "\\" + std::string(SECTION), key))) return out;
    std::vector<std::string> names;
    if (failed(key.valueNames(names))) return out;
    for (const std::string& name : names) {
        // Only names of "Bar" followed by a whole number are read. Unparsable values are reported
        // with up to 80 characters of their text when errors is given.
        if (name.size() < 4 || name.compare(0, 3, "Bar") != 0) continue;
        int id = 0;
        const auto [end, ec] = std::from_chars(name.data() + 3, name.data() + name.size(), id);
        if (ec != std::errc() || end != name.data() + name.size()) continue;
        std::string text;
        if (failed(key.getString(name, text))) continue;
        if (auto def = parseToolbar(id, text))
            out.push_back(std::move(*def));
        else if (errors)
            errors->push_back(name + ": not a toolbar: " + text.substr(0, 80));
    }
    // Sorting by control id keeps the result independent of value enumeration order.
    std::sort(out.begin(), out.end(), [](const ToolbarDefinition& a, const ToolbarDefinition& b) {
        return a.controlId < b.controlId;
    });
    return out;
}

bool saveToolbars(const SettingsRoot& root, const std::vector<ToolbarDefinition>& bars,
                  const std::vector<int>& standardIds) {
    RegKey key;
    if (failed(currentUser().createKey(root.path() + "\\" + std::string(SECTION), key)))
        return false;
    const Status s = key.edit([&](RegNode& node) {
        // The standard and all user slots are cleared first so deleted bars do not linger, all
        // inside one edit callback.
        for (int id : standardIds) node.removeValue(entryName(id));
        for (std::size_t i = 0; i < USER_BAR_COUNT; ++i)
            node.removeValue(entryName(USER_BAR_FIRST + static_cast<int>(i)));
        for (const ToolbarDefinition& bar : bars)
            node.setValue(entryName(bar.controlId), RegValue(formatToolbar(bar)));
        return S_OK;
    });
    return succeeded(s);
}

}  // namespace zw::shell
