/*
 * Reads vendor branding from a scrambled text file in the program folder. Each line is unscrambled
 * with a running XOR key. The first line gives the company and the application, and later lines
 * give a number pair or name and link entries. Also checks that a link is a plain web address.
 */
#include "zw/shell/branding.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "zw/ascii_text.h"

namespace zw::shell {
namespace {

constexpr std::string_view kKey = "Zugwerk schiebt leise die Figuren";

}  // namespace

// XOR with the low five bits of a key character keeps the top three bits, so the same call both
// scrambles and unscrambles. Bytes below 32 are left as they are and do not advance the key, and
// the key position carries over from line to line.
std::string scrambleLine(std::string_view line, std::size_t& keyPosition) {
    std::string out(line);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 32) continue;
        const char k = static_cast<char>(kKey[keyPosition++ % kKey.size()] & 0x1F);
        // Bits 5 to 7 stay, so the result is never a control character.
        c = static_cast<char>(c ^ k);
    }
    return out;
}

Branding parseBranding(std::string_view fileText) {
    Branding b;
    std::size_t key = 0;
    std::size_t pos = 0;
    bool first = true;
    std::size_t further = 0;
    // Only nonblank lines after the first count toward MAX_BRANDING_LINES. The first line is taken
    // even when it is blank.
    while (pos < fileText.size() && further < MAX_BRANDING_LINES) {
        std::size_t end = fileText.find('\n', pos);
        if (end == std::string_view::npos) end = fileText.size();
        std::string_view raw = fileText.substr(pos, end - pos);
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string line = scrambleLine(raw, key);
        std::string_view text = trimmed(line);
        if (first) {
            first = false;
            const std::size_t bar = text.find('|');
            b.company = std::string(trimmed(text.substr(0, bar)));
            if (bar != std::string_view::npos)
                b.application = std::string(trimmed(text.substr(bar + 1)));
            continue;
        }
        if (text.empty()) continue;
        ++further;
        const std::size_t bar = text.find('|');
        const std::size_t comma = text.find(',');
        // A line that starts with a digit and holds a comma is a number pair even if it also has a
        // bar. A bad number leaves the pair unchanged.
        if (std::isdigit(static_cast<unsigned char>(text.front())) &&
            comma != std::string_view::npos) {
            try {
                b.numbers = {std::stoi(std::string(text.substr(0, comma))),
                             std::stoi(std::string(text.substr(comma + 1)))};
            } catch (const std::exception&) {
            }
        } else if (bar != std::string_view::npos) {
            b.links.push_back({std::string(trimmed(text.substr(0, bar))),
                               std::string(trimmed(text.substr(bar + 1)))});
        }
    }
    return b;
}

std::optional<Branding> readBranding(const std::filesystem::path& programFolder) {
    std::ifstream in(programFolder / "Vendor", std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    Branding b = parseBranding(buffer.str());
    // A missing file and an empty company both mean no branding.
    if (b.company.empty()) return std::nullopt;
    return b;
}

bool isWebLink(std::string_view url) {
    // The scheme is matched without regard to case. Any space or control byte anywhere in the link
    // rejects it.
    const std::string lower = asciiLowered(url.substr(0, 8));
    const bool scheme = lower.starts_with("https://") || lower.starts_with("http://");
    if (!scheme) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    return true;
}

}  // namespace zw::shell
