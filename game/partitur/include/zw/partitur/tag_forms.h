#pragma once
// Text forms of the game's date, time, ratings and tag numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zw {

struct GameDate {
    std::uint8_t day = 0;  // 0 = unknown, as month and year
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    friend bool operator==(const GameDate&, const GameDate&) = default;
};

// "d/m/y" or "y.m.d"; a two-digit year 70..99 is 1970..1999.
std::optional<GameDate> parseDate(std::string_view text);
// "2010.12.19", unknown parts as "????" and "??".
std::string formatDate(const GameDate& d);

// "h:m:s" packed as hour << 11 | minute << 5 | seconds / 2.
std::optional<std::uint16_t> parseTime(std::string_view text);
std::string formatTime(std::uint16_t packed);

// A decimal number 0..9999; anything else is 0 (unknown).
std::uint16_t parseElo(std::string_view text);
std::string formatElo(std::uint16_t elo);

// The name of tag number 0..13 ("" for 13); nullopt above.
std::optional<std::string_view> tagName(int tag);

}  // namespace zw
