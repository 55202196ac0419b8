/*
 * Converts game-header tag values between text and stored form: dates as day, month and year
 * fields, times packed into 16 bits, ratings as 16-bit numbers, and tag indices as names. Parsers
 * skip leading blanks and return nullopt, or 0 for ratings, on text they cannot read. Each
 * formatter writes back what its parser stores, and zero fields print as placeholders.
 */
#include "zw/partitur/tag_forms.h"

#include <array>
#include <cstdio>

namespace zw {

namespace {

// Reads an unsigned decimal number at `pos`; nullopt without a digit.
std::optional<unsigned> readNumber(std::string_view t, std::size_t& pos) {
    std::size_t start = pos;
    unsigned long v = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
        // Once the value reaches 100000000, further digits are still consumed but no longer added,
        // so a long run of digits cannot overflow.
        if (v < 100000000) v = v * 10 + static_cast<unsigned>(t[pos] - '0');
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return static_cast<unsigned>(v);
}

std::size_t skipBlanks(std::string_view t, std::size_t pos) {
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
    return pos;
}

// Three numbers separated by `sep`, blanks allowed before each number.
std::optional<std::array<unsigned, 3>> readTriple(std::string_view t, char sep) {
    std::array<unsigned, 3> out{};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        pos = skipBlanks(t, pos);
        auto n = readNumber(t, pos);
        if (!n) return std::nullopt;
        out[static_cast<std::size_t>(i)] = *n;
        if (i < 2) {
            // Each of the two separators must be `sep`; any text after the third number is
            // ignored.
            if (pos >= t.size() || t[pos] != sep) return std::nullopt;
            ++pos;
        }
    }
    return out;
}

}  // namespace

std::optional<GameDate> parseDate(std::string_view text) {
    text.remove_prefix(std::min(skipBlanks(text, 0), text.size()));
    unsigned day = 0, month = 0, year = 0;
    // Day/month/year is tried first, then year.month.day. For example, "5/3/85" gives day 5, month
    // 3 and year 85, which becomes 1985 below.
    if (auto dmy = readTriple(text, '/')) {
        day = (*dmy)[0], month = (*dmy)[1], year = (*dmy)[2];
    } else if (auto ymd = readTriple(text, '.')) {
        year = (*ymd)[0], month = (*ymd)[1], day = (*ymd)[2];
    } else {
        return std::nullopt;
    }
    if (year >= 70 && year <= 99) year += 1900;
    // Zero fields pass this check, and formatDate shows them as question marks.
    if (day > 31 || month > 31 || year > 2100) return std::nullopt;
    return GameDate{static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month),
                    static_cast<std::uint16_t>(year)};
}

std::string formatDate(const GameDate& d) {
    char buf[32];
    std::string y = d.year ? std::to_string(d.year) : "????";
    std::string m = "??", dd = "??";
    if (d.month) {
        std::snprintf(buf, sizeof buf, "%02u", unsigned{d.month});
        m = buf;
    }
    if (d.day) {
        std::snprintf(buf, sizeof buf, "%02u", unsigned{d.day});
        dd = buf;
    }
    return y + "." + m + "." + dd;
}

std::optional<std::uint16_t> parseTime(std::string_view text) {
    auto t = readTriple(text.substr(std::min(skipBlanks(text, 0), text.size())), ':');
    if (!t) return std::nullopt;
    auto [h, m, s] = *t;
    // The packed form holds only a real time of day; anything larger would wrap.
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    // Seconds are halved to fit five bits, so odd seconds round down: 13:45:31 packs to 13<<11 |
    // 45<<5 | 15 = 28079, which formatTime writes back as 13:45:30.
    return static_cast<std::uint16_t>(h << 11 | m << 5 | s / 2);
}

std::string formatTime(std::uint16_t packed) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u", unsigned{packed} >> 11u,
                  (unsigned{packed} >> 5u) & 63u, (unsigned{packed} & 31u) * 2u);
    return buf;
}

std::uint16_t parseElo(std::string_view text) {
    // Empty text, more than four characters or any non-digit all give 0, the value formatElo
    // treats as no rating.
    if (text.empty() || text.size() > 4) return 0;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return static_cast<std::uint16_t>(v);
}

std::string formatElo(std::uint16_t elo) {
    return elo ? std::to_string(elo) : std::string();
}

std::optional<std::string_view> tagName(int tag) {
    static constexpr std::array<std::string_view, 14> kNames = {
        "CopyRight", "Event",    "Site", "Date",     "Round",    "White",   "Black",
        "Result",    "MoveText", "Time", "WhiteELO", "BlackELO", "Opening", ""};
    // Index 13 maps to an empty name; only indices outside 0..13 give nullopt.
    if (tag < 0 || tag > 13) return std::nullopt;
    return kNames[static_cast<std::size_t>(tag)];
}

}  // namespace zw
