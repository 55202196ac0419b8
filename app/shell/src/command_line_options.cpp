/*
 * Turns the argument list into CommandLineOptions. Switches start with one or two dashes and are
 * matched by case-insensitive prefix. Any other non-empty word is a file to open, and unrecognised
 * switches are kept whole. redacted copies the list for logging, with login passwords replaced by
 * ***.
 */
#include "zw/shell/command_line_options.h"

#include <charconv>

#include "zw/ascii_text.h"

namespace zw::shell {
namespace {

// The switch body after its dashes, or empty when arg is no switch.
std::string_view switchBody(std::string_view arg) {
    // A lone "-" or "--" gives an empty body, so it lands in files like any other word.
    if (arg.size() > 2 && arg.substr(0, 2) == "--") return arg.substr(2);
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') return arg.substr(1);
    return {};
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    return true;
}

// The whole text must be a number, so "5x" or an empty value yields the fallback.
int toInt(std::string_view text, int fallback) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

CommandLineOptions CommandLineOptions::parse(const std::vector<std::string>& args) {
    CommandLineOptions o;
    for (const std::string& arg : args) {
        std::string_view body = switchBody(arg);
        if (body.empty()) {
            if (!arg.empty()) o.files.push_back(arg);
            continue;
        }
        auto value = [&](std::string_view name) { return body.substr(name.size()); };
        // Out-of-range host types fall back to 0, just like unparsable ones.
        if (startsWithNoCase(body, "HostType=")) {
            o.hostType = toInt(value("HostType="), 0);
            if (o.hostType < 0 || o.hostType > 2) o.hostType = 0;
        } else if (startsWithNoCase(body, "HostOptions=")) {
            o.hostOptions = toInt(value("HostOptions="), 0);
        } else if (startsWithNoCase(body, "Host=")) {
            std::string_view hp = value("Host=");
            o.port = 5000;
            // A bracketed IPv6 address keeps its colons.
            std::size_t colon = hp.rfind(':');
            // Only a colon after the last ']' starts the port: "[::1]:6000" gives host "[::1]" and
            // port 6000, while "[::1]" keeps its host whole.
            std::size_t bracket = hp.rfind(']');
            if (colon != std::string_view::npos &&
                (bracket == std::string_view::npos || colon > bracket)) {
                // A port outside 1..65535 leaves 5000 in place but is still cut off the host.
                int port = toInt(hp.substr(colon + 1), -1);
                if (port > 0 && port < 65536) o.port = port;
                hp = hp.substr(0, colon);
            }
            o.host = std::string(hp);
        } else if (startsWithNoCase(body, "Name=")) {
            std::string_view np = value("Name=");
            // Splits at the first colon, so a password may contain colons. Without a colon the
            // password is empty.
            std::size_t colon = np.find(':');
            o.loginName = std::string(np.substr(0, colon));
            o.loginPassword =
                colon == std::string_view::npos ? std::string() : std::string(np.substr(colon + 1));
        } else if (startsWithNoCase(body, "SubEngine=")) {
            o.subEngine = std::string(value("SubEngine="));
        } else if (startsWithNoCase(body, "Screenshot=")) {
            o.screenshotDir = std::string(value("Screenshot="));
        } else if (startsWithNoCase(body, "Engine=")) {
            o.engine = std::string(value("Engine="));
        } else {
            // Kept with its dashes, as typed.
            o.unknownSwitches.push_back(arg);
        }
    }
    return o;
}

std::vector<std::string> CommandLineOptions::redacted(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& arg : args) {
        std::string_view body = switchBody(arg);
        // "-Name=joe:pw" becomes "-Name=joe:***". A Name switch without a colon is kept as it is.
        std::size_t colon = arg.find(':');
        if (!body.empty() && startsWithNoCase(body, "Name=") && colon != std::string::npos)
            out.push_back(arg.substr(0, colon) + ":***");
        else
            out.push_back(arg);
    }
    return out;
}

}  // namespace zw::shell
