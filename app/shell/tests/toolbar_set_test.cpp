/*
 * Checks the stored text of a toolbar ("name|id,id,...") and the choice of ids for user toolbars.
 * The first test runs a table of texts through parseToolbar, expects each to be accepted or
 * refused, and round-trips every accepted one through formatToolbar. The second fills all user-bar
 * ids and checks that freeUserBarId hands out the lowest unused one.
 */
#include "zw/shell/toolbar_set.h"

#include <gtest/gtest.h>

namespace zw::shell {
namespace {

TEST(ToolbarSet, StoredTextsParseOrAreRefused) {
    struct Case {
        std::string text;
        bool ok;
        std::string name;
        std::vector<int> commands;
    };
    const std::string tooMany = "Big|" + [] {
        std::string ids;
        // One id past the limit: MAX_BAR_COMMANDS + 1 ids, "1,1,...,1", which the table expects to
        // be refused.
        for (std::size_t i = 0; i <= MAX_BAR_COMMANDS; ++i) ids += (i ? ",1" : "1");
        return ids;
    }();
    const Case cases[] = {
        {"Mine|32775,0,32771", true, "Mine", {32775, 0, 32771}},
        {"Empty|", true, "Empty", {}},
        {"  Sp aced  |1", true, "Sp aced", {1}},
        {"Bro\nken\x7f|1", true, "Broken", {1}},
        {"|1", false, "", {}},
        {"no separator", false, "", {}},
        {"Bad|1,x", false, "", {}},
        {"Bad|1,,2", false, "", {}},
        {"Bad|-3", false, "", {}},
        {"Bad|70000", false, "", {}},
        {"Bad|1 ", false, "", {}},
        {tooMany, false, "", {}},
    };
    for (const Case& c : cases) {
        // Every case uses the same id, so only the name and commands decide whether the results
        // compare equal.
        const auto bar = parseToolbar(USER_BAR_FIRST, c.text);
        ASSERT_EQ(bar.has_value(), c.ok) << c.text;
        if (!bar) continue;
        EXPECT_EQ(bar->name, c.name) << c.text;
        EXPECT_EQ(bar->commands, c.commands) << c.text;
        // What is written reads back the same.
        EXPECT_EQ(parseToolbar(USER_BAR_FIRST, formatToolbar(*bar)), bar) << c.text;
    }
    // A name with the separator cannot split the stored text.
    const ToolbarDefinition piped{USER_BAR_FIRST, "a|b", {1}};
    // The separator is dropped from the stored name rather than splitting it, so the name reads
    // back as "ab".
    EXPECT_EQ(parseToolbar(USER_BAR_FIRST, formatToolbar(piped))->name, "ab");
}

TEST(ToolbarSet, TenUserBarsAtMost) {
    // A bar with an id outside the user range, so that only the ids that follow count as user
    // bars.
    std::vector<ToolbarDefinition> bars{{59392, "Standard", {}}};
    for (std::size_t i = 0; i < USER_BAR_COUNT; ++i) {
        const int id = freeUserBarId(bars);
        EXPECT_EQ(id, USER_BAR_FIRST + static_cast<int>(i));
        bars.push_back({id, "u", {}});
        EXPECT_TRUE(bars.back().isUserBar());
    }
    EXPECT_EQ(freeUserBarId(bars), 0);
    // Index 0 is the standard bar, so index 3 holds USER_BAR_FIRST + 2, the third user bar.
    bars.erase(bars.begin() + 3);  // the third user bar goes; its id is free again
    EXPECT_EQ(freeUserBarId(bars), USER_BAR_FIRST + 2);
    EXPECT_FALSE(bars.front().isUserBar());
}

}  // namespace
}  // namespace zw::shell
