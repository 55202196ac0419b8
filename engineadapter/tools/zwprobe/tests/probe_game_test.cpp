// The probe's judgement of engines' claims and its PGN tags.
#include "../probe_game.h"

#include <gtest/gtest.h>

#include "zw/chess/notation.h"

namespace zw::probe {
namespace {

// Starts from the standard position when `fen` is null, otherwise from the FEN. It then plays the
// coordinate moves in order. A failing step only records a test failure, so the game returned may
// stop short of the listed moves.
relayon::GameCopy gameFrom(const char* fen, std::vector<const char*> moves = {}) {
    relayon::GameCopy g;
    if (fen) {
        CHSBRD pos{};
        EXPECT_EQ(chess::readFen(fen, pos), 0) << fen;
        EXPECT_TRUE(g.setPosition(pos));
    }
    for (const char* m : moves) EXPECT_TRUE(g.play(std::string_view(m)).has_value()) << m;
    return g;
}

// `claimer` is the side making the claim, 0 White and 1 Black. Some cases: a resignation by Black
// gives "1-0" and stands; White conceding "0-1" at the start stands; a mate or repetition draw
// claimed in the start position does not; plain text "Black" is no claim and gives "*".
TEST(ProbeClaims, OnlyWhatThePositionBearsOutStands) {
    const auto start = gameFrom(nullptr);
    const auto foolsMate = gameFrom(nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"});
    const auto stalemate = gameFrom("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    const auto bareKings = gameFrom("8/8/4k3/8/8/4K3/8/8 w - - 0 1");
    struct Case {
        const char* label;
        // Held by reference, so each named game above must outlive the table, which it does within
        // this test.
        const relayon::GameCopy& game;
        const char* text;
        int claimer;
        const char* result;
        bool valid;
    } cases[] = {
        {"true mate", foolsMate, "0-1 {Black mates}", 1, "0-1", true},
        {"mate for the wrong side", foolsMate, "1-0 {White mates}", 0, "1-0", false},
        {"mate at the start", start, "1-0 {White mates}", 0, "1-0", false},
        {"claimer concedes", start, "0-1 {White gives up}", 0, "0-1", true},
        {"resignation", start, "resign", 1, "1-0", true},
        {"stalemate", stalemate, "1/2-1/2 {Stalemate}", 0, "1/2-1/2", true},
        {"bare kings", bareKings, "Draw by insufficient material", 1, "1/2-1/2", true},
        {"draw at the start", start, "1/2-1/2 {Draw by repetition}", 0, "1/2-1/2", false},
        {"no claim", start, "Black", 0, "*", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Claim claim = checkClaim(c.game, c.text, c.claimer);
        EXPECT_EQ(claim.result, c.result);
        EXPECT_EQ(claim.valid, c.valid);
    }
}

// Quote becomes backslash-quote and backslash becomes a double backslash; newline and tab are
// removed outright, not replaced by blanks; ordinary text passes unchanged.
TEST(ProbePgn, TagValuesAreEscaped) {
    EXPECT_EQ(pgnTagValue(R"(Deep "Q" \ 1.0)"), R"(Deep \"Q\" \\ 1.0)");
    EXPECT_EQ(pgnTagValue("two\nlines\t"), "twolines");
    EXPECT_EQ(pgnTagValue("Stockfish 16"), "Stockfish 16");
}

}  // namespace
}  // namespace zw::probe
