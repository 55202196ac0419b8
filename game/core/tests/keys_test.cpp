/*
 * Checks the 32- and 16-bit key tables at fixed rows and over all 1024 entries, and checks that
 * pieceKeyIndex lands three pieces on known rows. It also regenerates the key table header with
 * the generator script and requires the committed copy to match it exactly. Finally it checks
 * castleRights against a table of castle bytes.
 */
#include "zw/chess/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zw::chess {
namespace {

// Spot-checks table values by index, then checks that pieceKeyIndex sends the three pieces named
// below onto three of those indices.
TEST(KeyTables, FixedRowsOfTheBookFormat) {
    struct Row {
        int index;
        std::uint32_t t32;
    };
    for (const Row& r : {Row{38, 0x45EAD0D1}, Row{998, 0x6F3CAD0E}, Row{161, 0x2C683359},
                         Row{1024, 0x1A18B5D8}, Row{1039, 0x17767028}})
        EXPECT_EQ(kKeyTable32[r.index], r.t32) << r.index;
    EXPECT_EQ(kKeyTable16[38], 0x428B);
    EXPECT_EQ(kKeyTable16[998], 0x2784);
    // The fixed rows are the e1 White king, e8 Black king and e2 White pawn.
    EXPECT_EQ(pieceKeyIndex(0x04, 0xF6), 38);
    EXPECT_EQ(pieceKeyIndex(0x74, 0xEE), 998);
    EXPECT_EQ(pieceKeyIndex(0x14, 0x11), 161);
}

// Entries whose low three bits are 0 or 7 must be zero in the 32-bit table and all others nonzero,
// while the 16-bit table has no zero entry at all.
TEST(KeyTables, ZeroOnlyForUnusedPieceTypes) {
    for (int i = 0; i < 1024; ++i) {
        const int type = i & 7;
        if (type == 0 || type == 7)
            EXPECT_EQ(kKeyTable32[i], 0u) << i;
        else
            EXPECT_NE(kKeyTable32[i], 0u) << i;
        EXPECT_NE(kKeyTable16[i], 0u) << i;
    }
    // The highest square with all low bits set reaches index 1023, the last of the 1024 entries
    // checked above.
    EXPECT_EQ(pieceKeyIndex(0x77, 0xEE) | 7, 1023);
}

TEST(KeyTables, CommittedHeaderMatchesGenerator) {
    const std::string script = ZW_SOURCE_DIR "/game/core/tools/gen_key_tables.py";
    const std::string header = ZW_SOURCE_DIR "/game/core/include/zw/chess/key_tables.h";
    // Skips rather than fails where python3 cannot run; the regenerated copy is written under the
    // test binary directory, so the source tree is not touched.
    if (std::system("python3 --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not available to rerun the generator";
    const std::string fresh = ZW_TEST_BIN_DIR "/key_tables_regenerated.h";
    ASSERT_EQ(std::system(("python3 " + script + " " + fresh).c_str()), 0);
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Compared as whole texts, so a change in spacing or comments in the header also fails.
    EXPECT_EQ(slurp(header), slurp(fresh));
}

// The mixed bytes such as 0x0B and 0xE0 check how several set bits combine, beside the all-clear
// byte giving 15 and the all-set byte giving 0.
TEST(Keys, CastleRightsNumber) {
    struct Case {
        std::uint8_t castle;
        int rights;
    };
    for (const Case& c : {Case{0x00, 15}, Case{0x01, 13}, Case{0x02, 12}, Case{0x04, 14},
                          Case{0x08, 15}, Case{0x10, 7}, Case{0x20, 3}, Case{0x40, 11},
                          Case{0x0B, 12}, Case{0xE0, 3}, Case{0xFF, 0}})
        EXPECT_EQ(castleRights(c.castle), c.rights) << int(c.castle);
}

}  // namespace
}  // namespace zw::chess
