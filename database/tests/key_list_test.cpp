/*
 * Tests that date texts parse into day, month, year and packed time values, and that a games
 * filter is encoded as a key list of chunks with the right ids, colours and text lengths. chunksOf
 * walks a built list back into (id, payload) pairs so each test can compare whole lists with
 * expected values.
 */
#include "test_util.h"

namespace zw::tavx::test {
namespace {

TEST(FilterDate, ReadsYearsDatesRangesAndTimes) {
    struct Case {
        const char* text;
        std::vector<FilterDate> expected;
    };
    // Times pack the hour shifted by 11, the minute shifted by 5 and the seconds halved in the low
    // bits, so 12:30:20 gives 12<<11 | 30<<5 | 10; an hour of 25 rejects the whole text.
    const Case cases[] = {
        {"1990", {{0, 0, 1990, 0}}},
        {"   1990  ", {{0, 0, 1990, 0}}},
        {"12/5/1990", {{12, 5, 1990, 0}}},
        {"12/5", {}},  // a single slash is no date
        {"5/1990", {}},
        {"999", {}},  // a year alone needs four digits' worth
        {"10000", {}},
        {"abc", {}},
        {"", {}},
        {"1990??", {{0, 0, 1990, 0}}},
        {"1990-1992", {{0, 0, 1990, 0}, {0, 0, 1992, 0}}},
        {"1990 - 1992", {{0, 0, 1990, 0}, {0, 0, 1992, 0}}},
        {"1990-", {}},
        {"1/1/2000, 12:30:20 - 31/12/2000,23:59",
         {{1, 1, 2000, 12 << 11 | 30 << 5 | 10}, {31, 12, 2000, 23 << 11 | 59 << 5}}},
        {"12/5/1990,7", {{12, 5, 1990, 7 << 11}}},
        {"12/5/1990, 25:00", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFilterDate(c.text), c.expected) << c.text;
}

// The chunks of a key list as (id, payload) pairs, up to the end chunk.
std::vector<std::pair<int, std::string>> chunksOf(const KeyList& list) {
    std::vector<std::pair<int, std::string>> out;
    std::size_t pos = 0;
    for (;;) {
        // Each chunk starts with a little-endian 16-bit id and a 16-bit length that counts the
        // 4-byte header too, so the payload runs from pos+4 to pos+length.
        const int id = list[pos] | list[pos + 1] << 8;
        const int length = list[pos + 2] | list[pos + 3] << 8;
        // Id 0 marks the end chunk, which must carry length 0.
        if (id == 0) {
            EXPECT_EQ(length, 0);
            return out;
        }
        out.emplace_back(id, std::string(list.begin() + static_cast<long>(pos) + 4,
                                         list.begin() + static_cast<long>(pos) + length));
        pos += static_cast<std::size_t>(length);
    }
}

TEST(KeyListBuilder, WritesChunksInOrderWithThePlayerColours) {
    GamesFilter f;
    f.player1 = "Kasparov";
    f.colour1 = kWhite;
    f.player2 = "Karpov";
    f.opening = "B";
    f.event = "World";
    f.date = "1985-1986";
    using namespace std::string_literals;
    // Chunks follow a fixed order (players, opening, event, dates), and each text ends in a zero
    // byte; a date payload is day, month, little-endian year (0xC1 0x07 is 1985) and a two-byte
    // time.
    const std::vector<std::pair<int, std::string>> expected = {
        {1001, "\0Kasparov\0"s}, {1001, "\1Karpov\0"s},       {1004, "B\0"s},
        {1005, "World\0"s},      {1003, "\0\0\xC1\x07\0\0"s}, {1003, "\0\0\xC2\x07\0\0"s},
    };
    EXPECT_EQ(chunksOf(buildKeyList(f)), expected);

    struct ColourCase {
        PlayerColour first;
        char second;
    };
    // The second player's byte follows the first's colour: white gives 1, black gives 0, either
    // colour gives 2.
    for (const auto c :
         {ColourCase{kWhite, 1}, ColourCase{kBlack, 0}, ColourCase{kEitherColour, 2}}) {
        GamesFilter g;
        g.player1 = "a";
        g.colour1 = c.first;
        g.player2 = "b";
        const auto chunks = chunksOf(buildKeyList(g));
        ASSERT_EQ(chunks.size(), 2u);
        EXPECT_EQ(chunks[0].second[0], static_cast<char>(c.first));
        EXPECT_EQ(chunks[1].second[0], c.second);
    }
    // An empty filter, or a date with a single slash, yields only the end chunk.
    EXPECT_TRUE(chunksOf(buildKeyList(GamesFilter{})).empty());
    GamesFilter slash;
    slash.date = "3/1990";
    EXPECT_TRUE(chunksOf(buildKeyList(slash)).empty());
}

TEST(KeyListBuilder, LongTextsAreCutSoTheListAlwaysFits) {
    GamesFilter f;
    f.colour1 = kEitherColour;
    // Cutting never splits a UTF-8 sequence, so the two-byte é is dropped whole and the name keeps
    // kMaxPlayerText - 1 bytes.
    f.player1 = std::string(kMaxPlayerText - 1, 'a') + "\xC3\xA9";  // é straddles the limit
    f.player2 = std::string(5000, 'b');
    f.opening = std::string(5000, 'c');
    f.event = std::string(5000, 'd');
    f.date = "1/1/2000,1:2:3-2/2/2001,4:5:6";
    const auto chunks = chunksOf(buildKeyList(f));  // reads within the 568 bytes
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(chunks[0].second, std::string(1, '\2') + std::string(kMaxPlayerText - 1, 'a') + '\0');
    // Sizes count the leading colour byte for players and the zero terminator after a text cut to
    // its maximum.
    EXPECT_EQ(chunks[1].second.size(), kMaxPlayerText + 2);
    EXPECT_EQ(chunks[2].second.size(), kMaxOpeningText + 1);
    EXPECT_EQ(chunks[3].second.size(), kMaxEventText + 1);
    // A limit of three bytes fits only one two-byte é.
    EXPECT_EQ(limitText("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9");
}

}  // namespace
}  // namespace zw::tavx::test
