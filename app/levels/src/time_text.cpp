/*
 * Formats seconds or milliseconds as [sign]HH:MM:SS with an optional fraction and parses such text
 * back. The first character is '-' or a space, so positive and negative times line up. The parser
 * accepts one to three colon-separated parts, each 0 to 59, after an optional single '-'. A
 * fraction of one to three digits is allowed only in the millisecond variant.
 */
#include "zw/levels/time_text.h"

#include <cstdio>
#include <cstdlib>

namespace zw::levels {

std::string timeText(std::int64_t seconds) {
    const bool negative = seconds < 0;
    const std::int64_t a = negative ? -seconds : seconds;
    char buf[48];
    // Hours are not wrapped, so 90000 seconds gives " 25:00:00".
    std::snprintf(buf, sizeof buf, "%c%02lld:%02lld:%02lld", negative ? '-' : ' ',
                  static_cast<long long>(a / 3600), static_cast<long long>(a / 60 % 60),
                  static_cast<long long>(a % 60));
    return buf;
}

std::string timeTextMs(std::int64_t ms) {
    const bool negative = ms < 0;
    const std::int64_t a = negative ? -ms : ms;
    std::string text = timeText(a / 1000);
    // timeText was given the absolute value, so its leading space is replaced to restore the sign.
    if (negative) text[0] = '-';
    if (int frac = static_cast<int>(a % 1000); frac != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", frac);
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        text += f;
    }
    return text;
}

namespace {

// Digits only, at most two, value 0 to 59.
bool readPart(std::string_view part, std::int64_t& out) {
    if (part.empty() || part.size() > 2) return false;
    std::int64_t v = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // The limit applies to every part, including the first, so "90" and hours above 59 are
    // refused.
    if (v > 59) return false;
    out = v;
    return true;
}

std::optional<std::int64_t> parse(std::string_view text, bool allowFraction) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::int64_t fractionMs = 0;
    if (const auto dot = text.find('.'); dot != std::string_view::npos) {
        const std::string_view frac = text.substr(dot + 1);
        if (!allowFraction || frac.empty() || frac.size() > 3) return std::nullopt;
        std::int64_t scale = 100;
        for (char c : frac) {
            if (c < '0' || c > '9') return std::nullopt;
            // Digits are weighted by position, e.g. "25" gives 2*100 + 5*10 = 250 ms.
            fractionMs += (c - '0') * scale;
            scale /= 10;
        }
        text = text.substr(0, dot);
    }
    std::int64_t parts[3];
    int n = 0;
    while (true) {
        const auto colon = text.find(':');
        // n == 3 means a fourth part was found. An empty part, as in "1:" or "", also fails.
        if (n == 3 || !readPart(text.substr(0, colon), parts[n])) return std::nullopt;
        ++n;
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    std::int64_t seconds = 0;
    // Parts combine in base 60, e.g. "1:02:03" gives (1*60 + 2)*60 + 3 = 3723 seconds; a single
    // part counts as seconds.
    for (int i = 0; i < n; ++i) seconds = seconds * 60 + parts[i];
    const std::int64_t ms = seconds * 1000 + fractionMs;
    return negative ? -ms : ms;
}

}  // namespace

std::optional<std::int64_t> parseTimeText(std::string_view text) {
    const auto ms = parse(text, false);
    if (!ms) return std::nullopt;
    // No fraction is allowed here, so the division by 1000 is exact.
    return *ms / 1000;
}

std::optional<std::int64_t> parseTimeTextMs(std::string_view text) {
    return parse(text, true);
}

}  // namespace zw::levels
