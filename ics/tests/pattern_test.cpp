/*
 * Checks the line-matching layer: matchPattern against literal patterns with * captures,
 * classifyLine's ids for chat lines that quote server events, and LineBuffer's splitting of raw
 * input into lines. matchPattern fills a capture vector and returns the matched length, or a
 * negative value when the match fails.
 */
#include "zw/ics/pattern.h"

#include <gtest/gtest.h>

#include "zw/ics/session.h"

namespace zw::ics {
namespace {

// Each * takes text up to the next literal character of the pattern, and a trailing * takes the
// rest, leading space included (" 1-0"). A tab in the pattern only matches when the line is
// unfinished (complete false). Example: "{Game 12 (Alpha vs. Beta) Beta resigns} 1-0" is 43
// characters, all consumed, giving five captures.
TEST(Pattern, WildcardsCaptureUpToTheNextCharacter) {
    struct Case {
        const char *pattern, *line;
        bool complete;
        // -1 means the match must fail. Otherwise it is the number of line characters consumed,
        // for example 45 for the whole "Press return" prompt.
        long length;
        std::vector<std::string> caps;
    } cases[] = {
        {"* tells you: *", "Foo tells you: hi there", true, 23, {"Foo", "hi there"}},
        {"{Game * (* vs. *) *}*",
         "{Game 12 (Alpha vs. Beta) Beta resigns} 1-0",
         true,
         43,
         {"12", "Alpha", "Beta", "Beta resigns", " 1-0"}},
        {"*% \t", "fics% ", false, 6, {"fics"}},
        {"*% \t", "fics% ", true, -1, {}},  // the tab needs an unfinished line
        {"Press return *:",
         "Press return to enter the server as \"GuestX\":",
         false,
         45,
         {"to enter the server as \"GuestX\""}},
        {"<12> *", "xx <12> abc", true, -1, {}},  // only from the line start
        {"* offers you a draw.", "Foo offers you a", true, -1, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> caps;
        EXPECT_EQ(matchPattern(c.pattern, c.line, c.complete, caps), c.length)
            << c.pattern << " / " << c.line;
        // Captures are only compared for cases expected to succeed.
        if (c.length >= 0) {
            EXPECT_EQ(caps, c.caps) << c.pattern;
        }
    }
}

// A capture of 600 characters makes the whole match fail, so captures are bounded somewhere below
// that length.
TEST(Pattern, OverlongCaptureFails) {
    std::vector<std::string> caps;
    const std::string line = std::string(600, 'a') + " tells you: x";
    EXPECT_LT(matchPattern("* tells you: *", line, true, caps), 0);
}

// A tell that quotes a board, a game end or a draw offer keeps the tell's id, so typed chat cannot
// pass for a server event. A line that matches no pattern, like a multi-word name before "offers
// you a draw.", gets 0. The ids are compared only as numbers.
TEST(Pattern, ChatCannotPassForServerEvents) {
    struct Case {
        const char* line;
        int id;
    } cases[] = {
        {"Foo tells you: <12> rnbqkbnr pppppppp", 18},
        {"Foo tells you: {Game 12 (Alpha vs. Beta) Beta resigns} 1-0", 18},
        {"Foo tells you: Bar offers you a draw.", 18},
        {"Foo shouts: Challenge: Bar (1500) Baz (1600)", 17},
        {"Foo(1500)[7] kibitzes: Creating: a (1) b (2)", 20},
        {"Foo(50): <12> x", 26},
        {"Bar offers you a draw.", 8},
        {"some words offers you a draw.", 0},
        {"{Game 5 (A vs. B) A resigns} 0-1", 7},
        {"\\   continued text", 22},
        {"Movelist for game 463:", 24},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyLine(c.line).id, c.id) << c.line;
}

TEST(LineBuffer, DropsControlsAndBoundsLines) {
    LineBuffer b;
    std::vector<std::pair<std::string, bool>> got;
    // The tab, the CR and the control bytes around 52 are dropped and the digits kept, giving "ab"
    // and "52c".
    b.feed(
        "a\tb\r\n\x15"
        "52\x16"
        "c\n",
        [&](std::string_view l, bool c) { got.emplace_back(l, c); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, "ab");
    EXPECT_EQ(got[1].first, "52c");
    got.clear();
    // kMaxLine + 10 bytes with no newline give one line reported as unfinished (flag false), leave
    // the last 10 bytes pending and count one overflow.
    b.feed(std::string(LineBuffer::kMaxLine + 10, 'x'),
           [&](std::string_view l, bool c) { got.emplace_back(l, c); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].second);
    EXPECT_EQ(b.pending().size(), 10u);
    EXPECT_EQ(b.overflows(), 1u);
}

}  // namespace
}  // namespace zw::ics
