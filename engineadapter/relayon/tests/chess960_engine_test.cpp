// Chess960 games with real engines through both drivers: the variant reaches the
// engine (UCI_Chess960, "variant fischerandom"), castling goes out as the king
// taking its rook and comes back in any form the engines write.
#include "engine_fixture.h"
#include "zw/chess/castling.h"

namespace zw::relayon::test {
namespace {

struct Case {
    EngineSpec spec;
    std::map<std::string, std::string> profile;
    const char* variantLine;  // what tells the engine about the variant
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.spec.label;
}

const Case kCases[] = {
    {{"stockfish_uci", "/usr/games/stockfish", "", 16},
     {},
     "setoption name UCI_Chess960 value true"},
    {{"fairystockfish_uci", "/usr/games/fairy-stockfish", "", 16},
     {},
     "setoption name UCI_Chess960 value true"},
    // Fairy-Stockfish speaks xboard when that is the first command it reads.
    {{"fairystockfish_xboard", "/usr/games/fairy-stockfish", "", 2},
     {{"EditMode", "1"}},
     "variant fischerandom"},
};

class Chess960EngineTest : public EngineTest, public ::testing::WithParamInterface<Case> {};

// Both castlings are open at once and the king castles by stepping onto its rook
// or not moving at all: b1 to c1 with a1 to d1, or the rook g1 to f1.
constexpr const char* kStart = "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1";

TEST_P(Chess960EngineTest, PlaysAGameWithCastlingBothWays) {
    REQUIRE_ENGINE(GetParam().spec.path);
    writeProfile("e", GetParam().spec, GetParam().profile);
    ASSERT_EQ(start("e"), S_OK);
    ASSERT_EQ(engine_->put_Feature(FEATURE_VARIANT, "fischerandom"), S_OK);
    std::string variant;
    ASSERT_EQ(engine_->get_Feature(FEATURE_VARIANT, &variant), S_OK);
    EXPECT_EQ(variant, "chess960");
    ASSERT_EQ(engine_->NewGame(), S_OK);
    CHSBRD s{};
    chess::CastlingFiles files;
    ASSERT_EQ(chess::readFen960(kStart, s, files), 0);
    ASSERT_EQ(engine_->put_Position(&s), S_OK);
    game_.setChess960(true);
    ASSERT_TRUE(game_.setPosition(s));
    setLevel(LEVEL_DEPTH, 3);

    // The host castles first (its texts go out to the engine); the engine then
    // plays the rest, castling in its own form whenever it likes.
    doMove("O-O-O");
    int castles = 1;
    for (int ply = 1; ply < 24 && game_.hasLegalMove(); ++ply) {
        const std::string m = computeMove();
        ASSERT_FALSE(m.empty() || m == "<timeout>") << "ply " << ply << "\n" << sent();
        doMove(m);
        castles += (game_.move(game_.plies() - 1).flags & chess::kCastling) != 0;
    }
    EXPECT_NE(sent().find(GetParam().variantLine), std::string::npos) << sent();
    if (GetParam().spec.protocol == 16) {
        EXPECT_NE(sent().find("position fen " + std::string(kStart) + " moves b1a1"),
                  std::string::npos)
            << sent();
    } else {
        EXPECT_NE(sent().find("setboard " + std::string(kStart)), std::string::npos) << sent();
        // "usermove" only when the engine offered it in time.
        EXPECT_NE(sent().find("b1a1\n"), std::string::npos) << sent();
    }
    std::string position;
    CHSBRD now{};
    ASSERT_EQ(engine_->get_Position(&now), S_OK);
    EXPECT_EQ(chess::writeFen960(now, files).substr(0, 40), game_.fen().substr(0, 40));
    std::printf("%s: %d plies, %d castlings\n", GetParam().spec.label.c_str(), game_.plies(),
                castles);
}

// A UCI engine told to search only castling moves must answer with one, in its
// king-takes-rook form, which the adapter plays as castling.
TEST_P(Chess960EngineTest, EngineCastlingIsReadBack) {
    if (GetParam().spec.protocol != 16) GTEST_SKIP() << "searchmoves is UCI only";
    REQUIRE_ENGINE(GetParam().spec.path);
    writeProfile("e", GetParam().spec, GetParam().profile);
    ASSERT_EQ(start("e"), S_OK);
    ASSERT_EQ(engine_->put_Feature(FEATURE_VARIANT, "chess960"), S_OK);
    ASSERT_EQ(engine_->NewGame(), S_OK);
    CHSBRD s{};
    chess::CastlingFiles files;
    ASSERT_EQ(chess::readFen960(kStart, s, files), 0);
    ASSERT_EQ(engine_->put_Position(&s), S_OK);
    game_.setChess960(true);
    ASSERT_TRUE(game_.setPosition(s));
    setLevel(LEVEL_DEPTH, 3);
    for (const bool kingSide : {true, false}) {
        SCOPED_TRACE(kingSide ? "O-O" : "O-O-O");
        std::vector<EVAR> others;
        for (const EVAR& m : game_.legalMoves())
            if (!(m.flags & chess::kCastling) || ((m.to & 7) > (m.from & 7)) != kingSide)
                others.push_back(m);
        ASSERT_EQ(others.size() + 1, game_.legalMoves().size());
        const std::size_t before = site_->moves.size();
        ASSERT_EQ(
            engine_->StartComputerMove2(static_cast<std::int16_t>(others.size()), others.data()),
            S_OK);
        ASSERT_TRUE(pumpUntil([&] { return site_->moves.size() > before; }, 20000)) << sent();
        const MAINVAR& mv = site_->moves.back();
        ASSERT_GT(mv.vlen, 0);
        const EVAR m = mv.bstvar[0];
        EXPECT_TRUE(m.flags & chess::kCastling) << coordinateText(m);
        EXPECT_EQ(coordinateText(m), kingSide ? "b1g1" : "b1a1");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Chess960EngineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.spec.label;
                         });

}  // namespace
}  // namespace zw::relayon::test
