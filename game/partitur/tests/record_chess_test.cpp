// The game record on the chess core: insertion, marks, editing, positions.
#include <gtest/gtest.h>

#include "record_fuzz.h"
#include "record_helpers.h"

namespace zw::test {
namespace {

constexpr const char* kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// One scripted game: `ops` is the script run() executes, `list` the expected move-list text,
// `cursor` the expected element index of the cursor, and `last` the status of the script's final
// call.
struct ChessCase {
    const char* name;
    std::string ops;
    const char* list;
    std::int32_t cursor;
    Status last;
};

TEST(RecordChess, VariationsDeletionAndPromotion) {
    auto names = makeChessBoard();
    // Element indices: e4 0, e5 1, open 2, c5 3, Nf3 4, close 5, Nf3 6; the x: and p: cases below
    // refer to these indices.
    const std::string main = "i:e4 i:e5 < i:c5 i:Nf3 g:1 i:Nf3";  // e4 e5 ( c5 Nf3 ) Nf3
    // Going back to e4 and inserting e5 finds the existing e5 at index 1. Deleting at 3 removes
    // the whole variation, at 4 only the variation's tail, and at 1 everything from e5 on.
    // Promoting at 3 swaps c5 with e5.
    const ChessCase cases[] = {
        {"first variation", "i:e4 i:e5 < i:c5", "e4 e5 ( c5 )", 3, 3},
        {"InsertMove finds the existing move", "i:e4 i:e5 < i:c5 < i:e5", "e4 e5 ( c5 )", 1, 1},
        {"InsertMove2 without check adds a variation", "i:e4 i:e5 < i:c5 < I:e5",
         "e4 e5 ( c5 ) ( e5 )", 6, 6},
        {"long algebraic and other letters match", "i:e2-e4 i:e7e5 i:Sg1f3", "e4 e5 Nf3", 2, 2},
        {"illegal move leaves the game", "i:e4 i:e4", "e4", 0, E_FAIL},
        {"ambiguous move leaves the game", "i:Nc3 i:Nc6 i:Ne4 i:Ne5 i:Nf3 i:Nf6 i:Ng5",
         "Nc3 Nc6 Ne4 Ne5 Nf3 Nf6", 5, E_FAIL},
        {"the built game", main, "e4 e5 ( c5 Nf3 ) Nf3", 6, 6},
        {"delete the first move of a variation", main + (" x:3"), "e4 e5 Nf3", 2, S_OK},
        {"delete inside a variation", main + (" x:4"), "e4 e5 ( c5 ) Nf3", 5, S_OK},
        {"delete in the main line", main + (" x:1"), "e4", 0, S_OK},
        {"promote", main + (" p:3"), "e4 c5 ( e5 Nf3 ) Nf3", 4, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPartitur g;
        EXPECT_EQ(run(g, c.ops), c.last);
        EXPECT_EQ(listText(g, *names), c.list);
        EXPECT_EQ(cursorOf(g), c.cursor);
        // Every case must also agree with the independent replay in brokenInvariant.
        EXPECT_EQ(brokenInvariant(g, makeChessBoard), "");
    }
}

TEST(RecordChess, PromotedVariationIsFoundByPosition) {
    CPartitur g;
    // After promotion the list is e4 c5 ( e5 Nf3 ) Nf3, elements 0 to 6.
    run(g, "i:e4 i:e5 < i:c5 i:Nf3 g:1 i:Nf3 p:3");
    const char* afterC5 = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2";
    struct Case {
        std::int32_t ix;
        const char* fen;
        Status status;
        std::int32_t index;
    };
    // The search starts at ix, where -1 means the start position, and includes ix itself. A miss
    // gives E_FAIL; an ix outside -1..6 or an unreadable FEN gives E_INVALIDARG. Both write index
    // -2.
    const Case cases[] = {
        {-1, afterC5, S_OK, 1},
        {1, afterC5, S_OK, 1},
        {2, afterC5, E_FAIL, -2},
        {-1, kInitial, S_OK, -1},
        {0, kInitial, E_FAIL, -2},
        {-2, afterC5, E_INVALIDARG, -2},
        {7, afterC5, E_INVALIDARG, -2},
        {-1, "not a fen", E_INVALIDARG, -2},
        {-1, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", S_OK, 3},
    };
    // The last case finds index 3 inside the variation. Its FEN writes '-' where get_Position
    // writes e6 after e4 e5, yet it still matches, so the comparison is not of FEN text.
    for (const auto& c : cases) {
        std::int32_t index = 99;
        EXPECT_EQ(g.FindPosition(c.ix, c.fen, &index), c.status) << c.ix << " " << c.fen;
        EXPECT_EQ(index, c.index) << c.ix << " " << c.fen;
    }
}

TEST(RecordChess, CheckAndMateBitsAndCodes) {
    struct Case {
        const char* ops;
        std::int32_t ix;
        std::uint32_t move;  // from, to, flags, capture from the lowest byte
    };
    // The capture word holds 0x09 in its highest byte, above from 0x34, to 0x43 and flags 0x01.
    const Case cases[] = {
        {"i:f3 i:e5 i:g4 i:Qh4#", 3, 0x0005BF73u},  // d8-h4 mate: to 0x37 | 0x88
        {"i:f3 i:e5 i:g4 i:Qh4", 3, 0x0005BF73u},   // the mark is the record's, not the text's
        {"i:e4 i:d6 i:Bb5+", 2, 0x0003C105u},       // f1-b5 check: to 0x41 | 0x80
        {"i:e4 i:d5 i:exd5", 2, 0x09014334u},       // a capture keeps the taken piece
        {"i:e4", 0, 0x00013414u},
    };
    for (const auto& c : cases) {
        CPartitur g;
        run(g, c.ops);
        std::int32_t mv = 0;
        ASSERT_EQ(g.Moves(c.ix, &mv), S_OK) << c.ops;
        EXPECT_EQ(static_cast<std::uint32_t>(mv), c.move) << c.ops << std::hex << " got " << mv;
    }
    CPartitur g;
    run(g, "i:e4 i:e5 i:Nf3");
    auto el = g.elementsSnapshot();
    EXPECT_EQ(el[0].code, 13);  // e2-e4 after Nb1, Ng1 and the a- to d-pawns in sorted order
}

TEST(RecordChess, RepetitionTest) {
    struct Case {
        const char* ops;
        Status status;
    };
    // Stepping back leaves only two occurrences. A pawn move splits the count, so knight shuffles
    // after e4 e5 reach three occurrences but those before it do not.
    const Case cases[] = {
        {"i:Nf3 i:Nf6 i:Ng1 i:Ng8 i:Nf3 i:Nf6 i:Ng1 i:Ng8", S_OK},  // counts the initial position
        {"i:Nf3 i:Nf6 i:Ng1 i:Ng8", S_FALSE},
        {"i:Nf3 i:Nf6 i:Ng1 i:Ng8 i:Nf3 i:Nf6 i:Ng1 i:Ng8 <", S_FALSE},
        {"i:e4 i:e5 i:Nf3 i:Nf6 i:Ng1 i:Ng8 i:Nf3 i:Nf6 i:Ng1 i:Ng8", S_OK},
        {"i:Nf3 i:Nf6 i:Ng1 i:Ng8 i:e4 i:e5 i:Nf3 i:Nf6 i:Ng1 i:Ng8", S_FALSE},
        {"", S_FALSE},
    };
    for (const auto& c : cases) {
        CPartitur g;
        run(g, c.ops);
        std::int16_t out = 0;
        // get_Scores(-2) answers S_OK once the cursor's position has occurred three times,
        // counting the start, and S_FALSE otherwise; each case writes -32767.
        EXPECT_EQ(g.get_Scores(-2, &out), c.status) << c.ops;
        EXPECT_EQ(out, -32767);
    }
}

TEST(RecordChess, Positions) {
    CPartitur g;
    std::string fen;
    run(g, "i:e4 i:e5 i:Nf3");
    g.get_Position(&fen);
    EXPECT_EQ(fen, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    g.get_StartPosition(&fen);
    EXPECT_EQ(fen, kInitial);
    EXPECT_EQ(g.put_StartPosition("8/8/8/8/8/8/8/K6k w - - 0 1"), S_OK);
    g.get_StartPosition(&fen);
    // While the game holds moves, the call returns S_OK yet the start reads back unchanged.
    EXPECT_EQ(fen, kInitial);
    std::int16_t color = -1;
    g.CurrentColor(&color);
    // 1 stands for Black to move, after e4 e5 Nf3.
    EXPECT_EQ(color, 1);

    // Unreadable and refused positions change nothing.
    EXPECT_EQ(g.put_Position("garbage"), S_FALSE);
    EXPECT_EQ(g.put_Position("4k3/8/8/8/8/8/8/4KQ2 b - - 0 1"),
              S_OK);  // Black to move, in check: fine
    EXPECT_EQ(g.put_Position("4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1"),
              E_FAIL);  // Black in check, White to move
    g.get_Position(&fen);
    EXPECT_EQ(fen, "4k3/8/8/8/8/8/8/4KQ2 b - - 0 1");

    const char* blackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 10";
    // Setting a position empties the move list, makes that position the start and puts the cursor
    // at -1.
    ASSERT_EQ(g.put_Position(blackToMove), S_OK);
    std::int32_t n = -1, ply = -1;
    g.Count(&n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(cursorOf(g), -1);
    EXPECT_EQ(g.InsertMove("e5"), 0);
    EXPECT_EQ(g.InsertMove("Nf3"), 1);
    g.PlyNumber(0, &ply);
    // With Black to move first, the first move is ply 1 rather than 0, and the full-move number
    // runs on from 10 to 11.
    EXPECT_EQ(ply, 1);
    g.PlyNumber(1, &ply);
    EXPECT_EQ(ply, 2);
    g.get_Position(&fen);
    EXPECT_EQ(fen, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 11");
    g.get_StartPosition(&fen);
    EXPECT_EQ(fen, blackToMove);
    EXPECT_EQ(brokenInvariant(g, makeChessBoard), "");
    g.Clear();
    g.get_Position(&fen);
    EXPECT_EQ(fen, kInitial);
}

TEST(RecordChess, ValidMovesAndValidateMove) {
    CPartitur g;
    std::int32_t n = 0, mv = 0;
    EXPECT_EQ(g.ValidMoves(-1, &n), S_OK);
    // ValidMoves(-1) writes the count of legal moves, 20 from the initial position; indices 0 to
    // count-1 each write one packed move.
    EXPECT_EQ(n, 20);
    for (std::int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(g.ValidMoves(i, &mv), S_OK);
        EXPECT_EQ(mv & 0x8000, 0) << "no opening move gives check";
    }
    EXPECT_EQ(g.ValidMoves(20, &mv), S_FALSE);
    // Indices past the count, or below -1, answer S_FALSE.
    EXPECT_EQ(g.ValidMoves(-2, &mv), S_FALSE);

    // Two knights reach d2: the stored and handed-out move carries the file mark.
    ASSERT_EQ(g.put_Position("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1"), S_OK);
    g.ValidMoves(-1, &n);
    bool seen = false;
    for (std::int32_t i = 0; i < n; ++i) {
        g.ValidMoves(i, &mv);
        // The 0x77 mask keeps only the square bits, here from 0x01 to 0x13. The full low byte 0x09
        // shows the extra 0x08 bit that is the file mark.
        if ((mv & 0x77) == 0x01 && ((mv >> 8) & 0x77) == 0x13) {
            EXPECT_EQ(mv & 0xFF, 0x09);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    struct Case {
        const char* text;
        Status status;
        std::uint32_t move;
    };
    // Nd2 is ambiguous and refused. Unreachable squares, empty text and unreadable text all write
    // 0; only empty text answers E_INVALIDARG.
    const Case cases[] = {{"Nbd2", S_OK, 0x00021309u}, {"Nd2", S_FALSE, 0},
                          {"Nd3", S_FALSE, 0},         {"Ne3", S_OK, 0x00022405u},
                          {"Ke2", S_OK, 0x00061404u},  {"Ng5", S_FALSE, 0},
                          {"", E_INVALIDARG, 0},       {"xyz", S_FALSE, 0}};
    for (const auto& c : cases) {
        mv = 77;
        EXPECT_EQ(g.ValidateMove(c.text, &mv), c.status) << c.text;
        EXPECT_EQ(static_cast<std::uint32_t>(mv), c.move) << c.text;
    }
    g.Count(&n);
    // ValidateMove only checks the text, so none of these calls added a move.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(g.InsertMove("Nbd2"), 0);
    g.Moves(0, &mv);
    EXPECT_EQ(static_cast<std::uint32_t>(mv), 0x00021309u);
}

TEST(RecordFuzz, ChessMovesKeepEveryInvariant) {
    auto names = makeChessBoard();
    // Twelve seeds of 250 random steps each, with every invariant checked after each step.
    fuzzRecord(makeChessBoard, *names, 12, 250);
}

}  // namespace
}  // namespace zw::test
