/*
 * Parses engine variable definitions such as "Integer(1-1024)" or "String(solid|risky)" into a
 * kind, the type name as written, and either an integer range, a choice list or a caption. parse
 * trims the text, splits it at the first "(" and the last ")", matches the type name without case
 * and then reads the arguments by kind. inRange and defaultValue only read the fields parse filled
 * in, and rangeErrorText builds the message shown when a range check fails.
 */
#include "zw/engineadapter/engine_variable.h"

#include <charconv>
#include <cstdio>

#include "zw/ascii_text.h"

namespace zw {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "min-max" with optional signs, as "Integer(%d-%d)" writes it.
std::optional<std::pair<int, int>> parseRange(std::string_view s) {
    int low = 0, high = 0;
    const char* end = s.data() + s.size();
    auto r1 = std::from_chars(s.data(), end, low);
    if (r1.ec != std::errc{} || r1.ptr == end || *r1.ptr != '-') return std::nullopt;
    auto r2 = std::from_chars(r1.ptr + 1, end, high);
    if (r2.ec != std::errc{} || r2.ptr != end) return std::nullopt;
    return std::pair{low, high};
}

}  // namespace

VariableDefinition VariableDefinition::parse(std::string_view definition) {
    VariableDefinition d;
    definition = trim(definition);
    std::string_view args;
    bool hasArgs = false;
    const std::size_t open = definition.find('(');
    std::string_view type = definition.substr(0, open);
    if (open != std::string_view::npos) {
        hasArgs = true;
        const std::size_t close = definition.rfind(')');
        // With no closing parenthesis, or one before the opening one, the arguments run to the end
        // of the text, so "Integer(1-9" still reads "1-9".
        args = definition.substr(open + 1, (close == std::string_view::npos || close < open)
                                               ? std::string_view::npos
                                               : close - open - 1);
    }
    type = trim(type);
    d.typeName = std::string(type);
    // An unknown type name leaves kind unchanged, while typeName keeps the trimmed text.
    if (equalsIgnoreCase(type, "Integer"))
        d.kind = VariableKind::Integer;
    else if (equalsIgnoreCase(type, "String"))
        d.kind = VariableKind::String;
    else if (equalsIgnoreCase(type, "Filename"))
        d.kind = VariableKind::Filename;
    else if (equalsIgnoreCase(type, "Directory"))
        d.kind = VariableKind::Directory;
    else if (equalsIgnoreCase(type, "Action"))
        d.kind = VariableKind::Action;

    if (!hasArgs) return d;
    switch (d.kind) {
        case VariableKind::Integer:
            // An Integer whose arguments are not a range falls through and is read as a choice
            // list, so "Integer(1|2|4)" gives three choices and no range.
            if ((d.range = parseRange(args))) break;
            [[fallthrough]];
        case VariableKind::String:
            d.choices = parseChoiceList(args);
            break;
        default:
            // Every other kind keeps the raw argument text, so "Directory(engines/tb)" gives the
            // caption "engines/tb".
            d.caption = std::string(args);
    }
    return d;
}

// Without a range every value passes. With 1-1024, " 512 " passes after trimming, while "512k", ""
// and "0" fail.
bool VariableDefinition::inRange(std::string_view value) const {
    if (!range) return true;
    int v = 0;
    value = trim(value);
    auto r = std::from_chars(value.data(), value.data() + value.size(), v);
    if (r.ec != std::errc{} || r.ptr != value.data() + value.size()) return false;
    return v >= range->first && v <= range->second;
}

std::string VariableDefinition::defaultValue() const {
    // A choice list comes before a range. For Integer(1-1024) the default is "1", the lower end,
    // and with neither the default is empty.
    if (hasChoices()) return choices.front().stored;
    if (range) return std::to_string(range->first);
    return {};
}

std::string rangeErrorText(int low, int high) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Enter a value between %d and %d.", low, high);
    return buf;
}

}  // namespace zw
