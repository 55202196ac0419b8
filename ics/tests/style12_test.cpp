/*
 * Tests parseStyle12 and the Style12 record it returns: reading fields, building a FEN from board
 * rows and flags, counting plies, and giving the previous move in coordinates. Malformed lines
 * must be refused. Lines are passed without the "<12> " prefix, which is why board12 output is cut
 * with substr(5).
 */
#include "zw/ics/style12.h"

#include <gtest/gtest.h>

#include "recording.h"

namespace zw::ics {
namespace {

TEST(Style12, ReadsFieldsAndBuildsFen) {
    const std::string line =
        "r-bq-rk- pp-nppbp -----np- --pp---- ---P---- --PBPN-- PP-N-PPP R-BQR-K- B -1 0 0 0 0 2 2 "
        "bbbb Simpan -2 3 0 39 39 177 171 8 R/f1-e1 (0:00.023) Re1 0 0 0";
    const auto b = parseStyle12(line);
    ASSERT_TRUE(b);
    // Black to move, no castling flags set, half-move count 2 and move 8 give "b - - 2 8".
    EXPECT_EQ(b->fen(), "r1bq1rk1/pp1nppbp/5np1/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQR1K1 b - - 2 8");
    EXPECT_EQ(b->game, 2);
    EXPECT_EQ(b->white, "bbbb");
    EXPECT_EQ(b->relation, -2);
    EXPECT_EQ(b->blackSeconds, 171);
    // Move 8 with Black to move: (8 - 1) * 2 + 1 = 15.
    EXPECT_EQ(b->ply(), 15);
    EXPECT_EQ(b->previousMove(), "f1e1");
}

TEST(Style12, EnPassantCastlingAndMoves) {
    using testing::board12;
    const auto b = parseStyle12(
        board12(testing::kAfterE4E5Rows, 'W', 1, "a", "b", 0, 60, 60, 1, "P/e7-e5", "e5", 4)
            .substr(5));
    ASSERT_TRUE(b);
    // dp 4 with White to move makes e6 the en passant square.
    EXPECT_EQ(b->fen().substr(b->fen().find(' ')), " w KQkq e6 0 1");
    struct Case {
        const char *verbose, *shortMove, *move;
    } cases[] = {
        {"P/e7-e8=Q", "e8=Q", "e7e8q"}, {"P/e7-e8", "e8=N", "e7e8n"}, {"o-o", "O-O", "O-O"},
        {"o-o-o", "O-O-O", "O-O-O"},    {"none", "none", ""},         {"P/z9-e4", "e4", ""},
    };
    // A promotion missing from the verbose form takes its piece from the short move (e8=N gives
    // n). Castling stays O-O, and "none" or an impossible square gives an empty move.
    for (const auto& c : cases) {
        Style12 s;
        s.verboseMove = c.verbose;
        s.shortMove = c.shortMove;
        EXPECT_EQ(s.previousMove(), c.move) << c.verbose;
    }
}

TEST(Style12, MalformedLinesAreRefused) {
    const char* bad[] = {
        "",
        "rnbqkbnr pppppppp",
        // a row of nine squares
        "rnbqkbnrr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 1 1 1 0 1 "
        "a b 0 5 0 39 39 60 60 1 none (0:00) none 0",
        // side "X"
        "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR X -1 1 1 1 1 0 1 "
        "a b 0 5 0 39 39 60 60 1 none (0:00) none 0",
        // a number that is not one
        "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR W -1 1 1 1 1 0 1x "
        "a b 0 5 0 39 39 60 60 1 none (0:00) none 0",
    };
    // A row of nine squares, an unknown side letter and a number with trailing text are each
    // refused.
    for (const char* line : bad) EXPECT_FALSE(parseStyle12(line)) << line;
}

}  // namespace
}  // namespace zw::ics
