// The program folder's "eco.bkx", compiled at build time, names the positions of the
// system's ECO source for the game object: the compiler's keys and the lookup's agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zw/partitur/partitur.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolderEco, NamesTheSourcesPositionsForTheGameObject) {
    const fs::path compiled = fs::path(ZW_STAGE_DIR) / "eco.bkx";
    if (!fs::exists(ZW_ECO_SOURCE)) GTEST_SKIP() << "no ECO source at " << ZW_ECO_SOURCE;
    ASSERT_TRUE(fs::exists(compiled)) << compiled;
    const fs::path home = fs::temp_directory_path() / ("zw_ecobkx_" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("ZW_REGISTRY_DIR", (home / "registry").c_str(), 1);

    auto game = CPartitur::create();
    ASSERT_EQ(game->put_ECOCodeDatabase(compiled.string()), S_OK);
    struct Case {
        const char* pgn;
        const char* name;
    };
    const Case cases[] = {
        {"1. b4 *", "A00 Polish (Sokolsky) opening"},
        {"1. e4 c5 *", "B20 Sicilian defence"},
        {"1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 *", "B90 Sicilian Najdorf"},
        // The same position by another order of moves.
        {"1. Nf3 d6 2. e4 c5 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 *", "B90 Sicilian Najdorf"},
        {"1. h4 h5 2. a4 a5 *", ""},
        {"*", ""},  // the source's opening comment names nothing
    };
    for (const auto& c : cases) {
        ASSERT_EQ(game->put_PGN(c.pgn), S_OK) << c.pgn;
        std::string name = "unset";
        EXPECT_EQ(game->get_ECOCodeText(&name), S_OK) << c.pgn;
        EXPECT_EQ(name, c.name) << c.pgn;
    }
    fs::remove_all(home);
}

}  // namespace
}  // namespace zw::test
