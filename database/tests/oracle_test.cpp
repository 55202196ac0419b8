// Player searches against pgn-extract's tag matching on real collections.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "test_util.h"
#include "zw/testdata/shared_data.h"

namespace zw::tavx::test {
namespace {

using testsupport::TagSection;

// Joins the fields with '|', writing the date as year.month.day without padding (1985, 10, 5 gives
// "1985.10.5"). Keys made from pgn-extract's tags and from stored records then compare as plain
// strings.
std::string gameKey(const std::string& white, const std::string& black, const std::string& event,
                    const std::string& site, const std::string& round, int y, int m, int d) {
    return white + "|" + black + "|" + event + "|" + site + "|" + round + "|" + std::to_string(y) +
           "." + std::to_string(m) + "." + std::to_string(d);
}

// Goes through specFromTags, the same conversion used to build records, so both sides parse names
// and dates alike.
std::string keyOf(const TagSection& t) {
    const auto s = testsupport::specFromTags(t);
    return gameKey(s.white, s.black, s.event, s.site, s.round, s.year, s.month, s.day);
}

// Every spelling of the prefix in upper and lower case (letters only).
std::vector<std::string> caseVariants(const std::string& prefix) {
    // Starts from one empty string, so an empty prefix yields {""}. Each letter doubles the list
    // and anything else extends it once; "Kas" gives 8 spellings.
    std::vector<std::string> out{""};
    for (char c : prefix) {
        std::vector<std::string> next;
        for (const auto& v : out) {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            next.push_back(v + lower);
            if (upper != lower) next.push_back(v + upper);
        }
        out = std::move(next);
    }
    return out;
}

// The most frequent three-letter start of a name, for a prefix that selects many games.
std::string commonPrefix(const std::vector<TagSection>& games, const char* tag) {
    // Only names whose first three characters are letters are counted. On a tie, max_element keeps
    // the first key in the map's alphabetical order.
    std::map<std::string, int> count;
    for (const auto& g : games) {
        const std::string v = g.get(tag);
        if (v.size() >= 3 && std::all_of(v.begin(), v.begin() + 3, [](char c) {
                return std::isalpha(static_cast<unsigned char>(c));
            }))
            ++count[v.substr(0, 3)];
    }
    return std::max_element(count.begin(), count.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

using OracleTest = LibraryTest;

// Looks for pgn-extract at two paths; if both exist the second one wins, and the test is skipped
// if neither does.
TEST_F(OracleTest, PlayerPrefixSearchesMatchPgnExtract) {
    const char* extract = nullptr;
    for (const char* candidate : {"/usr/games/pgn-extract", "/usr/bin/pgn-extract"})
        if (std::filesystem::exists(candidate)) extract = candidate;
    if (!extract) GTEST_SKIP() << "pgn-extract is not installed";
    using zw::testdata::sharedData;
    const std::vector<std::string> sources = {
        sharedData("pgn/human/misc/pychess-world_matches.pgn"),
        sharedData("pgn/human/prob-chess-tournaments/118201.pgn"),
        sharedData("pgn/human/prob-chess-tournaments/110234.pgn")};
    ZW_NEED_SHARED_DATA(sources[0], sources[1], sources[2]);

    // pgn-extract drops games it cannot replay; both sides work on the games it keeps.
    const std::string all = dir.file("all.pgn");
    // -s keeps pgn-extract quiet and -o names the output file. The sources are quoted in case
    // their paths contain spaces.
    std::string command = std::string(extract) + " -s -o" + all;
    for (const auto& s : sources) command += " '" + s + "'";
    command += " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto games = testsupport::readTagSectionsFromFile(all);
    // More than 100 kept games, so the most common prefix picks out a set worth comparing.
    ASSERT_GT(games.size(), 100u);

    const TAVXHANDLE h = createDb("oracle.tdb");
    for (const auto& g : games) add(h, testsupport::makeTagOnlyRecord(g));

    struct Case {
        const char* tag;  // pgn-extract's criterion
        PlayerColour colour;
        std::string prefix;
    };
    // The Player criterion matches either side, so it uses White's most common prefix and is
    // compared with a search for either colour.
    const Case cases[] = {
        {"White", kWhite, commonPrefix(games, "White")},
        {"Black", kBlack, commonPrefix(games, "Black")},
        {"Player", kEitherColour, commonPrefix(games, "White")},
    };
    for (const auto& c : cases) {
        const std::string criteria = dir.file("criteria.txt");
        {
            std::ofstream out(criteria);
            // One criterion line per case spelling of the prefix, so pgn-extract selects what the
            // database's case-folding search selects; "Kar" writes 8 lines.
            for (const auto& v : caseVariants(c.prefix)) out << c.tag << " \"" << v << "\"\n";
        }
        const std::string selected = dir.file("selected.pgn");
        // -t names the tag-criteria file. Only the games already kept in all.pgn are searched.
        const std::string run = std::string(extract) + " -s -t" + criteria + " -o" + selected +
                                " " + all + " 2>/dev/null";
        ASSERT_EQ(std::system(run.c_str()), 0) << run;
        std::vector<std::string> expected;
        for (const auto& g : testsupport::readTagSectionsFromFile(selected))
            expected.push_back(keyOf(g));

        GamesFilter f;
        f.player1 = c.prefix;
        f.colour1 = c.colour;
        std::vector<std::string> actual;
        // Each found game is made current and read back into its fields, so its key is built in
        // the same format as the pgn-extract side.
        for (TAVXDBPTR p : findAll(h, buildKeyList(f).data())) {
            EXPECT_EQ(SetCurrentDBPTR(h, p), TAVX_OK);
            RecordFields r;
            EXPECT_TRUE(readRecordFields(readCurrent(h), r));
            actual.push_back(
                gameKey(r.white, r.black, r.event, r.site, r.round, r.year, r.month, r.day));
        }
        // Search order and pgn-extract's output order may differ, so both lists are sorted.
        // Duplicates are kept, so the counts must match as well.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        // An empty expected list would let an empty search pass the equality check.
        EXPECT_FALSE(expected.empty()) << c.tag << " " << c.prefix;
        EXPECT_EQ(actual, expected) << c.tag << " " << c.prefix;
    }
    // Closed before the fixture's TearDown shuts the library down.
    CloseDataBase(h);
}

}  // namespace
}  // namespace zw::tavx::test
