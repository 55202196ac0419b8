/*
 * Drives the profile text helpers with tables of raw and expected texts. The helpers escape values
 * and keys, expand %name% tokens through a lookup, fill numbered inserts from a LEVEL, choose a
 * level template, and split quoted engine paths and choice lists. Each escape row is checked in
 * both directions, so escapeProfileText and unescapeProfileText must stay exact inverses.
 */
#include "zw/engineadapter/profile_text.h"

#include <gtest/gtest.h>

namespace zw {
namespace {

TEST(ProfileText, EscapesRoundTrip) {
    struct Case {
        std::string raw;
        std::string stored;
    };
    const Case cases[] = {
        {"new\nhard\npost\n", "new\\nhard\\npost\\n"},
        {"a\tb\rc", "a\\tb\\rc"},
        {std::string("\x01|\x7F|\x1b", 5), "\\x01|\\x7F|\\x1B"},
        {"path\\dir", "path\\dir"},  // a lone backslash stays single
        {"a\\nb", "a\\\\nb"},        // backslash + n is not a newline
        {"\\x41", "\\\\x41"},
        {"a\\\\b", "a\\\\\\b"},  // two backslashes: the first doubled
        {"end\\", "end\\"},
        {"\\\n", "\\\\\\n"},  // backslash before an escaped newline
        {"", ""},
        // Profile files trim blanks and strip quotes at the ends of values.
        {" padded ", "\\x20padded\\x20"},
        {"\"quoted\"", "\\x22quoted\\x22"},
        {"in \"the\" middle", "in \"the\" middle"},
        {" ", "\\x20"},
        // A backslash before an end blank or quote, whose escape starts with one too.
        {"a\\ ", "a\\\\\\x20"},
        {"\\\\ ", "\\\\\\\\\\x20"},
        {"q\\\"", "q\\\\\\x22"},
    };
    // Each row is checked both ways: the escaped form must match exactly, and unescaping it must
    // give back the raw text.
    for (const auto& c : cases) {
        EXPECT_EQ(escapeProfileText(c.raw), c.stored) << c.stored;
        EXPECT_EQ(unescapeProfileText(c.stored), c.raw) << c.stored;
    }
    // Texts written by hand: unknown sequences and a short \x stay literal.
    EXPECT_EQ(unescapeProfileText("a\\qb\\x4"), "a\\qb\\x4");
    // Hex digits are read in either letter case, so both escapes give the same character.
    EXPECT_EQ(unescapeProfileText("\\x4a\\x4A"), "JJ");
}

TEST(ProfileText, KeysTakeAnyName) {
    EXPECT_EQ(profileKeyText("Hash"), "Hash");
    EXPECT_EQ(profileKeyText("a=b"), "a\\x3Db");
    EXPECT_EQ(profileKeyText(";x[y]"), "\\x3Bx[y]");
    EXPECT_EQ(profileKeyText(" Threads"), "\\x20Threads");
}

TEST(ProfileText, ExpandVariables) {
    auto lookup = [](std::string_view name) -> std::optional<std::string> {
        if (name == "Hash") return "64";
        if (name == "Path") return "/tb";
        return std::nullopt;
    };
    struct Case {
        const char* in;
        const char* out;
    };
    // Only names the lookup knows are replaced; an unknown name, an unclosed %name, a lone % or %%
    // stays as written.
    for (auto [in, out] :
         {Case{"-h %Hash% -t %Path%", "-h 64 -t /tb"}, Case{"%Hash%%Path%", "64/tb"},
          Case{"100% %Hash%", "100% 64"}, Case{"%Nope% %Hash", "%Nope% %Hash"}, Case{"%%", "%%"},
          Case{"none", "none"}}) {
        EXPECT_EQ(expandVariables(in, lookup), out) << in;
    }
}

TEST(ProfileText, LevelInsertsAndTemplates) {
    LEVEL l{};
    l.mode = LEVEL_TOURNAMENT;
    l.depth1 = -3;
    l.depth2 = 7;
    l.time1 = 7265;  // 121 min 5 s
    l.moves1 = 40;
    l.time2 = 1800;
    l.moves2 = 20;
    // The derived inserts come from the times: time1 = 7265 s gives 121 and 05, its minutes and
    // two-digit seconds, and time2 = 1800 gives 30 and 00.
    EXPECT_EQ(formatInserts("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12", levelInserts(l)),
              "-3 7 7265 40 1800 20 121 05 30 00 80 40");
    // %% gives one %; %13, %0 and % without a digit stay literal.
    EXPECT_EQ(formatInserts("%% %13 %0 %x 100%", levelInserts(l)), "% %13 %0 %x 100%");
    // An insert number has at most two digits, so %123 reads %12 ("L") followed by a literal 3.
    EXPECT_EQ(formatInserts("%123", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "L"}),
              "L3");

    struct Case {
        std::uint16_t mode, moves2, time2;
        int index;
    };
    // In mode 1 the index is 7 when moves2 and time2 are both zero, else 1; modes 0, 5 and 6 map
    // to their own number.
    for (auto [mode, moves2, time2, index] :
         {Case{1, 0, 0, 7}, Case{1, 20, 0, 1}, Case{1, 0, 60, 1}, Case{0, 0, 0, 0},
          Case{5, 0, 0, 5}, Case{6, 0, 0, 6}}) {
        LEVEL x{};
        x.mode = mode;
        x.moves2 = moves2;
        x.time2 = time2;
        EXPECT_EQ(levelTemplateIndex(x), index) << mode << "/" << moves2 << "/" << time2;
    }
}

TEST(ProfileText, QuotedPathsAndChoiceLists) {
    struct Case {
        const char* in;
        const char* path;
        const char* params;
    };
    // A leading quoted path ends at its closing quote and one blank after it is dropped, so " -x"
    // keeps its second blank. Unquoted text is all path, and an unclosed quote takes the rest as
    // the path.
    for (auto [in, path, params] :
         {Case{"\"/opt/My Engines/crafty\" xboard", "/opt/My Engines/crafty", "xboard"},
          Case{"\"/opt/crafty\"  -x \"b c\"", "/opt/crafty", " -x \"b c\""},
          Case{"\"/opt/crafty\"", "/opt/crafty", ""},
          Case{"/opt/crafty xboard", "/opt/crafty xboard", ""},
          Case{"\"/opt/unterminated", "/opt/unterminated", ""}}) {
        const SplitPath s = splitQuotedPath(in);
        EXPECT_EQ(s.path, path) << in;
        EXPECT_EQ(s.parameters, params) << in;
    }
    // Items are value=caption pairs split on |; an item without = uses its text for both, and
    // empty items are dropped.
    EXPECT_EQ(parseChoiceList("0=Unk|1=Winboard I|2=Winboard II|16=UCI|"),
              (std::vector<ChoiceItem>{
                  {"0", "Unk"}, {"1", "Winboard I"}, {"2", "Winboard II"}, {"16", "UCI"}}));
    EXPECT_EQ(parseChoiceList("false||true"),
              (std::vector<ChoiceItem>{{"false", "false"}, {"true", "true"}}));
}

}  // namespace
}  // namespace zw
