#include "zw/engineadapter/profile_text.h"

#include <cstdio>

#include "zw/ascii_text.h"

namespace zw {

std::string escapeProfileText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\': {
                // Doubled when the next character, or its own escape, would read
                // as an escape sequence together with this backslash.
                const auto next =
                    i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0x20;
                // A blank or quote that ends the text is written as "\x..".
                const bool escapedEnd = i + 2 == text.size() && (next == ' ' || next == '"');
                // A backslash before the letter n is doubled, so unescape gives back a backslash
                // and an n rather than a newline. In "C:\Games" the backslash stays single, and
                // unescape keeps it because "\G" is not an escape.
                const bool ambiguous = next == 'n' || next == 'r' || next == 't' || next == 'x' ||
                                       next == '\\' || isControl(next) || escapedEnd;
                out += ambiguous ? "\\\\" : "\\";
                break;
            }
            case ' ':
            case '"':
                // Profile files trim blanks and strip surrounding quotes from values.
                if (i == 0 || i + 1 == text.size()) {
                    out += "\\x";
                    appendHexByte(out, c, true);
                } else {
                    out += static_cast<char>(c);
                }
                break;
            default:
                if (isControl(c)) {
                    out += "\\x";
                    appendHexByte(out, c, true);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string profileKeyText(std::string_view name) {
    std::string out = escapeProfileText(name);
    std::string keyed;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        // "=" ends a key; ";" and "[" open comments and sections at its start.
        if (c == '=' || (i == 0 && (c == ';' || c == '['))) {
            keyed += "\\x";
            appendHexByte(keyed, static_cast<unsigned char>(c), true);
        } else {
            keyed += c;
        }
    }
    return keyed;
}

std::string unescapeProfileText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'n') {
            out += '\n';
            ++i;
        } else if (next == 'r') {
            out += '\r';
            ++i;
        } else if (next == 't') {
            out += '\t';
            ++i;
        } else if (next == '\\') {
            out += '\\';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && hexValue(text[i + 2]) >= 0 &&
                   hexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else {
            // An unknown sequence such as "\G" keeps its backslash, and the next character is
            // copied on the next pass.
            out += '\\';
        }
    }
    return out;
}

std::string expandVariables(
    std::string_view text,
    const std::function<std::optional<std::string>(std::string_view)>& lookup) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('%', i);
        if (open == std::string_view::npos) break;
        out.append(text, i, open - i);
        const std::size_t close = text.find('%', open + 1);
        // An unmatched '%' stops expansion, and the rest of the text is copied from that '%' on.
        if (close == std::string_view::npos) {
            i = open;
            break;
        }
        const auto name = text.substr(open + 1, close - open - 1);
        // An empty name or a lookup miss emits only the first '%' and resumes after it. With
        // Hash=256, "50% %Hash%" tries the name " ", misses, then expands the second pair and
        // gives "50% 256".
        if (auto value = name.empty() ? std::nullopt : lookup(name)) {
            out += *value;
            i = close + 1;
        } else {
            out += '%';  // the closing % may open the next name
            i = open + 1;
        }
    }
    out.append(text.substr(i));
    return out;
}

std::string formatInserts(std::string_view tmpl, const std::vector<std::string>& inserts) {
    std::string out;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        // A '%' at the very end is copied literally.
        if (tmpl[i] != '%' || i + 1 >= tmpl.size()) {
            out += tmpl[i];
            continue;
        }
        if (tmpl[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t n = 0;
        // At most two digits are read, so "%12" uses insert 12 and "%123" uses insert 12 followed
        // by a literal "3".
        while (j < tmpl.size() && j < i + 3 && tmpl[j] >= '0' && tmpl[j] <= '9')
            n = n * 10 + static_cast<std::size_t>(tmpl[j++] - '0');
        // "%0", a number beyond the inserts or a '%' before a non-digit emits the '%' alone, and
        // the digits are copied as plain text afterwards.
        if (j > i + 1 && n >= 1 && n <= inserts.size()) {
            out += inserts[n - 1];
            i = j - 1;
        } else {
            out += '%';
        }
    }
    return out;
}

// Insert order: %1 depth1, %2 depth2, %3 time1, %4 moves1, %5 time2, %6 moves2, %7 and %8 time1
// split by 60 with two-digit remainder, %9 and %10 the same for time2, %11 and %12 the moves
// doubled. For time1 125, %7 is "2" and %8 is "05".
std::vector<std::string> levelInserts(const LEVEL& l) {
    auto twoDigits = [](unsigned v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02u", v);
        return std::string(buf);
    };
    return {
        std::to_string(l.depth1),     std::to_string(l.depth2),     std::to_string(l.time1),
        std::to_string(l.moves1),     std::to_string(l.time2),      std::to_string(l.moves2),
        std::to_string(l.time1 / 60), twoDigits(l.time1 % 60u),     std::to_string(l.time2 / 60),
        twoDigits(l.time2 % 60u),     std::to_string(l.moves1 * 2), std::to_string(l.moves2 * 2),
    };
}

int levelTemplateIndex(const LEVEL& l) {
    // A tournament level with no second period uses template 7. Every other level uses its mode as
    // the index.
    if (l.mode == LEVEL_TOURNAMENT && l.moves2 == 0 && l.time2 == 0) return 7;
    return l.mode;
}

SplitPath splitQuotedPath(std::string_view text) {
    // Unquoted text is all path. A missing closing quote drops only the opening quote and leaves
    // no parameters.
    if (text.empty() || text.front() != '"') return {std::string(text), {}};
    const std::size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return {std::string(text.substr(1)), {}};
    SplitPath out{std::string(text.substr(1, close - 1)), {}};
    auto rest = text.substr(close + 1);
    // Only one blank after the closing quote is dropped, so "\"/opt/e\" xboard" gives the
    // parameters "xboard".
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    out.parameters = std::string(rest);
    return out;
}

std::vector<ChoiceItem> parseChoiceList(std::string_view list) {
    std::vector<ChoiceItem> items;
    while (!list.empty()) {
        const std::size_t bar = list.find('|');
        const auto item = list.substr(0, bar);
        list = bar == std::string_view::npos ? std::string_view{} : list.substr(bar + 1);
        // Empty items from "||" or a trailing '|' are skipped. An item is split at its first '=',
        // and an item without one uses its text for both strings.
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            items.push_back({std::string(item), std::string(item)});
        else
            items.push_back({std::string(item.substr(0, eq)), std::string(item.substr(eq + 1))});
    }
    return items;
}

}  // namespace zw
