/*
 * Checks that VariableDefinition::parse splits a definition text into a kind, an optional integer
 * range, stored choice values and a caption, and that defaultValue picks a fallback from them. An
 * unknown kind name still keeps its bracket text as the caption. The second test checks inRange on
 * a 1-64 range and the wording of rangeErrorText.
 */
#include "zw/engineadapter/engine_variable.h"

#include <gtest/gtest.h>

namespace zw {
namespace {

TEST(VariableDefinition, Kinds) {
    struct Case {
        const char* text;
        VariableKind kind;
        std::optional<std::pair<int, int>> range;
        std::vector<std::string> choices;
        const char* caption;
        const char* fallback;
    };
    const Case cases[] = {
        {"Integer(1-1024)", VariableKind::Integer, std::pair{1, 1024}, {}, "", "1"},
        {"Integer(-50-50)", VariableKind::Integer, std::pair{-50, 50}, {}, "", "-50"},
        {"Integer(false|true)", VariableKind::Integer, {}, {"false", "true"}, "", "false"},
        {"String(solid|normal|risky)",
         VariableKind::String,
         {},
         {"solid", "normal", "risky"},
         "",
         "solid"},
        {"String", VariableKind::String, {}, {}, "", ""},
        {"Integer", VariableKind::Integer, {}, {}, "", ""},
        {"Filename", VariableKind::Filename, {}, {}, "", ""},
        {"Directory(Nalimov Tablebase Path)",
         VariableKind::Directory,
         {},
         {},
         "Nalimov Tablebase Path",
         ""},
        {"Action", VariableKind::Action, {}, {}, "", ""},
        {"Colour(x)", VariableKind::Unknown, {}, {}, "x", ""},
    };
    for (const auto& c : cases) {
        const auto d = VariableDefinition::parse(c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text;
        EXPECT_EQ(d.range, c.range) << c.text;
        std::vector<std::string> stored;
        for (const auto& item : d.choices) stored.push_back(item.stored);
        EXPECT_EQ(stored, c.choices) << c.text;
        EXPECT_EQ(d.caption, c.caption) << c.text;
        // The fallback is the lower bound of a range ("-50" for -50-50), else the first choice
        // ("solid"), else empty.
        EXPECT_EQ(d.defaultValue(), c.fallback) << c.text;
    }
}

TEST(VariableDefinition, RangeCheck) {
    const auto d = VariableDefinition::parse("Integer(1-64)");
    for (const char* ok : {"1", "64", " 32 "}) EXPECT_TRUE(d.inRange(ok)) << ok;
    // Empty text, trailing letters and values past either bound fail, while blanks around a
    // number, as in " 32 ", are accepted.
    for (const char* bad : {"0", "65", "", "12x", "-1"}) EXPECT_FALSE(d.inRange(bad)) << bad;
    EXPECT_EQ(rangeErrorText(1, 64), "Enter a value between 1 and 64.");
}

}  // namespace
}  // namespace zw
