// The engine views fed by a real engine through the adapter and the controller.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "views_fixture.h"
#include "zw/component.h"
#include "zw/engine/level_ms.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/profile_file.h"
#include "zw/views/engine_output_view.h"
#include "zw/views/moves_view.h"
#include "zw/views/stats_view.h"

namespace zw {
namespace {

// The relay library is taken from the build's stage folder; the test skips when it or Stockfish is
// missing.
const std::string kRelayon = std::string(ZW_STAGE_DIR) + "/librelayon.so";
const char* const kStockfish = "/usr/games/stockfish";

TEST(EngineViews, StockfishInMultiLineModeFillsTheStatisticsView) {
    const auto home = std::filesystem::path(ZW_TEST_BIN_DIR) / "views" / "engine";
    // The private home comes first, so the registered server and the profile stay out of the real
    // home.
    test::usePrivateHome(home);
    test::ensureWidgetApp("views_engine_tests");
    if (!std::filesystem::exists(kRelayon)) GTEST_SKIP() << kRelayon << " is not built";
    if (!std::filesystem::exists(kStockfish)) GTEST_SKIP() << kStockfish << " is not installed";
    ASSERT_EQ(registerServer(kRelayon), S_OK);
    const auto profiles = home / "engines";
    std::filesystem::create_directories(profiles);
    {
        // Section sf points the relay at the Stockfish binary; the block ends before the host
        // loads the profile folder.
        ProfileFile ini(profiles / "relayon.ini");
        ini.load();
        ini.setString("sf", "EnginePath", kStockfish);
        ini.setString("sf", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);
    }
    auto apartment = QtApartment::create();
    EngineHost host(apartment);
    EngineSetup setup;
    setup.profileDir = profiles;
    LEVEL level{};
    // A fixed depth of 10 bounds each search.
    level.mode = LEVEL_DEPTH;
    level.depth1 = 10;
    setup.level = level;
    ASSERT_EQ(host.load(EngineChoice{CLSID_CChessRelayon6.toString(), "sf"}, setup), S_OK)
        << host.lastError();
    // Three lines from the engine, matching the three rows set on the statistics view below.
    ASSERT_EQ(host.putFeature(FEATURE_MULTIVAR_MODE, "3"), S_OK);

    GameController controller(host, createGame());
    CStatsView stats;
    CEngineOutputView output;
    CMovesView moves(controller);
    stats.setLineCount(3);
    controller.addView(&stats);
    controller.addView(&output);
    controller.addView(&moves);
    // One side is the computer and the other a player, so starting the game sets the engine
    // searching.
    ASSERT_EQ(controller.setPlayMode(MODE_COMPUTER, MODE_PLAYER), 0);
    controller.startGame();
    std::int32_t count = 0;
    // Pumps the apartment's events until the game holds one move, for up to 120 seconds.
    ASSERT_TRUE(
        apartment->pumpUntil([&] { return controller.game()->Count(&count) == S_OK && count == 1; },
                             std::chrono::seconds(120)))
        << "Stockfish played no move";

    // One row per distinct first move, and at least three rows in the history.
    EXPECT_EQ(stats.linesList()->topLevelItemCount(), 3);
    EXPECT_GE(stats.historyList()->topLevelItemCount(), 3);
    // Three different first moves, each line read as moves.
    QStringList firsts;
    // Column 3 holds each line's moves; its first word is that line's first move.
    for (int i = 0; i < stats.linesList()->topLevelItemCount(); ++i) {
        const QString line = stats.linesList()->topLevelItem(i)->text(3);
        EXPECT_FALSE(line.isEmpty());
        EXPECT_FALSE(line.startsWith(' ')) << line.toStdString();
        firsts << line.section(' ', 0, 0);
    }
    firsts.removeDuplicates();
    EXPECT_EQ(firsts.size(), 3);
    EXPECT_GE(output.text().count('\n'), 3);
    // The engine's move reached the moves list.
    std::int32_t m = 0;
    controller.game()->Moves(0, &m);
    EXPECT_TRUE(moves.toPlainText().startsWith("1. ")) << moves.toPlainText().toStdString();
    EXPECT_GT(moves.entrySpan(0).second, 3);
}

}  // namespace
}  // namespace zw
