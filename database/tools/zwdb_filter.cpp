/*
 * Parses the find and export options into a Filter and tests records against its record half.
 * parseFilter puts the name prefixes, event, opening, date and colour into the GamesFilter key
 * list, and the result, rating and ECO bounds into the RecordFilter. With --substring it moves the
 * four texts, folded, out of the key list into the RecordFilter, so that the indexed search no
 * longer restricts by them. RecordFilter::matches then checks the result, both ratings, the ECO
 * code by prefix comparison and, with substring, each text inside its field.
 */
#include "zwdb_filter.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

namespace zwdb {

using namespace zw::tavx;

namespace {

bool contains(const std::string& field, const std::string& folded) {
    // An empty needle matches every field. The field is folded here; the needle must already be
    // folded, which parseFilter does.
    return folded.empty() || foldKey(field).find(folded) != std::string::npos;
}

// The player text against White or Black as the colour says (either: both are tried).
bool playerMatches(const RecordFields& f, const std::string& text, PlayerColour colour) {
    if (text.empty()) return true;
    if (colour == kWhite) return contains(f.white, text);
    if (colour == kBlack) return contains(f.black, text);
    return contains(f.white, text) || contains(f.black, text);
}

bool eloInRange(std::uint16_t elo, const RecordFilter& r) {
    // An unrated player has no rating to lie in any range.
    if (elo == 0) return false;
    // An unset bound leaves that side open; "--elo 2400" stores 2400 to 65535, so only ratings of
    // 2400 or more pass.
    return (!r.eloLow || elo >= *r.eloLow) && (!r.eloHigh || elo <= *r.eloHigh);
}

bool isEcoCode(std::string_view code) {
    // One letter A to E in either case, followed by up to two digits: "B", "b9" and "B90" pass,
    // while "F1", "B9x" and "B900" fail.
    if (code.empty() || code.size() > 3) return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
    if (letter < 'A' || letter > 'E') return false;
    for (std::size_t i = 1; i < code.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(code[i]))) return false;
    return true;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The game's code: its ECO tag, or an opening text that begins with a code (games
// stored before the code had a tag of its own).
std::string ecoOf(const RecordFields& f) {
    // The ECO tag is preferred and the opening text is the fallback; only its first three
    // characters are used, so "b90 Sicilian" gives "B90". Shorter or non-code text gives an empty
    // code, which fails every --eco filter.
    const std::string& text = f.eco.empty() ? f.opening : f.eco;
    if (text.size() < 3 || !isEcoCode(std::string_view(text).substr(0, 3))) return {};
    return upper(std::string_view(text).substr(0, 3));
}

std::optional<std::uint16_t> parseElo(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits with a value from 1 to 65535: "", "0", "24a" and "70000" are
    // all refused.
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<std::pair<std::uint16_t, std::uint16_t>> parseEloRange(std::string_view text) {
    // "2400" gives {2400, 65535} and "2400-2600" gives {2400, 2600}. "-2600" fails on its empty
    // low part, and "2600-2400" fails because high is below low.
    const auto dash = text.find('-');
    const auto low = parseElo(text.substr(0, dash));
    if (!low) return std::nullopt;
    if (dash == std::string_view::npos) return std::pair{*low, std::uint16_t{0xFFFF}};
    const auto high = parseElo(text.substr(dash + 1));
    if (!high || *high < *low) return std::nullopt;
    return std::pair{*low, *high};
}

std::optional<std::pair<std::string, std::string>> parseEcoRange(std::string_view text) {
    const auto dash = text.find('-');
    const std::string_view low = text.substr(0, dash);
    // A single code serves as both bounds, so "B9" selects B90 to B99.
    const std::string_view high = dash == std::string_view::npos ? low : text.substr(dash + 1);
    if (!isEcoCode(low) || !isEcoCode(high)) return std::nullopt;
    std::pair range{upper(low), upper(high)};
    // The low bound is cut to the high bound's length before comparing. "B90-B9" is accepted ("B9"
    // against "B9"), while "C-B99" is refused because "C" sorts after "B99".
    if (range.first.substr(0, range.second.size()) > range.second) return std::nullopt;
    return range;
}

bool RecordFilter::matches(const RecordFields& f) const {
    if (result && f.result != *result) return false;
    // Both players must be rated and lie in the range; one unrated player drops the game.
    if ((eloLow || eloHigh) && !(eloInRange(f.whiteElo, *this) && eloInRange(f.blackElo, *this)))
        return false;
    if (!ecoLow.empty()) {
        const std::string code = ecoOf(f);
        // The game's three-character code is cut to each bound's length. With "B20-B99", "B15"
        // fails because "B15" sorts before "B20". With "B9", "B92" passes as "B9", while "B85"
        // fails as "B8".
        if (code.empty() || code.substr(0, ecoLow.size()) < ecoLow ||
            code.substr(0, ecoHigh.size()) > ecoHigh)
            return false;
    }
    // Without --substring the texts were already applied by the indexed search, so only the
    // record-only tests above remain.
    if (!substring) return true;
    // Player 2 had the other colour than player 1, or either when player 1 had either.
    const PlayerColour colour2 = colour1 == kWhite   ? kBlack
                                 : colour1 == kBlack ? kWhite
                                                     : kEitherColour;
    return playerMatches(f, player1, colour1) && playerMatches(f, player2, colour2) &&
           contains(f.event, event) && contains(f.opening, opening);
}

// Every option except --substring takes the next argument as its value, and a repeated option
// overwrites the earlier one. Order does not matter for --substring and --colour, because both are
// applied after the loop.
bool parseFilter(int argc, char** argv, Filter& filter) {
    GamesFilter& keys = filter.keys;
    RecordFilter& record = filter.record;
    for (int i = 0; i < argc; ++i) {
        const std::string_view opt = argv[i];
        if (opt == "--substring") {
            record.substring = true;
            continue;
        }
        // A value-taking option as the last argument leaves nothing to read.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zwdb: %s: a value is missing\n", argv[i]);
            return false;
        }
        const char* value = argv[++i];
        // The key list has room for so much of each text; a longer one, cut, would
        // find games it does not name.
        auto fits = [&](std::size_t limit) {
            if (std::string_view(value).size() <= limit) return true;
            std::fprintf(stderr, "zwdb: %s: at most %zu bytes\n", argv[i - 1], limit);
            return false;
        };
        auto refuse = [&](const char* what) {
            std::fprintf(stderr, "zwdb: %s \"%s\": %s\n", argv[i - 1], value, what);
            return false;
        };
        if (opt == "--player1") {
            if (!fits(kMaxPlayerText)) return false;
            keys.player1 = value;
        } else if (opt == "--player2") {
            if (!fits(kMaxPlayerText)) return false;
            keys.player2 = value;
        } else if (opt == "--opening") {
            if (!fits(kMaxOpeningText)) return false;
            keys.opening = value;
        } else if (opt == "--event") {
            if (!fits(kMaxEventText)) return false;
            keys.event = value;
        } else if (opt == "--date") {
            // An unreadable date would filter nothing and match every game.
            if (parseFilterDate(value).empty())
                return refuse(
                    "give a year (1990) or a day (12/4/1990), or two of them joined by \"-\"");
            keys.date = value;
        } else if (opt == "--colour" || opt == "--color") {
            const std::string_view v = value;
            if (v == "white")
                keys.colour1 = kWhite;
            else if (v == "black")
                keys.colour1 = kBlack;
            else if (v == "any")
                keys.colour1 = kEitherColour;
            else
                return refuse("white, black or any");
        } else if (opt == "--result") {
            const std::string_view v = value;
            // The index of the matching string becomes record.result and is compared with
            // RecordFields::result: "*" 0, "1-0" 1, "0-1" 2, "1/2-1/2" 3.
            static constexpr std::string_view kResults[] = {"*", "1-0", "0-1", "1/2-1/2"};
            int found = -1;
            for (int r = 0; r < 4; ++r)
                if (v == kResults[r]) found = r;
            if (found < 0) return refuse("1-0, 0-1, 1/2-1/2 or *");
            record.result = found;
        } else if (opt == "--elo") {
            const auto range = parseEloRange(value);
            if (!range) return refuse("give a rating (2400) or a range (2400-2600)");
            record.eloLow = range->first;
            record.eloHigh = range->second;
        } else if (opt == "--eco") {
            const auto range = parseEcoRange(value);
            if (!range) return refuse("give a code (B90, B9 or B) or a range (B20-B99)");
            record.ecoLow = range->first;
            record.ecoHigh = range->second;
        } else {
            std::fprintf(stderr, "zwdb: unknown option %s\n", argv[i - 1]);
            return false;
        }
    }
    // Copied on every call, but matches uses it only for the substring tests.
    record.colour1 = keys.colour1;
    if (record.substring) {
        // The texts are tested on the records; the key list keeps the date only.
        record.player1 = foldKey(std::exchange(keys.player1, {}));
        record.player2 = foldKey(std::exchange(keys.player2, {}));
        record.event = foldKey(std::exchange(keys.event, {}));
        record.opening = foldKey(std::exchange(keys.opening, {}));
    }
    return true;
}

}  // namespace zwdb
