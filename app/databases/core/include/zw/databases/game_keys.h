#pragma once
// The fields a games filter looks at, and the filter's own matching for the text
// collections, agreeing with the library's key-list searches.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zw/tavxbase/key_list.h"

namespace zw::db {

struct GameKeys {
    std::string white, black, event, opening;  // folded
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0;
};

// The keys of a PGN game's tag section, read as the game object reads its tags
// (the last of a repeated tag counts).
GameKeys pgnGameKeys(std::string_view gameText);

class TextFilter {
  public:
    TextFilter() = default;
    explicit TextFilter(const tavx::GamesFilter& filter);
    bool empty() const { return empty_; }
    bool matches(const GameKeys& keys) const;

  private:
    struct Player {
        tavx::PlayerColour colour;
        std::string prefix;
    };
    std::vector<Player> players_;
    std::string opening_, event_;
    std::vector<tavx::FilterDate> dates_;
    bool empty_ = true;
};

}  // namespace zw::db
