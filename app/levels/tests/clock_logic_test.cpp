// Time texts, the wizard and handicap mapping, and the clock arithmetic.
#include "zw/levels/clock_logic.h"

#include <gtest/gtest.h>

#include <cstring>

#include "levels_fixture.h"
#include "zw/engine/level_ms.h"
#include "zw/levels/handicap.h"
#include "zw/levels/level_wizard_model.h"
#include "zw/levels/time_text.h"

namespace zw::levels {
namespace {

using testing::LevelsTest;

// Builds a level of the given mode with its times in milliseconds; all other fields stay zero.
LEVEL timed(int mode, std::int64_t t1, int m1 = 0, std::int64_t t2 = 0, int m2 = 0) {
    LEVEL l{};
    l.mode = static_cast<std::uint16_t>(mode);
    setLevelTime1Ms(l, t1);
    setLevelTime2Ms(l, t2);
    l.moves1 = static_cast<std::uint16_t>(m1);
    l.moves2 = static_cast<std::uint16_t>(m2);
    return l;
}

// Each text is checked by both parsers, and an empty optional means rejected. "90" fails because
// every part is capped at 59, while fractions parse only as milliseconds.
TEST(TimeTextTest, ParsesAndFormats) {
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds, ms;
    } cases[] = {
        {"1:30", 90, 90000},  {"  5", 5, 5000}, {"1:02:03", 3723, 3723000},
        {"-0:05", -5, -5000}, {"90", {}, {}},   {"1:60", {}, {}},
        {"1:2:3:4", {}, {}},  {"", {}, {}},     {"1:", {}, {}},
        {"a", {}, {}},        {"0.1", {}, 100}, {"10:00.25", {}, 600250},
        {"1.2345", {}, {}},   {"1.", {}, {}},   {"--1", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseTimeText(c.text), c.seconds) << c.text;
        EXPECT_EQ(parseTimeTextMs(c.text), c.ms) << c.text;
    }
    // Positive values start with a space, and hours are not wrapped at 24.
    EXPECT_EQ(timeText(90), " 00:01:30");
    EXPECT_EQ(timeText(-3723), "-01:02:03");
    EXPECT_EQ(timeText(90000), " 25:00:00");
    EXPECT_EQ(timeTextMs(100), " 00:00:00.1");
    EXPECT_EQ(timeTextMs(-1250), "-00:00:01.25");
    EXPECT_EQ(timeTextMs(600000), " 00:10:00");
}

// Each kind's defaults must survive a wizard-to-level-to-wizard-to-level round trip with identical
// bytes. The loop relies on kinds numbered 0 to LEVEL_KIND_COUNT - 1.
TEST(LevelWizardModelTest, EveryKindMapsToItsModeAndBack) {
    for (int k = 0; k < LEVEL_KIND_COUNT; ++k) {
        WizardLevel w = wizardDefaults(static_cast<LevelKind>(k));
        LEVEL l{};
        std::string error;
        ASSERT_TRUE(levelFromWizard(w, l, error)) << kindName(w.kind) << ": " << error;
        const WizardLevel back = wizardFromLevel(l);
        EXPECT_EQ(back.kind, w.kind) << kindName(w.kind);
        LEVEL again{};
        ASSERT_TRUE(levelFromWizard(back, again, error));
        EXPECT_EQ(std::memcmp(&l, &again, sizeof l), 0) << kindName(w.kind);
    }
    // Pins the stored mode numbers; WholeGame and Tournament share mode 1 and differ only in
    // moves1.
    const struct {
        LevelKind kind;
        int mode;
    } modes[] = {{LevelKind::FixedDepth, 0}, {LevelKind::WholeGame, 1},
                 {LevelKind::Tournament, 1}, {LevelKind::FixedTime, 2},
                 {LevelKind::MateSearch, 3}, {LevelKind::AverageTime, 4},
                 {LevelKind::Increment, 5},  {LevelKind::Infinite, 6}};
    for (const auto& m : modes) {
        LEVEL l{};
        std::string error;
        ASSERT_TRUE(levelFromWizard(wizardDefaults(m.kind), l, error));
        EXPECT_EQ(l.mode, m.mode) << kindName(m.kind);
    }

    // Three moves to mate must be stored as 5 plies.
    WizardLevel mate = wizardDefaults(LevelKind::MateSearch);
    mate.mateMoves = 3;
    LEVEL l{};
    std::string error;
    ASSERT_TRUE(levelFromWizard(mate, l, error));
    EXPECT_EQ(l.depth1, 5);

    // Increment times must keep exact milliseconds, below one second.
    WizardLevel inc = wizardDefaults(LevelKind::Increment);
    inc.time1Ms = 2000;
    inc.time2Ms = 100;
    ASSERT_TRUE(levelFromWizard(inc, l, error));
    EXPECT_EQ(levelTime1Ms(l), 2000);
    EXPECT_EQ(levelTime2Ms(l), 100);
}

TEST(LevelWizardModelTest, ValuesThatDoNotFitAreRefused) {
    // The level starts in mode 6, so a mode still at 6 shows that a refused wizard left it
    // unchanged.
    const auto refuse = [](WizardLevel w) {
        LEVEL l = timed(6, 0);
        std::string error;
        EXPECT_FALSE(levelFromWizard(w, l, error)) << kindName(w.kind);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(l.mode, 6) << "changed on failure";
    };
    WizardLevel w = wizardDefaults(LevelKind::FixedDepth);
    // Depth 100 is just above the limit of 99.
    w.depth = 100;
    refuse(w);
    w = wizardDefaults(LevelKind::FixedTime);
    w.time1Ms = 0;  // never "no limit"
    refuse(w);
    // This is one millisecond above kMaxMs (65535999).
    w.time1Ms = 65536000;
    refuse(w);
    w = wizardDefaults(LevelKind::Tournament);
    w.moves1 = 0;
    refuse(w);
    w = wizardDefaults(LevelKind::Increment);
    w.time2Ms = -1;
    refuse(w);
    w = wizardDefaults(LevelKind::FixedTime);
    // The last two cases are handicaps that applyHandicap must refuse.
    w.handicap = {true, 4096, 0, 0, BrainChoice::AsSettings, 0};
    refuse(w);
    w.handicap = {true, 1500, 0, 0, BrainChoice::AsSettings, 100};
    refuse(w);
}

TEST(HandicapTest, FieldsLandInTheirBitsAndDisablingClearsThem) {
    LEVEL l = timed(2, 5000);
    std::string error;
    // The expected handicap word pins the exact bit layout. Randomness and aggression land in
    // spare[2] and spare[3], and the last field is written to depth1.
    ASSERT_TRUE(applyHandicap(l, {true, 1600, 20, 255, BrainChoice::Off, 6}, error));
    EXPECT_EQ(handicapWord(l), 0x2000 | 1600);
    EXPECT_EQ(l.spare[2], 20);
    EXPECT_EQ(l.spare[3], 255);
    EXPECT_EQ(l.depth1, 6);
    Handicap h = handicapOf(l);
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(h.brain, BrainChoice::Off);
    ASSERT_TRUE(applyHandicap(l, {true, 0, 0, 0, BrainChoice::On, 0}, error));
    EXPECT_EQ(handicapWord(l), 0x3000);

    // A default Handicap is disabled; applying it must leave the time's millisecond part intact.
    ASSERT_TRUE(applyHandicap(l, Handicap{}, error));
    EXPECT_FALSE(handicapOf(l).enabled);
    EXPECT_EQ(levelTime1Ms(l), 5000) << "the milliseconds' bytes are not the handicap's";

    // Depth and mate levels keep their own depth.
    LEVEL depth{};
    depth.mode = LEVEL_MATE_SEARCH;
    depth.depth1 = 5;
    EXPECT_FALSE(handicapOf(depth).enabled);
    ASSERT_TRUE(applyHandicap(depth, Handicap{}, error));
    EXPECT_EQ(depth.depth1, 5);
}

// clockAfterMove subtracts the time used and adds whatever the level grants. With increment, 2000
// - 300 + 100 = 1800. In the tournament, move 40 gives 100000 - 1000 + 3600000 = 3699000, as do
// moves 60 and 80. With moves2 0, only move 40 adds time: 1000 + 1800000. A per-move clock counts
// up: 12000 + 5000.
TEST(ClockLogicTest, MovesChangeTheMoversClockByTheLevel) {
    const LEVEL inc = timed(5, 2000, 0, 100);
    const LEVEL tournament = timed(1, 7200000, 40, 3600000, 20);
    const LEVEL suddenDeath = timed(1, 7200000, 40, 1800000, 0);
    const LEVEL game = timed(1, 300000);
    const LEVEL perMove = timed(2, 5000);
    const struct {
        const char* what;
        LEVEL level;
        std::int64_t clock, elapsed;
        int move;
        std::int64_t after;
    } cases[] = {
        {"increment", inc, 2000, 300, 1, 1800},
        {"increment past zero", inc, 50, 300, 7, -150},
        {"tournament before the control", tournament, 100000, 1000, 39, 99000},
        {"tournament at the control", tournament, 100000, 1000, 40, 3699000},
        {"tournament between", tournament, 100000, 1000, 50, 99000},
        {"tournament second control", tournament, 100000, 1000, 60, 3699000},
        {"tournament third control", tournament, 100000, 1000, 80, 3699000},
        {"then the rest of the game", suddenDeath, 1000, 0, 40, 1801000},
        {"after the rest of the game", suddenDeath, 1000, 0, 80, 1000},
        {"whole game", game, 300000, 5000, 40, 295000},
        {"time used counts up", perMove, 12000, 5000, 3, 17000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clockAfterMove(c.clock, c.elapsed, c.level, c.move), c.after) << c.what;

    // Count-down levels start both clocks at time1, while a per-move level starts at 0.
    const CLOCKS start = initialClocks(timed(5, 10500, 0, 100));
    EXPECT_EQ(start.Command, CLOCKS_BOTH_VALID);
    EXPECT_EQ(start.wtime, 10500);
    EXPECT_EQ(start.btime, 10500);
    EXPECT_EQ(initialClocks(perMove).wtime, 0);
}

TEST(ClockLogicTest, FlagFallsOnlyForCountDownLevels) {
    // Zero is not yet a fall. The third argument lets a clock go that far below zero: -299 passes
    // with 299, and -300 falls. Per-move and infinite levels never fall.
    const LEVEL oneSecond = timed(5, 1000);
    EXPECT_FALSE(flagFallen(0, oneSecond));
    EXPECT_TRUE(flagFallen(-1, oneSecond));
    EXPECT_FALSE(flagFallen(-299, oneSecond, 299));
    EXPECT_TRUE(flagFallen(-300, oneSecond, 299));
    EXPECT_FALSE(flagFallen(-100000, timed(2, 1000)));
    EXPECT_FALSE(flagFallen(-100000, timed(6, 0)));
    EXPECT_TRUE(flagFallen(-1, timed(1, 60000, 40, 60000, 0)));
    EXPECT_EQ(flagFallMessage(Side::White), "The available time has passed, White loses.");
    EXPECT_EQ(flagFallMessage(Side::Black), "The available time has passed, Black loses.");
    EXPECT_EQ(flagFallResult(Side::White), "0-1");
    EXPECT_EQ(flagFallResult(Side::Black), "1-0");
}

TEST(ClockLogicTest, DisplaysAndAdjustment) {
    // The digital text is padded by one space on each side; the sign takes the inner column.
    EXPECT_EQ(digitalClockText(13 * 3600 + 5), "  13:00:05 ");
    EXPECT_EQ(digitalClockText(-61), " -00:01:01 ");
    // With true, the face shows the time left counted down from 12 hours, so 300 s gives 43200 -
    // 300. With false, it wraps every 12 hours, so 13 h shows as 1 h.
    EXPECT_EQ(analogFaceSeconds(300, true), 43200 - 300);
    EXPECT_EQ(analogFaceSeconds(0, true), 0);
    EXPECT_EQ(analogFaceSeconds(-5, true), 5);
    EXPECT_EQ(analogFaceSeconds(3 * 3600, false), 3 * 3600);
    EXPECT_EQ(analogFaceSeconds(13 * 3600, false), 3600);
    // At 3:30:15, the hour hand is at 12615 s / 43200 s * 360 = 105.125 degrees, the minute hand
    // at 1815 / 3600 * 360 = 181.5, and the second hand at 15 * 6 = 90.
    const HandAngles a = handAngles(3 * 3600 + 30 * 60 + 15);
    EXPECT_DOUBLE_EQ(a.hour, 105.125);
    EXPECT_DOUBLE_EQ(a.minute, 181.5);
    EXPECT_DOUBLE_EQ(a.second, 90.0);

    CLOCKS c{};
    std::string error;
    // Both clocks parse as millisecond times, and a negative text is allowed.
    ASSERT_TRUE(clocksFromText("1:30", "-0:05", c, error));
    EXPECT_EQ(c.Command, 3);
    EXPECT_EQ(c.wtime, 90000);
    EXPECT_EQ(c.btime, -5000);
    // An unparsable time yields the string table's invalid-format text as the error.
    EXPECT_FALSE(clocksFromText("90", "0", c, error));
    EXPECT_EQ(error, "Invalid format !");
}

TEST_F(LevelsTest, ClockFaceDescriptions) {
    // A comment line may come before the section, and Mode=0 with a picture gives an analog face
    // whose picture is taken from the description file's folder. A file that starts with another
    // section and has no Mode is refused, as is an empty file.
    const struct {
        const char* text;
        bool ok, analog;
    } cases[] = {
        {"; a face\n[Clock description]\nClockBMP=face.png\nMode=0\n", true, true},
        {"[Clock description]\nClockBMP=face.png\nMode=1\n", true, false},
        {"[Clock description]\nMode=0\n", true, false},
        {"[Other]\n[Clock description]\nClockBMP=face.png\n", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        writeFile(home_ / "clock.txt", c.text);
        std::string error;
        const auto face = readClockFace(home_ / "clock.txt", error);
        ASSERT_EQ(face.has_value(), c.ok) << c.text << error;
        if (!face) continue;
        EXPECT_EQ(face->analog(), c.analog) << c.text;
        if (c.analog) {
            EXPECT_EQ(face->picture, home_ / "face.png");
        }
    }
}

}  // namespace
}  // namespace zw::levels
