// The move list's structure and cursor bookkeeping, on a board of letter moves.
#include <gtest/gtest.h>

#include "record_helpers.h"
#include "token_board.h"

namespace zw::test {
namespace {

// Each case builds its own game, so no state carries between rows.
std::unique_ptr<CPartitur> game() {
    return std::make_unique<CPartitur>(std::make_unique<TokenBoard>());
}

// a b ( c d ) ( d ) c  -- indices 0 a, 1 b, 2 (, 3 c, 4 d, 5 ), 6 (, 7 d, 8 ), 9 c
const char* kTwoVariations = "i:a i:b < i:c i:d g:0 I:d g:1 i:c";

// ops is a run() script; list and cursor are the expected move list and current index; last is the
// final op's status. An insert's status is the new or found element's index, so it equals the
// cursor when the insert succeeds.
struct EditCase {
    const char* name;
    std::string ops;
    const char* list;
    std::int32_t cursor;
    Status last;
};

// Worked row: i:a i:b < i:c plays a and b and steps back to a. c then goes where b already
// follows, so it opens a variation after b at indices 2 to 4 and lands on 3.
TEST(RecordStructure, InsertionCasesAndEdits) {
    TokenBoard names;
    const std::string K = kTwoVariations;
    const EditCase cases[] = {
        {"append", "i:a i:b", "a b", 1, 1},
        {"new variation", "i:a i:b < i:c", "a b ( c )", 3, 3},
        {"duplicate found in main line", "i:a i:b < i:c < i:b", "a b ( c )", 1, 1},
        {"no duplicate check adds a variation", "i:a i:b < i:c < I:b", "a b ( c ) ( b )", 6, 6},
        {"duplicate found in a variation", "i:a i:b < i:c < < i:a i:c", "a b ( c )", 3, 3},
        {"continue a variation before its end", "i:a i:b < i:c i:d", "a b ( c d )", 4, 4},
        {"skip the cursor move's variations", kTwoVariations, "a b ( c d ) ( d ) c", 9, 9},
        {"skip, then duplicate", "i:a i:b < i:c g:1 i:d g:1 i:d", "a b ( c ) d", 5, 5},
        {"skip, then variation for the next", "i:a i:b < i:c g:1 i:d g:1 I:d", "a b ( c ) d ( d )",
         7, 7},
        {"illegal text changes nothing", "i:a i:z", "a", 0, E_FAIL},
        {"no move text", "i:a i:zz", "a", 0, E_FAIL},
        {"delete first move of a variation", K + (" g:4 x:3"), "a b ( d ) c", 0, S_OK},
        {"delete inside a variation", K + (" x:4"), "a b ( c ) ( d ) c", 8, S_OK},
        {"delete main line truncates", K + (" x:1"), "a", 0, S_OK},
        {"delete a marker refused", K + (" x:2"), "a b ( c d ) ( d ) c", 9, S_FALSE},
        {"delete outside refused", K + (" x:10"), "a b ( c d ) ( d ) c", 9, S_FALSE},
        {"promote first variation", K + (" g:4 p:3"), "a c ( b c ) ( d ) d", 9, S_OK},
        {"promote second variation", K + (" p:7"), "a d ( c d ) ( b c )", 8, S_OK},
        {"promote from its closing marker", K + (" p:8"), "a d ( c d ) ( b c )", 8, S_OK},
        {"move variation up", K + (" g:7 u:7"), "a b ( d ) ( c d ) c", 3, S_OK},
        {"first variation stays first", K + (" u:3"), "a b ( c d ) ( d ) c", 9, S_FALSE},
        {"main line has no variation", K + (" p:1"), "a b ( c d ) ( d ) c", 9, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = game();
        EXPECT_EQ(run(*g, c.ops), c.last);
        EXPECT_EQ(listText(*g, names), c.list);
        EXPECT_EQ(cursorOf(*g), c.cursor);
        // The position must be the replay of the cursor's path. The letter board's text is line:
        // followed by the played letters, so the san of each path element, joined in order, has to
        // equal it.
        std::string fen;
        g->get_Position(&fen);
        auto path = g->pathSnapshot();
        std::string replay = "line:";
        auto el = g->elementsSnapshot();
        for (int i : path) replay += names.san(el[static_cast<std::size_t>(i)].move);
        EXPECT_EQ(fen, replay);
    }
}

struct NavCase {
    std::int32_t from;
    const char* op;
    Status status;
    std::int32_t to;
};

// From b, mode 0 skips the variations to 9 and mode 1 enters the first one at 3. g: clamps and
// snaps: 100 gives 9, -5 gives -1, the close marker at 5 gives the move before it at 4, and the
// open marker at 6 gives the move after it at 7. The status is the index reached.
TEST(RecordStructure, Navigation) {
    const NavCase cases[] = {
        {-1, ">0", S_OK, 0},     {0, ">0", S_OK, 1},     {0, ">1", S_OK, 1},
        {1, ">0", S_OK, 9},      {1, ">1", S_OK, 3},     {3, ">0", S_OK, 4},
        {4, ">0", S_OK, 9},      {4, ">1", S_OK, 7},     {7, ">1", S_OK, 9},
        {7, ">0", S_OK, 9},      {3, ">2", S_OK, 9},     {1, ">2", S_FALSE, 1},
        {-1, ">2", S_FALSE, -1}, {9, ">0", S_FALSE, 9},  {9, ">1", S_FALSE, 9},
        {3, "<", S_OK, 0},       {9, "<", S_OK, 1},      {7, "<", S_OK, 0},
        {4, "<", S_OK, 3},       {-1, "<", S_FALSE, -1}, {9, "g:5", 4, 4},
        {9, "g:6", 7, 7},        {4, "g:100", 9, 9},     {4, "g:-5", -1, -1},
        {-1, "g:7", 7, 7},       {7, "g:4", 4, 4},       {0, ">3", E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.op);
        auto g = game();
        run(*g, kTwoVariations);
        // put_CurrentMoveIndex returns the index it lands on; every from is a move or -1, so it
        // must land exactly there.
        ASSERT_EQ(g->put_CurrentMoveIndex(c.from), c.from);
        EXPECT_EQ(run(*g, c.op), c.status);
        EXPECT_EQ(cursorOf(*g), c.to);
    }
}

TEST(RecordStructure, NestedVariationEndsWithItsParent) {
    // a b ( c d ( a ) ) c: forward in mode 1 from the inner variation reaches the
    // main line rather than cycling back into the variation it left.
    TokenBoard names;
    auto g = game();
    run(*g, "i:a i:b < i:c i:d < i:a g:1 i:c");
    ASSERT_EQ(listText(*g, names), "a b ( c d ( a ) ) c");
    g->put_CurrentMoveIndex(6);
    EXPECT_EQ(g->MoveForward(1), S_OK);
    EXPECT_EQ(cursorOf(*g), 9);
    g->put_CurrentMoveIndex(6);
    EXPECT_EQ(g->MoveForward(0), S_OK);  // leaves to the replaced move, whose line ends
    EXPECT_EQ(cursorOf(*g), 4);
}

// cursor selects the line; ply and base are passed to IndexFromPly; index is what it writes.
struct PlyCase {
    std::int32_t cursor, ply, base;
    Status status;
    std::int32_t index;
};

// Plies count from 0 along the cursor's line. From d at 4, ply 1 is c at 3; from b at 1, ply 2
// follows the main line to 9. A ply past the line's end gives S_FALSE and -1. With base 7, ply 1
// is 7 itself and ply 2 fails, while base 50 still finds 9.
TEST(RecordStructure, IndexFromPly) {
    const PlyCase cases[] = {
        {4, 2, -1, S_OK, 4},      {4, 1, -1, S_OK, 3},     {4, 0, -1, S_OK, 0},
        {1, 2, -1, S_OK, 9},      {9, 3, -1, S_FALSE, -1}, {9, -1, -1, S_OK, -1},
        {9, 11, -1, S_FALSE, -1}, {-1, 1, -1, S_OK, 1},    {-1, 2, 7, S_FALSE, -1},
        {-1, 1, 7, S_OK, 7},      {-1, 2, 50, S_OK, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cursor) + " ply " + std::to_string(c.ply));
        auto g = game();
        run(*g, kTwoVariations);
        g->put_CurrentMoveIndex(c.cursor);
        std::int32_t ix = -9;
        EXPECT_EQ(g->IndexFromPly(c.ply, c.base, &ix), c.status);
        EXPECT_EQ(ix, c.index);
    }
    // An empty list has no element for ply 0, so the lookup reports S_FALSE.
    auto empty = game();
    std::int32_t ix = 0;
    EXPECT_EQ(empty->IndexFromPly(0, -1, &ix), S_FALSE);
}

TEST(RecordStructure, PliesMarkersAndBracketLevels) {
    auto g = game();
    run(*g, kTwoVariations);
    // A marker carries the ply of the move it is an alternative to. An open marker already counts
    // as inside its variation, and a close marker is back at the outer level.
    const std::int32_t plies[] = {0, 1, 1, 1, 2, 1, 1, 1, 1, 2};
    const std::int32_t levels[] = {0, 0, 1, 1, 1, 0, 1, 1, 0, 0};
    for (std::int32_t i = 0; i < 10; ++i) {
        std::int32_t ply = -1, level = -1;
        EXPECT_EQ(g->PlyNumber(i, &ply), S_OK);
        EXPECT_EQ(ply, plies[i]) << i;
        EXPECT_EQ(g->BracketLevel(i, &level), S_OK);
        EXPECT_EQ(level, levels[i]) << i;
    }
    std::int32_t v = 0;
    EXPECT_EQ(g->PlyNumber(10, &v), S_FALSE);
    EXPECT_EQ(g->BracketLevel(-1, &v), S_FALSE);
    // Markers read as fixed values: the open marker is 0x0000FFFF and the close marker 0x0001FFFF,
    // so bit 16 tells them apart.
    EXPECT_EQ(g->Moves(2, &v), S_OK);
    EXPECT_EQ(static_cast<std::uint32_t>(v), 0x0000FFFFu);
    EXPECT_EQ(g->Moves(5, &v), S_OK);
    EXPECT_EQ(static_cast<std::uint32_t>(v), 0x0001FFFFu);
    EXPECT_EQ(g->Moves(10, &v), S_FALSE);
}

TEST(RecordStructure, ListLimitRefusesAndTakesTheMoveBack) {
    auto g = game();
    for (int i = 0; i < kMaxElements; ++i) ASSERT_EQ(g->InsertMove2("a", false), i);
    std::string before;
    g->get_Position(&before);
    // At the limit the insert fails and the position is unchanged, so no played move is left
    // behind.
    EXPECT_EQ(g->InsertMove2("b", false), E_FAIL);
    std::string after;
    g->get_Position(&after);
    EXPECT_EQ(after, before);
    // A variation needs three places.
    g->put_CurrentMoveIndex(kMaxElements - 5);
    // Deleting a main-line move truncates from there, leaving kMaxElements - 2 elements. The
    // cursor is set again because a delete can move it, as x:1 leaves it on 0 in the table above.
    g->DeleteMoves(kMaxElements - 2);  // two places free
    g->put_CurrentMoveIndex(kMaxElements - 5);
    // Inserting b where a follows needs an open marker, the move and a close marker. That is three
    // places against two free, so it fails and leaves both cursor and count unchanged.
    EXPECT_EQ(g->InsertMove2("b", false), E_FAIL);
    EXPECT_EQ(cursorOf(*g), kMaxElements - 5);
    std::int32_t n = 0;
    g->Count(&n);
    EXPECT_EQ(n, kMaxElements - 2);
}

}  // namespace
}  // namespace zw::test
