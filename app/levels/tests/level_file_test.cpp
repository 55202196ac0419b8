// The "Level" value and level files: what is read, what is refused, what is
// written back, and the shipped library.
#include "zw/levels/level_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "levels_fixture.h"
#include "zw/engine/level_ms.h"
#include "zw/levels/handicap.h"
#include "zw/levels/level_value.h"
#include "zw/levels/recorded_level.h"

namespace zw::levels {
namespace {

using testing::LevelsTest;
namespace fs = std::filesystem;

// Starts from a zeroed LEVEL, so every spare byte not set here stays zero. Times go through the
// setter helpers rather than raw fields, and the narrowing casts wrap silently, so callers pass
// only values that fit.
LEVEL make(int mode, int depth1, int time1Ms, int moves1 = 0, int time2Ms = 0, int moves2 = 0) {
    LEVEL l{};
    l.mode = static_cast<std::uint16_t>(mode);
    l.depth1 = static_cast<std::int16_t>(depth1);
    setLevelTime1Ms(l, time1Ms);
    setLevelTime2Ms(l, time2Ms);
    l.moves1 = static_cast<std::uint16_t>(moves1);
    l.moves2 = static_cast<std::uint16_t>(moves2);
    return l;
}

// Compares the whole struct byte for byte, spare bytes and padding included. This holds only
// because every LEVEL here starts zero-initialised, through LEVEL{} or make.
bool same(const LEVEL& a, const LEVEL& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(LevelValueTest, ReadsWhatFitsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        int mode = 0, depth1 = 0;
        std::int64_t time1Ms = 0, time2Ms = 0;
        int handicap = 0, randomness = 0, aggression = 0;
    };
    // Worked example: in "5,3,0,600,0,10,0,12200,17,255" the fourth number is time1 in seconds
    // (600 gives 600000 ms) and the sixth is time2 in seconds (10 gives 10000). They are followed
    // by the handicap word, randomness and aggression. An eleventh and a twelfth number add
    // milliseconds to time1 and time2, so "...,0,100" yields a 100 ms increment, and extra numbers
    // such as 77 and 88 do not fail the read.
    const Case cases[] = {
        {"2,0,0,5,0,0,0", true, 2, 0, 5000, 0, 0, 0, 0},
        {" 2, 0, 0, 5, 0, 0, 0 ", true, 2, 0, 5000, 0, 0, 0, 0},
        {"5,3,0,600,0,10,0,12200,17,255", true, 5, 3, 600000, 10000, 12200, 17, 255},
        {"5,0,0,10,0,0,0,0,0,0,0,100", true, 5, 0, 10000, 100, 0, 0, 0},
        {"2,0,0,0,0,0,0,0,0,0,250,0,77,88", true, 2, 0, 250, 0, 0, 0, 0},
        {"0,-32768,32767,65535,65535,65535,65535", true, 0, -32768, 65535000, 65535000, 0, 0, 0},
        {"2,0,0,5", false},                          // four numbers
        {"2,0,0,5,0,0", false},                      // six numbers
        {"", false},                                 // empty
        {"2,0,0,-1,0,0,0", false},                   // negative unsigned
        {"2,0,0,65536,0,0,0", false},                // time1 too large
        {"0,32768,0,0,0,0,0", false},                // depth1 too large
        {"70000,0,0,5,0,0,0", false},                // mode too large
        {"2,0,0,5,0,0,0,65536,0,0", false},          // handicap word
        {"2,0,0,5,0,0,0,0,256,0", false},            // randomness
        {"2,0,0,5,0,0,0,0,0,-1", false},             // aggression
        {"2,0,0,5,0,0,0,0,0,0,1000,0", false},       // milliseconds
        {"2,0,0,5x,0,0,0", false},                   // not a number
        {"2,0,0,,0,0,0,0", false},                   // empty field
        {"2,0,0,99999999999999999999,0,0,0", false}  // beyond any integer
    };
    for (const auto& c : cases) {
        // Mode 6 rather than a zero value, so a refused parse that wrote anything would differ
        // from the saved copy; the refusal branch checks that the target is left untouched.
        LEVEL l = make(6, 0, 0);
        const LEVEL before = l;
        std::string error;
        EXPECT_EQ(parseLevelValue(c.text, l, error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            EXPECT_TRUE(same(l, before)) << c.text;
            continue;
        }
        EXPECT_EQ(l.mode, c.mode) << c.text;
        EXPECT_EQ(l.depth1, c.depth1) << c.text;
        EXPECT_EQ(levelTime1Ms(l), c.time1Ms) << c.text;
        EXPECT_EQ(levelTime2Ms(l), c.time2Ms) << c.text;
        EXPECT_EQ(handicapWord(l), c.handicap) << c.text;
        // Randomness lives in spare[2] and aggression in spare[3], e.g. 17 and 255 in the full
        // ten-number case.
        EXPECT_EQ(l.spare[2], c.randomness) << c.text;
        EXPECT_EQ(l.spare[3], c.aggression) << c.text;
    }
}

TEST_F(LevelsTest, EveryModeSurvivesWriteAndRead) {
    struct Case {
        LEVEL level;
        const char* description;
    };
    // Handicap word plus randomness, so the round trip must carry spare bytes exactly.
    LEVEL handicapped = make(2, 6, 5000);
    setHandicapWord(handicapped, 0x3000 | 1600);
    handicapped.spare[2] = 20;
    // Times print as hh:mm:ss, with tenths only when a fraction remains (200 ms gives
    // "00:00:00.2"). Mode 3 with depth1 5 reads as mate in 3. A nonzero handicap word or a depth1
    // in increment mode adds "With handicaps.".
    const Case cases[] = {
        {make(0, 7, 0), "Fixed search depth: 7 ply"},
        {make(1, 0, 300000), "Time for whole game:  00:05:00"},
        {make(1, 0, 7200000, 40, 3600000, 20),
         "Tournament level.\nFirst time-check: 40 moves in  02:00:00\nThen: 20 moves in  01:00:00"},
        {make(2, 0, 5000), "Fixed time per move:  00:00:05"},
        {make(2, 0, 200), "Fixed time per move:  00:00:00.2"},
        {make(3, 5, 0), "Search for checkmate in 3"},
        {make(4, 0, 30000), "Average time per move:  00:00:30"},
        {make(5, 0, 10000, 0, 100),
         "Level with time increment\nStart-time:  00:00:10  increment:  00:00:00.1"},
        {make(6, 0, 0), "Infinite time"},
        {make(5, 4, 300000, 0, 3000),
         "Level with time increment\nStart-time:  00:05:00  increment:  00:00:03\nWith handicaps."},
        {handicapped, "Fixed time per move:  00:00:05\nWith handicaps."},
        {make(9, 0, 0), "Invalid level !"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path p = home_ / ("level" + std::to_string(n++) + ".ini");
        std::string error;
        ASSERT_TRUE(writeLevelFile(p, c.level, error)) << error;
        LEVEL back{};
        ASSERT_TRUE(readLevelFile(p, back, error)) << error;
        EXPECT_TRUE(same(back, c.level)) << describeLevel(c.level);
        EXPECT_EQ(describeLevel(back), c.description);
        const auto d = describeLevelFile(p);
        EXPECT_EQ(d.text, c.description);
        // Only modes 0 to 6 are Valid; mode 9 still round-trips byte for byte but describes as
        // invalid.
        EXPECT_EQ(d.state, c.level.mode <= 6 ? LevelState::Valid : LevelState::Invalid);
    }
}

// A Description key replaces the generated text, and ReadOnly=1 marks the file ReadOnly without
// stopping a write.
TEST_F(LevelsTest, FileDescriptionReadOnlyAndOtherLinesAreKept) {
    const fs::path p = home_ / "mine.ini";
    const std::string kept =
        "; my blitz\n[Settings]\nDescription=Blitz for the club\nLevel=2,0,0,5,0,0,0\n"
        "ReadOnly=1\n[Other]\nKey=kept\n";
    writeFile(p, kept);
    auto d = describeLevelFile(p);
    EXPECT_EQ(d.text, "Blitz for the club");
    EXPECT_EQ(d.state, LevelState::ReadOnly);

    std::string error;
    // Only the Level line is replaced, in place and always as twelve numbers: 180000 ms becomes
    // 180 and a 2000 ms increment becomes 2. The comment, the other keys, the other section and
    // their order all survive.
    ASSERT_TRUE(writeLevelFile(p, make(5, 0, 180000, 0, 2000), error)) << error;
    EXPECT_EQ(readFile(p),
              "; my blitz\n[Settings]\nDescription=Blitz for the club\n"
              "Level=5,0,0,180,0,2,0,0,0,0,0,0\nReadOnly=1\n[Other]\nKey=kept\n");

    // Too few numbers, no Level key and non-INI text all describe as invalid, as does a missing
    // file below.
    for (const char* text : {"[Settings]\nLevel=2,0,0,5\n", "[Settings]\n", "not ini at all"}) {
        writeFile(p, text);
        d = describeLevelFile(p);
        EXPECT_EQ(d.state, LevelState::Invalid) << text;
        EXPECT_EQ(d.text, "Invalid level !");
    }
    EXPECT_EQ(describeLevelFile(home_ / "missing.ini").state, LevelState::Invalid);

    LEVEL bad = make(2, 0, 5000);
    bad.spare[4] = 0xE8;  // 1000 ms in the bytes of time1's milliseconds
    bad.spare[5] = 0x03;
    writeFile(p, kept);
    // A LEVEL whose millisecond field the text form cannot hold is refused before writing, so the
    // file keeps its earlier bytes.
    EXPECT_FALSE(writeLevelFile(p, bad, error));
    EXPECT_EQ(readFile(p), kept);
    LEVEL l{};
    EXPECT_FALSE(readLevelFile(home_ / "missing.ini", l, error));
    // The read error names the file it failed on.
    EXPECT_NE(error.find("missing.ini"), std::string::npos) << error;
}

// Any non-.ini file under the shipped folder fails the test, and each must read, have a known mode
// and describe as Valid. The count check stops an empty or misplaced folder from passing
// vacuously.
TEST(ShippedLevelsTest, EveryFileIsAValidLevel) {
    const fs::path root = fs::path(ZW_SOURCE_DIR) / "data" / "levels";
    int count = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        ASSERT_EQ(e.path().extension(), ".ini") << e.path();
        LevelFile lf;
        std::string error;
        ASSERT_TRUE(readLevelFile(e.path(), lf, error)) << error;
        EXPECT_TRUE(knownMode(lf.level)) << e.path();
        EXPECT_EQ(describeLevelFile(e.path()).state, LevelState::Valid) << e.path();
        ++count;
    }
    EXPECT_GT(count, 0);

    LEVEL def{};
    std::string error;
    ASSERT_TRUE(readLevelFile(defaultLevelPath(root), def, error)) << error;
    // The default level is five seconds of fixed time per move.
    EXPECT_TRUE(same(def, make(2, 0, 5000)));
    // The sub-second increment that old level files cannot express.
    ASSERT_TRUE(readLevelFile(root / "Increment" / "10 seconds + 0.1 seconds.ini", def, error));
    EXPECT_TRUE(same(def, make(5, 0, 10000, 0, 100)));
}

}  // namespace
}  // namespace zw::levels
