#pragma once
// The filter of zwdb find and export: what the library's key list can say (name
// prefixes, dates) goes to its indexed search; what it cannot (names anywhere in
// the text, result, ratings, ECO codes) is tested on each record found.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zw/tavxbase/key_list.h"
#include "zw/tavxbase/record_fields.h"

namespace zwdb {

struct RecordFilter {
    bool substring = false;                        // the texts below match anywhere in their field
    std::string player1, player2, event, opening;  // folded; used with `substring`
    zw::tavx::PlayerColour colour1 = zw::tavx::kEitherColour;
    std::optional<int> result;  // as RecordFields::result
    std::optional<std::uint16_t> eloLow, eloHigh;
    std::string ecoLow, ecoHigh;  // upper case; a code matches from its start
    bool active() const { return substring || result || eloLow || eloHigh || !ecoLow.empty(); }
    bool matches(const zw::tavx::RecordFields& f) const;
};

struct Filter {
    zw::tavx::GamesFilter keys;
    RecordFilter record;
};

// Reads "--player1 TEXT" and the like; false (the reason on standard error) on an
// unknown option, a missing value or a value that is no valid filter.
bool parseFilter(int argc, char** argv, Filter& filter);

// "2400" (at least) or "2400-2600"; none for anything else.
std::optional<std::pair<std::uint16_t, std::uint16_t>> parseEloRange(std::string_view text);
// "B90", "B9" or "B" alone, or two of them joined by "-"; the codes upper-cased.
std::optional<std::pair<std::string, std::string>> parseEcoRange(std::string_view text);

}  // namespace zwdb
