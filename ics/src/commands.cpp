/*
 * Builds the command text the console sends to a chess server and checks console settings before
 * use. A typed line gets a leading character chosen by the host's family. Seek and match commands
 * are put together only after every number, colour and rating range is within its bounds;
 * otherwise nothing (nullopt) comes back, so no partial command is sent. validateProfile returns
 * the message of the first rule that fails, or an empty string when all pass.
 */
#include "zw/ics/commands.h"

#include <array>
#include <cctype>
#include <utility>

#include "zw/ics/text_codec.h"

namespace zw::ics {
namespace {

// Host-name fragments of the families that take a prefix, lower case.
constexpr std::array<std::pair<std::string_view, char>, 3> kPrefixes{{
    {"chessclub.com", '$'},
    {"chess.net", '/'},
    {"chessanytime", '/'},
}};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An absent value passes; a present one must lie in 0..max.
bool timeOk(const std::optional<int>& v, int max) {
    return !v || (*v >= 0 && *v <= max);
}

// Accepts "digits-digits" with 1 to 4 digits on each side: "1200-1800" passes, but "-1800" (dash
// at 0) and "12000-1" (dash at 5) fail.
bool validRange(std::string_view r) {
    const auto dash = r.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 4 || r.size() - dash - 1 < 1 ||
        r.size() - dash - 1 > 4)
        return false;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (i != dash && !std::isdigit(static_cast<unsigned char>(r[i]))) return false;
    return true;
}

}  // namespace

// Only server consoles get a prefix. The match is a case-insensitive substring test and the first
// table entry wins, so "ICS.ChessClub.com" gives '$'.
char rawPrefixFor(std::string_view host, int consoleType) {
    if (consoleType != SERVER_CLIENT) return 0;
    const std::string h = lower(host);
    for (const auto& [fragment, prefix] : kPrefixes)
        if (h.find(fragment) != std::string::npos) return prefix;
    return 0;
}

std::string rawCommand(std::string_view host, int consoleType, std::string_view typed) {
    std::string line = stripControls(typed);
    const char prefix = rawPrefixFor(host, consoleType);
    // Control characters are stripped first, so a typed line cannot carry a second command. The
    // prefix is not doubled when the user already typed it, and an empty line goes out as a bare
    // "\n".
    if (prefix && !line.empty() && line.front() != prefix) line.insert(line.begin(), prefix);
    return line + "\n";
}

bool validHandle(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    // 1 to 32 letters, digits, '_' or '-', but never starting with '-'.
    return name.front() != '-';
}

std::optional<std::string> seekCommand(const SeekOptions& o) {
    // The server reads the numbers by position, so an increment without minutes is refused. A
    // present 0 still counts as given.
    if (!timeOk(o.minutes, 999) || !timeOk(o.increment, 999) || (o.increment && !o.minutes))
        return std::nullopt;
    if (o.colour != 0 && o.colour != 'w' && o.colour != 'b') return std::nullopt;
    if (!o.ratingRange.empty() && !validRange(o.ratingRange)) return std::nullopt;
    // Minutes 5, increment 2, rated, 'w', automatic, formula and range "1200-1800" give "seek 5 2
    // r w a f 1200-1800". Minutes 3, unrated and manual give "seek 3 u m".
    std::string s = "seek";
    if (o.minutes) s += " " + std::to_string(*o.minutes);
    if (o.increment) s += " " + std::to_string(*o.increment);
    s += o.rated ? " r" : " u";
    if (o.colour) s += std::string(" ") + o.colour;
    s += o.automatic ? " a" : " m";
    if (o.formula) s += " f";
    if (!o.ratingRange.empty()) s += " " + o.ratingRange;
    return s;
}

std::string unseekCommand(std::optional<int> number) {
    // A negative or absent number gives the bare "unseek".
    if (number && *number >= 0) return "unseek " + std::to_string(*number);
    return "unseek";
}

std::optional<std::string> matchCommand(const MatchOptions& o) {
    if (!validHandle(o.opponent)) return std::nullopt;
    if (!timeOk(o.minutes, 999) || !timeOk(o.increment, 999) || !timeOk(o.blackMinutes, 999) ||
        !timeOk(o.blackIncrement, 999))
        return std::nullopt;
    // Each later number needs the ones before it: the server reads them by position.
    if ((o.increment && !o.minutes) || (o.blackMinutes && !o.increment) ||
        (o.blackIncrement && !o.blackMinutes))
        return std::nullopt;
    if (o.colour != 0 && o.colour != 'w' && o.colour != 'b') return std::nullopt;
    // Opponent "Bob", rated, minutes 5, increment 0 and colour 'b' give "match Bob r 5 0 b".
    std::string s = "match " + o.opponent + (o.rated ? " r" : " u");
    for (const auto& v : {o.minutes, o.increment, o.blackMinutes, o.blackIncrement})
        if (v) s += " " + std::to_string(*v);
    if (o.colour) s += std::string(" ") + o.colour;
    return s;
}

std::string validateProfile(const ConsoleProfile& p) {
    if (p.type < SERVER_CLIENT || p.type > DIRECT_SERVER) return "Unknown console type.";
    // Only a direct server may leave the host empty.
    if (p.type != DIRECT_SERVER && p.host.empty()) return "The host name is empty.";
    if (p.host.size() > 255) return "The host name is longer than 255 characters.";
    for (const char c : p.host)
        if (std::isspace(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) < 32)
            return "The host name holds a blank or a control character.";
    if (p.port < 1 || p.port > 65535) return "The port must lie between 1 and 65535.";
    if (p.minMoveDelay < 0 || p.minMoveDelay > 1000)
        return "The minimum move delay must lie between 0 and 1000 ms.";
    if (p.maxRematch < 0 || p.maxRematch > 9999)
        return "The rematch limit must lie between 0 and 9999.";
    if (p.login.size() > 32) return "The login name is longer than 32 characters.";
    if (p.autoSeek.size() > 255) return "The auto seek command is longer than 255 characters.";
    if (p.logonScript.size() > 255) return "The logon script name is longer than 255 characters.";
    if (p.analysisTarget.size() > 20) return "The channel or user is longer than 20 characters.";
    if (p.analysisOutput < 0 || p.analysisOutput > 3) return "Unknown analysis output.";
    // lagControl is unsigned, so only the upper bound needs a check.
    if (p.lagControl > LAG_SPECIAL) return "Unknown network lag control.";
    // The proxy port is a 16-bit signed field, so only negative values can fall outside 0..32767.
    if (p.helperProxyPort < 0) return "The helper's proxy port must lie between 0 and 32767.";
    for (const auto* s : {&p.helperPath, &p.helperParams, &p.helperDir, &p.helperProxyHost})
        if (s->size() > kMaxFicString) return "A lag helper setting is too long.";
    return {};
}

}  // namespace zw::ics
