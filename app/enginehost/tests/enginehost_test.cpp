/*
 * Google Test cases for move text, control-character stripping, score negation, parameter blocks,
 * remembering and resolving engine choices, the fallback engine, seeding the engine list and the
 * shipped list's contents. EngineChoiceTest gives each test its own empty folder and points the
 * registry there, so stored settings do not leak between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/engine/engine_parameters.h"
#include "zw/enginehost/engine_blocks.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/enginehost/engine_text.h"
#include "zw/enginehost/hints.h"
#include "zw/profile_file.h"
#include "zw/registry.h"
#include "zw/settings/config.h"
#include "zw/settings/settings_root.h"

namespace zw {
namespace {

// The long text of `san` played in `fen`, built from the game's own move record.
std::string longText(const char* fen, const char* san) {
    CHSBRD b{};
    EXPECT_EQ(chess::readFen(fen, b), 0);
    chess::ChessPosition pos;
    EXPECT_EQ(pos.setPosition(b), 0);
    EVAR m{};
    EXPECT_EQ(chess::matchMoveText(pos, san, m), 1) << san;
    // The check marks the game object adds after playing the move.
    chess::ChessPosition after = pos;
    after.makeMatchingMove(m);
    // Mirrors how the game marks moves: 0x80 in the target square for check, 0x88 when the checked
    // side has no legal move.
    if (after.inCheck(after.sideToMove()))
        m.to = static_cast<std::uint8_t>((m.to & 0x77) | (after.hasLegalMoves() ? 0x80 : 0x88));
    return longMoveText(m, b);
}

TEST(EngineText, LongNotationOfEveryKindOfMove) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    struct Row {
        const char* fen;
        const char* san;
        const char* text;
    };
    // Each row is a position, the SAN move and the expected long text. For example, the en passant
    // capture gives "e5xd6ep", and the promotion capture with check gives "b7xa8Q+".
    const Row rows[] = {
        {start, "e4", "e2-e4"},
        {start, "Nf3", "Ng1-f3"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5xd6ep"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "bxa8=Q+", "b7xa8Q+"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O-O", "O-O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "O-O", "O-O"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Ra8", "Ra1-a8#"},
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "Kxd2", "Ke1xd2"},
    };
    for (const Row& r : rows) EXPECT_EQ(longText(r.fen, r.san), r.text) << r.san;
}

TEST(EngineText, OutsideTextCannotAddACommand) {
    EXPECT_EQ(stripControlChars("Bob\nquit"), "Bobquit");
    // CR, LF, ESC and DEL are dropped, and the tab becomes a space.
    EXPECT_EQ(stripControlChars("a\r\n\x1b[2Jb\x7f\tc"), "a[2Jb c");
    EXPECT_EQ(stripControlChars("Łukasz Ünal"), "Łukasz Ünal");  // UTF-8 stays
}

TEST(EngineText, ScoresTurnToWhitesViewWithoutOverflow) {
    MAINVAR l{};
    l.score = -32768;
    // −32768 has no positive 16-bit counterpart, so negation stops at 32767.
    EXPECT_EQ(HintMainVar(l, true).line.score, 32767);
    l.score = 150;
    EXPECT_EQ(HintMainVar(l, true).line.score, -150);
    EXPECT_EQ(HintMainVar(l, false).line.score, 150);
}

TEST(EngineBlocks, PieceLettersAreTheTenByteRecordAlone) {
    const auto block = pieceLetterBlock(" SLTDK");
    std::vector<ParamRecord> records;
    ASSERT_EQ(parseParameters(block.data(), block.size(), records), S_OK);
    ASSERT_EQ(records.size(), 1u);
    // Ten bytes hold the single record; the six letters start two bytes into its data.
    EXPECT_EQ(block.size(), 10);
    EXPECT_EQ(records[0].code, PAR_PIECE_LETTERS);
    EXPECT_EQ(std::string(records[0].data.begin() + 2, records[0].data.end()), " SLTDK");
    // Short or long letter sets still make exactly six letters.
    EXPECT_EQ(pieceLetterBlock(" NB").size(), 10);
    EXPECT_EQ(pieceLetterBlock(" NBRQKXYZ").size(), 10);
}

TEST(EngineBlocks, BrainOptions) {
    auto codes = [](const ParameterBlock& b) {
        std::vector<ParamRecord> records;
        EXPECT_EQ(parseParameters(b.data(), b.size(), records), S_OK);
        std::vector<int> out;
        for (auto& r : records) out.push_back(r.code);
        return out;
    };
    const auto none = brainOptionsBlock(nullptr);
    // Nine records in 19 bytes: the marker 13 first, then the fixed defaults.
    EXPECT_EQ(none.size(), 19);
    EXPECT_EQ(codes(none), (std::vector<int>{13, 1, 16, 3, 5, 14, 18, 22, 21}));

    CConfigBrain brain;
    brain.setDefaults();
    for (int i = 0; i < 8; ++i) brain.setByte(i, 0);
    // With every option byte zero, each option sends its off code, and hashing comes last.
    EXPECT_EQ(codes(brainOptionsBlock(&brain)),
              (std::vector<int>{13, 2, 16, 6, 15, 19, 22, 21, 4}));
    brain.setByte(CConfigBrain::PermanentBrain, 1);
    brain.setByte(CConfigBrain::AnalysisMode, 1);
    brain.setByte(CConfigBrain::BookOptions, 0x02);  // the engine's own books
    brain.setByte(CConfigBrain::UserBook, 1);
    brain.setByte(CConfigBrain::UserBookPriority, 1);
    brain.setByte(CConfigBrain::IgnoreFiftyMoves, 1);
    brain.setByte(CConfigBrain::UseEndgameDatabases, 1);
    brain.setByte(CConfigBrain::TranspositionTables, 1);
    // With every option on, the fifty-move code is the off code, because its byte means "ignore".
    EXPECT_EQ(codes(brainOptionsBlock(&brain)),
              (std::vector<int>{13, 1, 17, 5, 14, 18, 23, 20, 3}));
}

class EngineChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is deleted and recreated, so an earlier run leaves nothing behind.
        dir_ = std::filesystem::path(ZW_TEST_BIN_DIR) / "enginehost" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        setRegistryDir(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(EngineChoiceTest, RememberedChoiceAndCommandLine) {
    SettingsRoot settings(currentUser(), "Velmora", "Zugwerk 6.0");
    // With nothing stored, the default class comes back with an empty sub-key.
    EXPECT_EQ(rememberedChoice(settings), (EngineChoice{kDefaultEngineClass, ""}));
    ASSERT_EQ(storeChoice(settings, {"Relayon.ChessIf6", "Stockfish"}), S_OK);
    EXPECT_EQ(rememberedChoice(settings), (EngineChoice{"Relayon.ChessIf6", "Stockfish"}));
    // Arguments override the stored values without changing them.
    EXPECT_EQ(rememberedChoice(settings, std::string("{BFC01AD1-3A62-4D31-9888-117614D509AE}"),
                               std::string("Fairy-Max")),
              (EngineChoice{"{BFC01AD1-3A62-4D31-9888-117614D509AE}", "Fairy-Max"}));
    EXPECT_EQ(engineSection({"{X}", "Stockfish"}), "{X}\\Stockfish");
    EXPECT_EQ(engineSection({"{X}", ""}), "{X}");
    Clsid c;
    EXPECT_EQ(resolveClass("{BFC01AD1-3A62-4D31-9888-117614D509AE}", c), S_OK);
    EXPECT_NE(resolveClass("{not a guid", c), S_OK);
    EXPECT_NE(resolveClass("No.Such.Class", c), S_OK);
}

TEST_F(EngineChoiceTest, FallbackIsTheFirstEngineThatExists) {
    ProfileFile ini(dir_ / "relayon.ini");
    // "Gone" is skipped because its executable is missing; "Shell" is the first that exists, so
    // "Later" is never reached.
    ini.setString("Gone", "EnginePath", "/nonexistent/engine");
    ini.setString("Gone", "Protocol", "16");
    ini.setString("Shell", "EnginePath", "/bin/sh");
    ini.setString("Shell", "Protocol", "2");
    ini.setString("Later", "EnginePath", "/bin/true");
    ASSERT_EQ(ini.save(), S_OK);
    auto choice = firstInstalledEngine(dir_);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->subKey, "Shell");
    // A folder without a list gives no choice.
    EXPECT_FALSE(firstInstalledEngine(dir_ / "missing"));
}

TEST_F(EngineChoiceTest, FirstRunGetsTheShippedListOnce) {
    const auto shipped = std::filesystem::path(ZW_SOURCE_DIR) / "data/relayon.ini";
    const auto profiles = dir_ / "engines";
    // The first call copies the list because none exists yet.
    ASSERT_EQ(seedEngineList(profiles, shipped), S_OK);
    ProfileFile ini(profiles / "relayon.ini");
    ASSERT_EQ(ini.load(), S_OK);
    ini.setString("Mine", "EnginePath", "/bin/sh");
    ASSERT_EQ(ini.save(), S_OK);
    // The user's list is never replaced.
    EXPECT_EQ(seedEngineList(profiles, shipped), S_FALSE);
    ProfileFile again(profiles / "relayon.ini");
    ASSERT_EQ(again.load(), S_OK);
    EXPECT_EQ(again.getString("Mine", "EnginePath", ""), "/bin/sh");
    // A missing shipped list is a failure.
    EXPECT_NE(seedEngineList(dir_ / "other", dir_ / "no-such-list.ini"), S_OK);
}

TEST(ShippedEngineList, StockfishFirstAndEveryProtocolKnown) {
    ProfileFile ini(std::filesystem::path(ZW_SOURCE_DIR) / "data/relayon.ini");
    ASSERT_EQ(ini.load(), S_OK);
    const auto sections = ini.sections();
    ASSERT_FALSE(sections.empty());
    // The shipped list must name the default engine in its first section.
    EXPECT_EQ(sections.front(), "Stockfish");
    for (const auto& s : sections) {
        if (s.empty()) continue;
        const std::string p = ini.getString(s, "Protocol", "");
        // Every engine uses protocol 16 or 2, and its path starts under /usr/games/, either bare
        // or after a quote.
        EXPECT_TRUE(p == "16" || p == "2") << s;
        EXPECT_EQ(ini.getString(s, "EnginePath", "").rfind("/usr/games/", 0) == 0 ||
                      ini.getString(s, "EnginePath", "").rfind("\"/usr/games/", 0) == 0,
                  true)
            << s;
    }
}

}  // namespace
}  // namespace zw
