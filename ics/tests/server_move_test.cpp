#include "zw/ics/server_move.h"

#include <gtest/gtest.h>

namespace zw::ics {
namespace {

TEST(ServerMove, LongFormsBecomeCoordinates) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    struct Case {
        const char *in, *fen, *out;
    } cases[] = {
        {"Pb1-c3", "", "b1c3"},  // Dutch knight: the square names the piece
        {"Pe2-e4", "", "e2e4"},  // English pawn: never a knight
        {"Nb1-c3", "", "b1c3"},
        {"e7-e8D", "", "e7e8=Q"},   // Dutch queen
        {"e7xd8=P", "", "e7d8=N"},  // Dutch knight promotion
        {"e7-e8L", "", "e7e8=B"},
        {"e7e8q", "", "e7e8=Q"},
        {"O-O", "", "O-O"},
        {"0-0-0", "", "O-O-O"},
        {"Dd1-h5+", "", "d1h5"},
        {"Pc3", start.c_str(), "Nc3"},  // short Dutch knight move, a knight can go there
        {"Pe4", start.c_str(), "e4"},   // short English pawn move, no knight reaches e4
        {"Txe1", "", "Rxe1"},
        {"Lb5", "", "Bb5"},
        {"e8=D", "", "e8=Q"},
    };
    for (const auto& c : cases) EXPECT_EQ(toServerMove(c.in, c.fen), c.out) << c.in;
}

TEST(ServerMove, MoveListLinesYieldOnlyMoves) {
    struct Case {
        const char* line;
        std::vector<std::string> moves;
    } cases[] = {
        {"  1.  e4      (0:00.000)      c5      (0:00.000)", {"e4", "c5"}},
        {" 12.  Nxf7+   (0:01.200)      O-O-O   (0:02.000)", {"Nxf7+", "O-O-O"}},
        {" 40.  e8=Q    (0:00.500)", {"e8=Q"}},
        {"bobby (1500) vs. alice (1400) --- Sun Apr 12, 12:39 EDT 2009", {}},
        {"Move  bobby                   alice", {}},
        {"----  ----------------   ----------------", {}},
        {"      {Still in progress} *", {}},
        {"  3.  Qh5 ( 0:03 ) {comment} hello", {"Qh5"}},
    };
    for (const auto& c : cases) EXPECT_EQ(moveListLineMoves(c.line), c.moves) << c.line;
}

}  // namespace
}  // namespace zw::ics
