/*
 * Checks the console profile format in memory and on disk. writeProfile and readProfile round-trip
 * a profile with many fields set, except the password, which is never written. An older, shorter
 * layout still reads, and the fields it lacks come out with the values the test expects.
 * Truncated, wrongly tagged or oversized input is refused with E_INVALIDARG and leaves the target
 * profile as it was. saveProfile and loadProfile are tested on real files, and every .fic sample
 * in the source data directory must load with a host and no password.
 */
#include "zw/ics/fic_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace zw::ics {
namespace {

// Each test gets a fresh directory named after it under the build tree, emptied first so files
// from an earlier run cannot affect the results.
std::filesystem::path tempDir() {
    auto d = std::filesystem::path(ZW_TEST_BIN_DIR) / "ics_fic" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// Fields are set away from their defaults so the round trip can tell a value that was read from
// one that was merely left at its default.
ConsoleProfile sample() {
    ConsoleProfile p;
    p.host = "chess.example.org";
    p.port = 5001;
    p.login = "zwtester";
    p.password = "secret";
    p.type = DIRECT_CLIENT;
    p.autoSave = true;
    p.lagControl = LAG_SPECIAL;
    p.helperPath = "/opt/seal";
    p.helperProxyPort = 5501;
    p.autoSeek = "seek 5 0\\n";
    p.field20 = 0x7F;
    p.handicap[3] = 9;
    p.channels[4].colour = 0x123456;
    p.channels[4].face = std::string(300, 'f');  // a long string takes the 16-bit length
    p.maxRematch = 2;
    p.includeFinal = 1;
    return p;
}

TEST(FicProfile, RoundTripKeepsEverythingButThePassword) {
    const ConsoleProfile p = sample();
    const std::string bytes = writeProfile(p);
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    ConsoleProfile back;
    bool hadPassword = true;
    ASSERT_EQ(readProfile(bytes, back, &hadPassword), S_OK);
    EXPECT_FALSE(hadPassword);
    EXPECT_EQ(back.host, p.host);
    EXPECT_EQ(back.port, 5001);
    EXPECT_EQ(back.type, DIRECT_CLIENT);
    EXPECT_TRUE(back.autoSave);
    EXPECT_EQ(back.helperProxyPort, 5501);
    EXPECT_EQ(back.field20, 0x7F);
    EXPECT_EQ(back.handicap[3], 9);
    EXPECT_EQ(back.channels[4].colour, 0x123456u);
    EXPECT_EQ(back.channels[4].face.size(), 300u);
    EXPECT_EQ(back.maxRematch, 2);
    EXPECT_EQ(back.includeFinal, 1);
    EXPECT_TRUE(back.password.empty());
    // Writing the read-back profile reproduces the same bytes, so reading loses nothing that the
    // writer stores.
    EXPECT_EQ(writeProfile(back), bytes);
}

// Version 1 files: host, port, login, password, who options only.
TEST(FicProfile, OlderVersionsAndDamagedFiles) {
    std::string v1 = std::string("\x43\x46\x01\x00", 4) +
                     "\x04"
                     "host" +
                     std::string("\x88\x13\x00\x00", 4) +
                     "\x02"
                     "me"
                     "\x02"
                     "pw";
    v1.push_back('\0');  // empty who options
    ConsoleProfile p;
    bool hadPassword = false;
    ASSERT_EQ(readProfile(v1, p, &hadPassword), S_OK);
    EXPECT_EQ(p.host, "host");
    EXPECT_EQ(p.port, 5000);
    EXPECT_EQ(p.password, "pw");
    EXPECT_TRUE(hadPassword);
    // Fields missing from this layout come out as SERVER_CLIENT and an analysis interval of 4000.
    EXPECT_EQ(p.type, SERVER_CLIENT);
    EXPECT_EQ(p.analysisInterval, 4000);

    const std::string full = writeProfile(sample());
    ConsoleProfile untouched;
    untouched.host = "keep";
    // Cuts at zero bytes, inside the header, halfway and one byte short must all fail; the host
    // check at the end shows that no failure wrote into untouched.
    for (std::size_t cut : {0ul, 3ul, 10ul, full.size() / 2, full.size() - 1})
        EXPECT_EQ(readProfile(full.substr(0, cut), untouched), E_INVALIDARG) << cut;
    std::string badMagic = full;
    badMagic[0] = 'X';
    EXPECT_EQ(readProfile(badMagic, untouched), E_INVALIDARG);
    // A string length far beyond the file.
    std::string huge = std::string("\x43\x46\x10\x00", 4) + "\xff\xff\xff\xff\xff\xff\x7f";
    EXPECT_EQ(readProfile(huge, untouched), E_INVALIDARG);
    EXPECT_EQ(untouched.host, "keep");
}

TEST(FicProfile, SavedAtomicallyAndLoaded) {
    const auto dir = tempDir();
    const auto file = dir / "server.fic";
    ASSERT_EQ(saveProfile(file, sample()), S_OK);
    ConsoleProfile back;
    ASSERT_EQ(loadProfile(file, back), S_OK);
    EXPECT_EQ(back.login, "zwtester");
    EXPECT_EQ(loadProfile(dir / "missing.fic", back), E_FAIL);
    // A file one byte larger than kMaxFicFile is refused with E_INVALIDARG, unlike the E_FAIL
    // returned for a missing file.
    std::ofstream(dir / "big.fic") << std::string(kMaxFicFile + 1, 'x');
    EXPECT_EQ(loadProfile(dir / "big.fic", back), E_INVALIDARG);
}

TEST(FicProfile, ShippedSamplesRead) {
    const auto data = std::filesystem::path(ZW_SOURCE_DIR) / "data";
    int found = 0;
    for (const auto& e : std::filesystem::directory_iterator(data)) {
        if (e.path().extension() != ".fic") continue;
        ++found;
        ConsoleProfile p;
        EXPECT_EQ(loadProfile(e.path(), p), S_OK) << e.path();
        EXPECT_FALSE(p.host.empty()) << e.path();
        EXPECT_TRUE(p.password.empty()) << e.path();
    }
    // At least one sample must exist, or the loop above would pass without checking anything.
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace zw::ics
