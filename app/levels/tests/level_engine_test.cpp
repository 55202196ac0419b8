// Shipped level files reach a real engine through the adapter as the time
// controls their names promise.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "zw/levels/level_file.h"

namespace zw::levels {
namespace {

namespace fs = std::filesystem;
using relayon::test::EngineSpec;
using relayon::test::EngineTest;

constexpr const char* kStockfish = "/usr/games/stockfish";

TEST_F(EngineTest, ShippedLevelsReachStockfish) {
    REQUIRE_ENGINE(kStockfish);
    writeProfile("sf", EngineSpec{"Stockfish", kStockfish, "", 16});
    ASSERT_EQ(start("sf"), S_OK);
    const fs::path root = fs::path(ZW_SOURCE_DIR) / "data" / "levels";
    const struct {
        const char* file;
        const char* go;
    } cases[] = {
        {"Fixed depth/5 ply.ini", "go depth 5"},
        {"Fixed time per move/1 second.ini", "go movetime 1000"},
        {"Increment/1 minute + 1 second.ini", "go wtime 60000 btime 60000 winc 1000 binc 1000"},
        {"Tournament/30 moves in 30 minutes, then 15 moves in 15 minutes.ini",
         "go wtime 1800000 btime 1800000 movestogo 30"},
        {"Game in/1 minute.ini", "go wtime 60000 btime 60000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LEVEL level{};
        std::string error;
        ASSERT_TRUE(readLevelFile(root / c.file, level, error)) << error;
        ASSERT_EQ(engine_->NewGame(), S_OK);
        game_.reset();
        ASSERT_EQ(engine_->put_LEVEL(&level), S_OK);
        engine_->StartGame();
        // Long controls would think for minutes: the go line is all we need, then a move now.
        const std::size_t before = site_->moves.size();
        ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
        EXPECT_TRUE(pumpUntil([&] { return lastLineWith("go ") == c.go; }, 20000))
            << lastLineWith("go ");
        pump(200);
        engine_->MoveNow();
        ASSERT_TRUE(pumpUntil([&] { return site_->moves.size() > before; }, 30000)) << sent();
        ASSERT_GT(site_->moves.back().vlen, 0) << sent();
    }
}

}  // namespace
}  // namespace zw::levels
