/*
 * Tests the records against the fixture's registry: a table of stored values checks which are
 * taken, which bytes result and whether the record ends modified. A round trip checks that saving
 * and reloading gives identical bytes and an identical hive file. Two forked processes saving
 * different records check that neither loses the other's value.
 */
#include "zw/settings/config.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "settings_fixture.h"

namespace zw {
namespace {

using testing::SettingsTest;
using B = Bytes;

// Mirrors CConfigGeneral::setDefaults() byte by byte; the nine bytes after those listed stay 0.
B generalDefaults() {
    B b(32, 0);
    const B head = {1,   0,   1,   0,   1,   1, 1, 1, 1, 0, 100, ' ',
                    'N', 'B', 'R', 'Q', 'K', 0, 1, 0, 1, 1, 1};
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

TEST_F(SettingsTest, RecordsLoadStoredValuesOrDefaults) {
    // Bytes 7 to 24, so the old bytes can be told apart from the defaults they overwrite; upgraded
    // is those 18 bytes over the defaults.
    B oldGeneral(18);
    for (std::size_t i = 0; i < oldGeneral.size(); ++i)
        oldGeneral[i] = static_cast<std::uint8_t>(i + 7);
    B upgraded = generalDefaults();
    std::copy(oldGeneral.begin(), oldGeneral.end(), upgraded.begin());
    B general32 = generalDefaults();
    // A nonzero last byte tells an accepted 32-byte value apart from the defaults.
    general32[31] = 9;

    struct Case {
        const char* what;
        std::function<std::unique_ptr<CConfigItem>()> make;
        std::optional<B> stored;
        bool taken;
        B bytes;
        bool modified;
    };
    auto views = [] { return std::make_unique<CConfigViews>(); };
    auto brain = [] { return std::make_unique<CConfigBrain>(); };
    auto general = [] { return std::make_unique<CConfigGeneral>(); };
    // Only the 18-byte General ends modified, because its upgrade calls setDefaults() after the
    // base load cleared the flag; 6-byte Views, 20-byte and empty General values are rejected.
    const Case cases[] = {
        {"Views missing", views, std::nullopt, false, {0, 1, 2, 0, 1}, false},
        {"Views of 6 bytes", views, B{1, 0, 1, 1, 0, 1}, false, {0, 1, 2, 0, 1}, false},
        {"Views kept", views, B{1, 0, 1, 1, 0}, true, {1, 0, 1, 1, 0}, false},
        {"Brain missing", brain, std::nullopt, false, {0, 0, 0, 1, 1, 1, 1, 1}, false},
        {"Brain analysis cleared",
         brain,
         B{1, 1, 1, 0, 0, 0, 0, 0},
         true,
         {0, 1, 1, 0, 0, 0, 0, 0},
         false},
        {"General missing", general, std::nullopt, false, generalDefaults(), false},
        {"General of 18 bytes", general, oldGeneral, true, upgraded, true},
        {"General of 32 bytes", general, general32, true, general32, false},
        {"General of 20 bytes", general, B(20, 5), false, generalDefaults(), false},
        {"General empty", general, B{}, false, generalDefaults(), false},
    };
    for (const auto& c : cases) {
        auto item = c.make();
        RegKey key = settingsKey();
        // Removes whatever an earlier case stored under the same name.
        key.deleteValue(item->valueName());
        if (c.stored) {
            ASSERT_EQ(key.setBinary(item->valueName(), *c.stored), S_OK);
        }
        EXPECT_EQ(item->load(settings()), c.taken) << c.what;
        EXPECT_EQ(B(item->bytes().begin(), item->bytes().end()), c.bytes) << c.what;
        EXPECT_EQ(item->modified(), c.modified) << c.what;
    }
}

TEST_F(SettingsTest, ContainerFindsByClassAndRoundTripsByteForByte) {
    struct MyViews : CConfigViews {};
    CConfig config = CConfig::standard();
    config.add(std::make_unique<MyViews>());
    // Views is the first record of standard(), so asking for the base class finds the same object.
    EXPECT_EQ(config.find<CConfigViews>(), config.find<CConfigItem>());  // the first one
    EXPECT_NE(config.find<MyViews>(), nullptr);
    // The added MyViews is a separate, later record, not the first Views.
    EXPECT_NE(config.find<MyViews>(), static_cast<CConfigItem*>(config.find<CConfigViews>()));
    EXPECT_EQ(CConfig::standard().find<MyViews>(), nullptr);

    config = CConfig::standard();
    // False because nothing is stored, so each record fell back to its defaults.
    EXPECT_FALSE(config.loadAll(settings()));  // nothing stored yet: defaults
    auto* general = config.find<CConfigGeneral>();
    general->setByte(CConfigGeneral::AnimationSpeed, 40);
    // Byte 31 exists because the defaulted General record is 32 bytes long.
    general->setByte(31, 0xFF);
    config.find<CConfigBrain>()->setByte(CConfigBrain::PermanentBrain, 0);
    EXPECT_TRUE(general->modified());
    EXPECT_EQ(general->pieceLetters(), " NBRQK");
    ASSERT_TRUE(config.saveAll(settings()));
    EXPECT_FALSE(general->modified());
    // The hive file's contents are kept for comparison after the second save.
    const auto hive = userHiveFile(root_ / "config", AppIdentity{});
    const std::string file = readAll(hive);

    CConfig again = CConfig::standard();
    ASSERT_TRUE(again.loadAll(settings()));
    EXPECT_TRUE(std::ranges::equal(again.find<CConfigGeneral>()->bytes(), general->bytes()));
    EXPECT_TRUE(std::ranges::equal(again.find<CConfigBrain>()->bytes(),
                                   config.find<CConfigBrain>()->bytes()));
    EXPECT_TRUE(std::ranges::equal(again.find<CConfigViews>()->bytes(),
                                   config.find<CConfigViews>()->bytes()));
    // Nothing is modified right after a load, so this succeeds without writing.
    EXPECT_TRUE(again.find<CConfigGeneral>()->saveIfModified(settings()));
    ASSERT_TRUE(again.saveAll(settings()));
    // Writing the same records again leaves the hive file byte for byte the same.
    EXPECT_EQ(readAll(hive), file);
}

// Two programs saving their records at once keep each other's values.
TEST_F(SettingsTest, ConcurrentSavesFromTwoProcesses) {
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // Each child writes one record 30 times, setting byte 1 to 10 through 39.
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok = true;
            for (int i = 0; i < 30 && ok; ++i) {
                std::unique_ptr<CConfigItem> item;
                if (c == 0)
                    item = std::make_unique<CConfigViews>();
                else
                    item = std::make_unique<CConfigBrain>();
                item->setDefaults();
                item->setByte(1, static_cast<std::uint8_t>(i + 10));
                ok = item->save(settings());
            }
            // _exit leaves the child without running the parent's exit handlers and static
            // destructors.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CConfig config = CConfig::standard();
    config.loadAll(settings());
    // The last round, i = 29, wrote 39 into each record.
    EXPECT_EQ(config.find<CConfigViews>()->byte(1), 39);
    EXPECT_EQ(config.find<CConfigBrain>()->byte(1), 39);
}

}  // namespace
}  // namespace zw
