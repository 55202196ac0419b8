#pragma once
// The key list a games filter hands to FindFirstGame/FindNextGame: chunks in the
// binary game record's form, ended by an id-0 chunk, within TAVX_KEYLIST_SIZE bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx {

enum PlayerColour : std::uint8_t { kWhite = 0, kBlack = 1, kEitherColour = 2 };

// Byte limits of the filter texts. Together with two date chunks and the end chunk
// they always fit the key list, so no filter is ever refused for its size.
inline constexpr std::size_t kMaxPlayerText = 200;
inline constexpr std::size_t kMaxOpeningText = 60;
inline constexpr std::size_t kMaxEventText = 60;

struct GamesFilter {
    std::string player1;
    PlayerColour colour1 = kEitherColour;
    std::string player2;
    std::string opening;
    std::string event;
    std::string date;
    bool empty() const {
        return player1.empty() && player2.empty() && opening.empty() && event.empty() &&
               date.empty();
    }
};

struct FilterDate {
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0, time = 0;
    bool operator==(const FilterDate&) const = default;
};

using KeyList = std::array<std::uint8_t, TAVX_KEYLIST_SIZE>;

// The date text as one date, a range of two, or nothing when it is not a valid date.
TAVX_API std::vector<FilterDate> parseFilterDate(std::string_view text);

// Texts longer than their limit are cut at a UTF-8 character boundary.
TAVX_API KeyList buildKeyList(const GamesFilter& filter);

// The text cut to at most maxBytes without splitting a UTF-8 character.
TAVX_API std::string_view limitText(std::string_view text, std::size_t maxBytes);

// A text folded the way the library folds its search keys, so that callers
// matching texts themselves agree with its searches.
TAVX_API std::string foldKey(std::string_view text);

}  // namespace zw::tavx
