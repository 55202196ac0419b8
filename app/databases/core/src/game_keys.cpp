/*
 * Builds search keys from a PGN game's tag section and tests them against a games filter.
 * pgnGameKeys collects the White, Black, Event, Opening and Date tags, folds the four text tags
 * with tavx::foldKey, and keeps only date parts that fit their field. TextFilter does the folding,
 * length cuts and date parsing of a tavx::GamesFilter once, in its constructor. Its matches method
 * then only compares prefixes and numbers, so it can be run cheaply over every game's stored keys.
 */
#include "zw/databases/game_keys.h"

#include <tuple>

#include "zw/pgn/pgn_reader.h"

namespace zw::db {
namespace {

// An empty prefix matches every text. substr clamps at the text's end, so a text shorter than the
// prefix just compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Dates as the game object keeps them: a part that does not fit its field reads 0.
template <class T>
T fitted(unsigned v) {
    // ~T{0} cast back to T is T's largest value: 65535 for uint16_t, 255 for uint8_t. So a month
    // of 300 reads 0 instead of wrapping to 44.
    return v <= static_cast<unsigned>(static_cast<T>(~T{0})) ? static_cast<T>(v) : T{0};
}

}  // namespace

GameKeys pgnGameKeys(std::string_view gameText) {
    // scratch is passed to readTagSection for its own use. The four strings keep each tag's raw
    // value, so a repeated tag overwrites the earlier one, and each value is folded once after the
    // section is read.
    std::string white, black, event, opening, scratch;
    GameKeys keys;
    pgn::readTagSection(gameText, scratch, [&](std::string_view name, std::string_view value) {
        if (name == "White") {
            white.assign(value);
        } else if (name == "Black") {
            black.assign(value);
        } else if (name == "Event") {
            event.assign(value);
        } else if (name == "Opening") {
            opening.assign(value);
        } else if (name == "Date") {
            const pgn::TagDate d = pgn::parseTagDate(value);
            keys.year = fitted<std::uint16_t>(d.year);
            keys.month = fitted<std::uint8_t>(d.month);
            keys.day = fitted<std::uint8_t>(d.day);
        }
    });
    // A tag that never appeared folds an empty string. A missing Date leaves year, month and day
    // as GameKeys default-constructs them.
    keys.white = tavx::foldKey(white);
    keys.black = tavx::foldKey(black);
    keys.event = tavx::foldKey(event);
    keys.opening = tavx::foldKey(opening);
    return keys;
}

TextFilter::TextFilter(const tavx::GamesFilter& f) {
    // The emptiness of the whole filter is taken before the texts are cut.
    empty_ = f.empty();
    // The same cuts the key list makes, so both kinds find the same games.
    const auto p1 = tavx::limitText(f.player1, tavx::kMaxPlayerText);
    const auto p2 = tavx::limitText(f.player2, tavx::kMaxPlayerText);
    // An empty player name adds no test. Player 1 keeps its own colour choice.
    if (!p1.empty()) players_.push_back({f.colour1, tavx::foldKey(p1)});
    if (!p2.empty()) {
        // Player 2 is sought on the side opposite player 1: with player 1 as White, player 2 is
        // tested only against Black. With no colour set, either side will do.
        const tavx::PlayerColour c = f.colour1 == tavx::kWhite   ? tavx::kBlack
                                     : f.colour1 == tavx::kBlack ? tavx::kWhite
                                                                 : tavx::kEitherColour;
        players_.push_back({c, tavx::foldKey(p2)});
    }
    // An empty opening or event folds to an empty prefix, which matches every game.
    opening_ = tavx::foldKey(tavx::limitText(f.opening, tavx::kMaxOpeningText));
    event_ = tavx::foldKey(tavx::limitText(f.event, tavx::kMaxEventText));
    dates_ = tavx::parseFilterDate(f.date);
}

bool TextFilter::matches(const GameKeys& k) const {
    for (const auto& p : players_) {
        const bool white = startsWith(k.white, p.prefix);
        const bool black = startsWith(k.black, p.prefix);
        // Each player entry must be found on its side. With either colour, a prefix hit on White
        // or Black is enough.
        if (p.colour == tavx::kWhite   ? !white
            : p.colour == tavx::kBlack ? !black
                                       : !(white || black))
            return false;
    }
    if (!startsWith(k.opening, opening_) || !startsWith(k.event, event_)) return false;
    if (dates_.size() == 1) {
        const auto& d = dates_[0];
        // A single date treats zero parts as wildcards: a filter of year 2001 with month and day 0
        // matches every game of 2001.
        if ((d.year && d.year != k.year) || (d.month && d.month != k.month) ||
            (d.day && d.day != k.day))
            return false;
    } else if (dates_.size() == 2) {
        const auto& a = dates_[0];
        const auto& b = dates_[1];
        const auto game = std::make_tuple(k.year, k.month, k.day);
        const auto low = std::make_tuple(a.year, a.month, a.day);
        // For a range, the upper date's missing month and day become 12 and 31, so 1990..1995 runs
        // through 1995-12-31. The lower date's zero parts already sort below any real month or
        // day.
        const auto high = std::make_tuple(b.year, static_cast<std::uint8_t>(b.month ? b.month : 12),
                                          static_cast<std::uint8_t>(b.day ? b.day : 31));
        // Tuples compare lexicographically: year first, then month, then day.
        if (game < low || high < game) return false;
    }
    return true;
}

}  // namespace zw::db
