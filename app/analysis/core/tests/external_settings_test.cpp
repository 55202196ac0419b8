// The outside programs' settings: entries and the last choice read back as
// written, malformed values giving defaults, and stored paths checked before a start.
#include "zw/analysis/external_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>

#include "zw/registry.h"

namespace zw::analysis {
namespace {

namespace fs = std::filesystem;

class ExternalSettings : public ::testing::Test {
  protected:
    // Each test gets its own folder, named after the test, wiped and created afresh. The settings
    // store is pointed at its config subfolder, so nothing from the user's settings or from
    // earlier runs is read.
    void SetUp() override {
        dir_ = fs::path(ZW_TEST_BIN_DIR) / "external-settings" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config");
        setRegistryDir(dir_ / "config");
    }
    // Every read and write in these tests goes through this one root for the current user.
    SettingsRoot root() const { return SettingsRoot(currentUser(), "Velmora", "Zugwerk 6.0"); }
    fs::path dir_;
};

TEST_F(ExternalSettings, ChoiceTextsReadOrFallBackToDefaults) {
    struct Case {
        const char* text;
        ExternalChoice want;
    };
    const ExternalChoice d{};
    // Two well-formed texts read back unchanged. Every other text gives the whole default: empty,
    // a first value of 0 or 5, a second of 3, a third of 0, a fourth of 2, a fifth value, trailing
    // characters, only three values, or letters.
    const Case cases[] = {
        {"1,2,2,0", {1, 2, 2, 0}},
        {"4,1,30,1", {4, 1, 30, 1}},
        {"", d},
        {"0,1,1,0", d},
        {"5,1,1,0", d},
        {"1,3,2,0", d},
        {"1,2,0,0", d},
        {"1,2,2,2", d},
        {"1,2,2,0,5", d},
        {"1,2,2,0x", d},
        {"1,2,2", d},
        {"a,b,c,d", d},
    };
    for (const auto& c : cases) {
        const ExternalChoice got = parseExternalChoice(c.text);
        // Choices are compared through their text form.
        EXPECT_EQ(formatExternalChoice(got), formatExternalChoice(c.want)) << c.text;
    }
    EXPECT_EQ(formatExternalChoice(ExternalChoice{}), "1,2,2,0");
}

TEST_F(ExternalSettings, EntriesAndChoiceReadBackAsWritten) {
    // An entry that was never written reads as defaults: an empty path, the parameter templates
    // "%1 3 %2" and "%1 4 %2 %3", and show off.
    const ExternalEntry fresh = readExternalEntry(root(), 1);
    EXPECT_EQ(fresh.pathname, "");
    EXPECT_EQ(fresh.par1, "%1 3 %2");
    EXPECT_EQ(fresh.par2, "%1 4 %2 %3");
    EXPECT_FALSE(fresh.show);
    EXPECT_EQ(formatExternalChoice(readExternalChoice(root())), "1,2,2,0");

    // A path with a space and parameters with shell characters must be stored and read back
    // verbatim.
    const ExternalEntry two{"/opt/my tools/ana", "%1 -q; $(x)", "%2 %1 %3", true};
    ASSERT_EQ(writeExternalEntry(root(), 2, two), S_OK);
    ASSERT_EQ(writeExternalChoice(root(), {2, 1, 15, 1}), S_OK);
    const ExternalEntry back = readExternalEntry(root(), 2);
    EXPECT_EQ(back.pathname, two.pathname);
    EXPECT_EQ(back.par1, two.par1);
    EXPECT_EQ(back.par2, two.par2);
    EXPECT_TRUE(back.show);
    EXPECT_EQ(readExternalEntry(root(), 1).pathname, "");  // entries stay apart
    EXPECT_EQ(formatExternalChoice(readExternalChoice(root())), "2,1,15,1");

    // A value damaged outside the program falls back instead of half-reading.
    ASSERT_EQ(root().writeString(SETTINGS_SECTION, "EEODLG", "9,9"), S_OK);
    EXPECT_EQ(formatExternalChoice(readExternalChoice(root())), "1,2,2,0");
}

TEST_F(ExternalSettings, StoredPathsAreCheckedBeforeAStart) {
    const fs::path plain = dir_ / "plain.txt";
    std::ofstream(plain) << "not a program\n";
    struct Case {
        std::string path;
        const char* reason;  // nullptr: usable
    };
    const Case cases[] = {
        {"", "No external"},
        {"bin/true", "full path"},
        {(dir_ / "missing").string(), "missing"},
        {dir_.string(), "not a file"},
        {plain.string(), "not executable"},
        {"/bin/true", nullptr},
    };
    for (const auto& c : cases) {
        // An empty result means usable. Otherwise the text must contain the case's reason, for
        // example "full path" for the relative bin/true.
        const std::string why = checkExternalPath(c.path);
        if (!c.reason)
            EXPECT_EQ(why, "") << c.path;
        else
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
    }
    std::string error;
    // Choice {1,1,7,0} makes the program take par1, "a %1", and 7 seconds.
    const ExternalProgram p = externalProgramFor(
        ExternalEntry{"/bin/true", "a %1", "b %2 %3", false}, {1, 1, 7, 0}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(p.parameters, "a %1");
    EXPECT_EQ(p.seconds, 7);
    // A bare "true" is not a full path, so an error is set.
    externalProgramFor(ExternalEntry{"true"}, {}, &error);
    EXPECT_NE(error, "");
}

}  // namespace
}  // namespace zw::analysis
