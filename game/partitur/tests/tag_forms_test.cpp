// Tags, date, time and ratings through the game object.
#include "zw/partitur/tag_forms.h"

#include <gtest/gtest.h>

#include "token_board.h"
#include "zw/partitur/partitur.h"

namespace zw::test {
namespace {

TEST(TagForms, DatePutAndGet) {
    struct Case {
        const char* in;
        Status status;
        const char* out;
    };
    const Case cases[] = {
        {"19/12/2010", S_OK, "2010.12.19"}, {"2010.12.19", S_OK, "2010.12.19"},
        {"5/3/85", S_OK, "1985.03.05"},     {"   1999.1.2", S_OK, "1999.01.02"},
        {"0.0.0", S_OK, "????.??.??"},      {"2010.0.0", S_OK, "2010.??.??"},
        {"69.1.1", S_OK, "69.01.01"},       {"1/1/70", S_OK, "1970.01.01"},
        {"32/1/2000", E_FAIL, nullptr},     {"1/32/2000", E_FAIL, nullptr},
        {"1/1/2101", E_FAIL, nullptr},      {"2010.12", E_FAIL, nullptr},
        {"19-12-2010", E_FAIL, nullptr},    {"", E_FAIL, nullptr},
        {"????.??.??", E_FAIL, nullptr},    {"2010/12.19", E_FAIL, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        CPartitur g(std::make_unique<TokenBoard>());
        // A known date is set first, so that a refused input can be seen to keep it.
        g.put_Date("2000.6.7");
        EXPECT_EQ(g.put_Date(c.in), c.status);
        std::string out;
        EXPECT_EQ(g.get_Date(&out), S_OK);
        EXPECT_EQ(out, c.out ? c.out : "2000.06.07");  // a refused date keeps the old one
    }
}

TEST(TagForms, TimeRatingsResultAndNames) {
    CPartitur g(std::make_unique<TokenBoard>());
    std::string s;
    g.get_Time(&s);
    EXPECT_EQ(s, "0:00:00");
    // Odd seconds come back rounded down to even: 09 reads 08, 59 reads 58, and 58 stays 58.
    const std::pair<const char*, const char*> times[] = {
        {"13:05:09", "13:05:08"}, {" 7:3:58", "7:03:58"}, {"23:59:59", "23:59:58"}};
    for (auto [in, out] : times) {
        EXPECT_EQ(g.put_Time(in), S_OK) << in;
        g.get_Time(&s);
        EXPECT_EQ(s, out);
    }
    // Each refusal leaves the last accepted time, 23:59:58, in place: missing seconds, a
    // non-number, hour 24, minute 60.
    for (const char* bad : {"12:30", "x", "24:00:00", "12:60:00", "40:99:99"}) {
        EXPECT_EQ(g.put_Time(bad), E_FAIL) << bad;
        g.get_Time(&s);
        EXPECT_EQ(s, "23:59:58") << bad;
    }

    // Ratings take digits only, from 1 to 9999. Zero, 10000, a letter, a sign or a leading blank
    // read back empty rather than keeping the earlier rating.
    const std::pair<const char*, const char*> elos[] = {
        {"2450", "2450"}, {"9999", "9999"}, {"0", ""},  {"", ""},
        {"10000", ""},    {"24x0", ""},     {"-5", ""}, {" 2400", ""}};
    for (auto [in, out] : elos) {
        g.put_WhiteELO(in);
        g.get_WhiteELO(&s);
        EXPECT_EQ(s, out) << in;
        g.put_BlackELO(in);
        g.get_BlackELO(&s);
        EXPECT_EQ(s, out) << in;
    }

    // Results 1 to 3 are kept; 4 and -1 both read back as 0.
    const std::pair<std::int16_t, std::int16_t> results[] = {
        {1, 1}, {3, 3}, {4, 0}, {-1, 0}, {2, 2}};
    for (auto [in, out] : results) {
        std::int16_t r = -9;
        g.put_Result(in);
        g.get_Result(&r);
        EXPECT_EQ(r, out);
    }

    const char* names[] = {"CopyRight", "Event",    "Site",    "Date",     "Round",
                           "White",     "Black",    "Result",  "MoveText", "Time",
                           "WhiteELO",  "BlackELO", "Opening", ""};
    // Indices 0 to 13 name the fields, and index 13 has an empty name. 14 and -1 are refused for
    // reading, and 14 for writing.
    for (std::int16_t t = 0; t <= 13; ++t) {
        EXPECT_EQ(g.get_Value(t, &s), S_OK);
        EXPECT_EQ(s, names[t]);
        EXPECT_EQ(g.put_Value(t, "x"), S_OK);
    }
    EXPECT_EQ(g.get_Value(14, &s), E_FAIL);
    EXPECT_EQ(g.put_Value(14, "x"), E_FAIL);
    EXPECT_EQ(g.get_Value(-1, &s), E_FAIL);
}

TEST(TagForms, ClearKeepsFormatAndEmptiesTheRest) {
    CPartitur g(std::make_unique<TokenBoard>());
    // Every field and both the -2 and -1 clock slots are set first, so each reset checked below
    // starts from a non-default value.
    g.put_Event("E"), g.put_Site("S"), g.put_Round("R"), g.put_White("W"), g.put_Black("B");
    g.put_Opening("O"), g.put_Comment("C"), g.put_Date("2010.1.2"), g.put_Time("1:2:4");
    g.put_WhiteELO("2000"), g.put_Result(1), g.put_GameFormat(1);
    g.put_ClockTimes(-2, 5000), g.put_ClockTimes(-1, 6000);
    g.InsertMove("a");
    EXPECT_TRUE(g.modified());
    EXPECT_EQ(g.Clear(), S_OK);
    std::string s;
    for (auto get : {&CPartitur::get_Event, &CPartitur::get_Site, &CPartitur::get_Round,
                     &CPartitur::get_White, &CPartitur::get_Black, &CPartitur::get_Opening,
                     &CPartitur::get_Comment, &CPartitur::get_WhiteELO}) {
        (g.*get)(&s);
        EXPECT_EQ(s, "");
    }
    g.get_Date(&s);
    EXPECT_EQ(s, "????.??.??");
    g.get_Time(&s);
    EXPECT_EQ(s, "0:00:00");
    std::int16_t v = 0;
    // Clear keeps the game format at 1, and put_GameFormat rejects 3 as an invalid argument.
    g.get_GameFormat(&v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(g.put_GameFormat(3), E_INVALIDARG);
    std::int32_t n = -1, clock = 0, cur = 0;
    g.Count(&n);
    g.get_ClockTimes(-2, &clock);
    g.get_CurrentMoveIndex(&cur);
    // The move list is emptied, the cursor returns to -1 and the -2 clock slot reads as unknown.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(clock, kClockUnknown);
    EXPECT_EQ(cur, -1);
}

TEST(TagForms, AnnotationsNagsScoresClocks) {
    CPartitur g(std::make_unique<TokenBoard>());
    g.InsertMove("a");
    g.InsertMove("b");
    struct Case {
        const char* in;
        const char* comment;
        std::int32_t nags;
    };
    // A leading $n becomes the NAG and is cut from the comment together with the blanks after it.
    // A $ without digits, or a value of 300, leaves the text whole and the NAG at 0.
    const Case cases[] = {{"plain", "plain", 0},
                          {"$14  then text", "then text", 14},
                          {"$3", "", 3},
                          {"$ 3 no number", "$ 3 no number", 0},
                          {"$300 too big", "$300 too big", 0}};
    for (const auto& c : cases) {
        // The NAG is reset before each case, so a text without a prefix is checked against 0
        // rather than the previous case's NAG.
        g.put_Nag(1, 0);
        EXPECT_EQ(g.put_Annotations(1, c.in), S_OK);
        std::string s;
        std::int32_t nags = -1;
        g.get_Annotations(1, &s);
        g.get_Nag(1, &nags);
        EXPECT_EQ(s, c.comment) << c.in;
        EXPECT_EQ(nags, c.nags) << c.in;
    }
    std::string s = "x";
    // Index -1 is the game comment; it reads back through -7 and through get_Comment as well, with
    // its $5 not split off.
    EXPECT_EQ(g.put_Annotations(-1, "$5 game"), S_OK);
    g.get_Annotations(-7, &s);
    EXPECT_EQ(s, "$5 game");
    g.get_Comment(&s);
    EXPECT_EQ(s, "$5 game");
    // Index 2 is past the two moves: the getter empties the string and answers S_FALSE, and so
    // does the setter.
    EXPECT_EQ(g.get_Annotations(2, &s), S_FALSE);
    EXPECT_EQ(s, "");
    EXPECT_EQ(g.put_Annotations(2, "x"), S_FALSE);

    std::int32_t v = 0;
    // put_Nag keeps the whole 32-bit value. Out of range, get_Nag zeroes the output with S_FALSE,
    // while put_Nag answers E_INVALIDARG.
    EXPECT_EQ(g.put_Nag(0, 0x0E01), S_OK);
    EXPECT_EQ(g.get_Nag(0, &v), S_OK);
    EXPECT_EQ(v, 0x0E01);
    EXPECT_EQ(g.get_Nag(2, &v), S_FALSE);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(g.put_Nag(2, 1), E_INVALIDARG);

    std::int16_t sc = 0;
    // A score out of range reads as -32767 with S_FALSE, and setting one at 2 or -1 is refused.
    EXPECT_EQ(g.put_Scores(1, -250), S_OK);
    EXPECT_EQ(g.get_Scores(1, &sc), S_OK);
    EXPECT_EQ(sc, -250);
    EXPECT_EQ(g.get_Scores(2, &sc), S_FALSE);
    EXPECT_EQ(sc, -32767);
    EXPECT_EQ(g.put_Scores(2, 1), E_FAIL);
    EXPECT_EQ(g.put_Scores(-1, 1), E_FAIL);

    // Move clocks start as kClockUnknown and keep the value given. -1 is also a valid slot, -3 is
    // refused both ways, and index 2 reads as unknown with S_FALSE.
    EXPECT_EQ(g.get_ClockTimes(0, &v), S_OK);
    EXPECT_EQ(v, kClockUnknown);
    EXPECT_EQ(g.put_ClockTimes(0, 61000), S_OK);
    EXPECT_EQ(g.get_ClockTimes(0, &v), S_OK);
    EXPECT_EQ(v, 61000);
    EXPECT_EQ(g.put_ClockTimes(-1, 7), S_OK);
    EXPECT_EQ(g.get_ClockTimes(-1, &v), S_OK);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(g.get_ClockTimes(2, &v), S_FALSE);
    EXPECT_EQ(v, kClockUnknown);
    EXPECT_EQ(g.put_ClockTimes(2, 1), E_FAIL);
    EXPECT_EQ(g.get_ClockTimes(-3, &v), E_FAIL);
    EXPECT_EQ(g.put_ClockTimes(-3, 1), E_FAIL);
}

}  // namespace
}  // namespace zw::test
