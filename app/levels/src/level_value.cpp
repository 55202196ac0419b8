/*
 * Converts a LEVEL to and from the comma-separated text stored under the Level key: twelve numbers
 * in the order of kFields. parseLevelValue accepts seven to twelve numbers and checks each against
 * its field's range. It packs handicap, randomness and aggression into the spare bytes and folds
 * the millisecond parts into the times through setLevelTime1Ms and setLevelTime2Ms.
 * formatLevelValue always writes all twelve, so a file written once is read back in full.
 */
#include "zw/levels/level_value.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "zw/engine/level_ms.h"

namespace zw::levels {

namespace {

// A field's name, used in error messages, and its inclusive bounds.
struct Field {
    const char* name;
    long long min, max;
};

// The order must match both the v indexes in parseLevelValue and the argument order in
// formatLevelValue.
constexpr std::array<Field, 12> kFields{{
    {"mode", 0, 65535},
    {"depth1", -32768, 32767},
    {"depth2", -32768, 32767},
    {"time1", 0, 65535},
    {"moves1", 0, 65535},
    {"time2", 0, 65535},
    {"moves2", 0, 65535},
    {"handicap", 0, 65535},
    {"randomness", 0, 255},
    {"aggression", 0, 255},
    {"time1 milliseconds", 0, 999},
    {"time2 milliseconds", 0, 999},
}};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool parseLevelValue(std::string_view text, LEVEL& out, std::string& error) {
    const std::string_view whole = trim(text);
    // Thirteen characters is the least that seven numbers can need: seven single digits and six
    // commas.
    if (whole.size() < 13) {
        error = "Not a level: \"" + std::string(whole) + "\" is too short.";
        return false;
    }
    // Zero-initialised, so any of the last five fields that are missing read as 0.
    std::array<long long, 12> v{};
    std::size_t count = 0;
    std::string_view rest = whole;
    // The loop stops after twelve numbers, and any text after the twelfth number's comma is not
    // read.
    while (count < v.size()) {
        const auto comma = rest.find(',');
        const std::string_view item = trim(rest.substr(0, comma));
        const char* first = item.data();
        const char* last = item.data() + item.size();
        // std::from_chars rejects a leading '+', so it is stepped over here.
        if (!item.empty() && *first == '+') ++first;
        long long n = 0;
        const auto [ptr, ec] = std::from_chars(first, last, n);
        // ptr != last catches trailing characters as in "5x", and an empty item catches input like
        // "1,,2".
        if (item.empty() || ec == std::errc::invalid_argument || ptr != last) {
            error = "Not a level: the " + std::string(kFields[count].name) + " \"" +
                    std::string(item) + "\" is not a number.";
            return false;
        }
        const Field& f = kFields[count];
        // For an overflowing number, from_chars consumes every digit, so the overflow is caught
        // here as a range error rather than above.
        if (ec == std::errc::result_out_of_range || n < f.min || n > f.max) {
            error = "The level's " + std::string(f.name) + " " + std::string(item) +
                    " is out of range (" + std::to_string(f.min) + " to " + std::to_string(f.max) +
                    ").";
            return false;
        }
        v[count++] = n;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (count < 7) {
        error = "Not a level: \"" + std::string(whole) + "\" has fewer than seven numbers.";
        return false;
    }
    LEVEL l{};
    l.mode = static_cast<std::uint16_t>(v[0]);
    l.depth1 = static_cast<std::int16_t>(v[1]);
    l.depth2 = static_cast<std::int16_t>(v[2]);
    l.time1 = static_cast<std::uint16_t>(v[3]);
    l.moves1 = static_cast<std::uint16_t>(v[4]);
    l.time2 = static_cast<std::uint16_t>(v[5]);
    l.moves2 = static_cast<std::uint16_t>(v[6]);
    // The handicap word is split with its low byte in spare[0]; formatLevelValue joins the two
    // bytes the same way.
    l.spare[0] = static_cast<std::uint8_t>(v[7] & 0xFF);
    l.spare[1] = static_cast<std::uint8_t>(v[7] >> 8);
    l.spare[2] = static_cast<std::uint8_t>(v[8]);
    l.spare[3] = static_cast<std::uint8_t>(v[9]);
    // Seconds and milliseconds are joined, e.g. time1 5 with a millisecond part of 250 gives 5250
    // ms.
    setLevelTime1Ms(l, v[3] * 1000 + v[10]);
    setLevelTime2Ms(l, v[5] * 1000 + v[11]);
    out = l;
    return true;
}

std::string formatLevelValue(const LEVEL& l) {
    const unsigned handicap = static_cast<unsigned>(l.spare[0] | (l.spare[1] << 8));
    // Twelve numbers of at most six characters each plus eleven commas need 83 bytes, well under
    // 160.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u,%d,%d,%u,%u,%u,%u,%u,%u,%u,%u,%u", unsigned{l.mode},
                  int{l.depth1}, int{l.depth2}, unsigned{l.time1}, unsigned{l.moves1},
                  unsigned{l.time2}, unsigned{l.moves2}, handicap, unsigned{l.spare[2]},
                  unsigned{l.spare[3]}, static_cast<unsigned>(levelTime1Ms(l) % 1000),
                  static_cast<unsigned>(levelTime2Ms(l) % 1000));
    return buf;
}

}  // namespace zw::levels
