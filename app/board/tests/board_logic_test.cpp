// The rules behind the board's gestures, setup and annotations, without widgets.
#include <gtest/gtest.h>

#include "zw/board/annotations.h"
#include "zw/board/board_game.h"
#include "zw/board/move_input.h"
#include "zw/board/setup_position.h"
#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace zw::board {
namespace {

// Square index from a name: "e2" gives (2 - 1) * 8 + 4 = 12.
int sq(const char* n) {
    return (n[1] - '1') * 8 + (n[0] - 'a');
}
std::uint8_t pc(int type, int side) {
    return chess::pieceCode(type, side);
}

// A failed read is recorded as a test failure, but the board is still returned.
CHSBRD fen(const char* text) {
    CHSBRD b{};
    EXPECT_EQ(chess::readFen(text, b), 0) << text;
    return b;
}

// Collects the core's legal moves in list order, the same walk MemoryGame::validMoves makes.
std::vector<EVAR> legal(const CHSBRD& b) {
    chess::ChessPosition p;
    EXPECT_EQ(p.setPosition(b), 0);
    std::vector<EVAR> out;
    for (auto* n = p.legalMoves().first; n; n = n->next) out.push_back(n->move);
    return out;
}

TEST(MoveInput, PromotionIsOnlyAPawnStepOntoItsLastRank) {
    CHSBRD b = fen("1n2k3/P6P/8/8/8/8/p6p/4K1N1 w - - 0 1");
    struct Case {
        const char *from, *to;
        bool promotes;
    } cases[] = {
        {"a7", "a8", true}, {"a7", "b8", true}, {"h7", "h8", true},  {"h7", "f8", false},
        {"a2", "a1", true}, {"h2", "g1", true}, {"g1", "h3", false}, {"a7", "a6", false},
    };
    // needsPromotion looks only at piece type, file distance and ranks. h7 to f8 fails on two
    // files across, and g1 to h3 fails because g1 holds a knight.
    for (const auto& c : cases)
        EXPECT_EQ(needsPromotion(b, sq(c.from), sq(c.to)), c.promotes) << c.from << c.to;
    // b8 holds a black knight, so the step reads as a capture with x; a8 is empty, so it gets a
    // dash.
    EXPECT_EQ(moveText(b, sq("a7"), sq("b8"), 'Q'), "a7xb8Q");
    EXPECT_EQ(moveText(b, sq("a7"), sq("a8"), 'N'), "a7-a8N");
}

TEST(MoveInput, SmartCandidatesAreEveryLegalMoveOntoTheSquare) {
    struct Case {
        const char* fen;
        const char* target;
        std::vector<std::string> texts;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "f3", {"f2-f3", "g1-f3"}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2", {}},  // own piece
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "d6", {"e5xd6"}},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "b8", {"a7xb8B", "a7xb8N", "a7xb8Q", "a7xb8R"}},
        {"r3k3/8/8/8/8/8/8/4K2R w K - 0 1", "g1", {"e1-g1", "h1-g1"}},
    };
    // Results are sorted and unique, so the four a7xb8 promotions come out in the order B, N, Q,
    // R. On e2 White's own piece stands, giving nothing. Standard castling on g1 appears as the
    // king's e1-g1 beside the rook's h1-g1.
    for (const auto& c : cases) {
        CHSBRD b = fen(c.fen);
        EXPECT_EQ(smartMoveCandidates(b, legal(b), sq(c.target)), c.texts)
            << c.fen << " " << c.target;
    }
}

TEST(MoveInput, PickingUpFollowsWhoPlays) {
    CHSBRD b = fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Only a mode of 0 lets a piece be lifted, so kPlayer is 0 here. e7 with both sides played by
    // the user is WrongColour because White is to move.
    EXPECT_EQ(canPickUp(b, sq("e2"), kPlayer, kComputer), PickUp::Allowed);
    EXPECT_EQ(canPickUp(b, sq("e7"), kPlayer, kComputer), PickUp::NotYours);
    EXPECT_EQ(canPickUp(b, sq("e7"), kPlayer, kPlayer), PickUp::WrongColour);
    EXPECT_EQ(canPickUp(b, sq("e2"), kComputer, kPlayer), PickUp::NotYours);
    EXPECT_EQ(canPickUp(b, sq("e4"), kPlayer, kPlayer), PickUp::Empty);
}

// The placement field alone: boards being set up may lack a king.
SetupBoard boardOf(const char* text) {
    // Reads only up to the first space; a piece's type is its letter's position in " PNBRQK", P at
    // 1 through K at 6.
    std::array<std::uint8_t, 64> s{};
    int rank = 7, file = 0;
    for (const char* c = text; *c && *c != ' '; ++c) {
        if (*c == '/') {
            --rank;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else {
            int type = std::string_view(" PNBRQK").find(static_cast<char>(std::toupper(*c)));
            s[static_cast<std::size_t>(rank * 8 + file++)] = pc(type, std::isupper(*c) ? 0 : 1);
        }
    }
    return SetupBoard(s);
}

TEST(SetupPosition, FinishedPositionsAreLegalWithPossibleCastlingOnly) {
    SetupChoices all;  // every box ticked
    SetupChoices black = all;
    black.sideToMove = 1;
    struct Case {
        const char* board;
        SetupChoices choices;
        const char* fen;  // nullptr: refused
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", all,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        // King off e1: White keeps nothing; a8 rook gone: Black keeps only the short side.
        {"1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w - - 0 1", all,
         "1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w k - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", black, "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", SetupChoices{false, true, true, true, 0, {}},
         "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", all, nullptr},  // Black, not to move, in check
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", black, "4k3/4R3/8/8/8/8/8/4K3 b - - 0 1"},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", all, nullptr},     // no Black king
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", all, nullptr},  // two White kings
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", all, nullptr},  // pawn on the last rank
    };
    // Row four has Black's boxes ticked, but no black rook stands on a8 or h8, so only White's Q
    // remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        SetupResult r = boardOf(c.board).finish(c.choices);
        if (!c.fen) {
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.error.empty());
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.fen, c.fen);
        // What is handed over reads back into the core.
        CHSBRD back{};
        // Every accepted FEN must read back and set up in the core without error.
        ASSERT_EQ(chess::readFen(r.fen, back), 0);
        chess::ChessPosition p;
        EXPECT_EQ(p.setPosition(back), 0);
    }
}

// Chess960 rights name rooks by file; the result is Shredder-FEN, which the core
// reads as a Chess960 position.
TEST(SetupPosition, Chess960RightsByRookFile) {
    struct Case {
        const char* board;
        const char* rights;
        const char* fen;  // nullptr: refused
    } cases[] = {
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w - - 0 1", "GAga",
         "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1"},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w - - 0 1", "KQ",
         "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GA - 0 1"},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w - - 0 1", "-",
         "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w - - 0 1"},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w - - 0 1", "H", nullptr},  // no rook on h1
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w - - 0 1", "Gx", nullptr},
    };
    // The output always names rook files: KQ given on this board comes back as GA, the files of
    // White's rooks on a1 and g1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " " + c.rights);
        SetupChoices choices;
        choices.chess960Rights = c.rights;
        const SetupResult r = boardOf(c.board).finish(choices);
        if (!c.fen) {
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.error.empty());
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.fen, c.fen);
    }
}

// A Chess960 king castles when dropped on its own rook or on its target square;
// a drop where a plain king step goes stays that step.
TEST(MoveInput, Chess960CastlingByDrop) {
    CHSBRD b{};
    chess::CastlingFiles files;
    // The king stands on b1 with rooks on a1 and g1, on both sides.
    ASSERT_EQ(chess::readFen960("rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", b, files), 0);
    chess::ChessPosition p;
    ASSERT_EQ(p.setPosition(b, files), 0);
    std::vector<EVAR> moves;
    for (auto* n = p.legalMoves().first; n; n = n->next) moves.push_back(n->move);
    struct Case {
        const char *to, *text;
    } cases[] = {{"g1", "O-O"}, {"a1", "O-O-O"}, {"c1", "b1-c1"}};
    // g1 is both the short rook's square and the short king target, and a1 is the long rook's
    // square. c1 is the long king target but also a plain king step, so it stays b1-c1.
    for (const auto& c : cases) {
        const std::string text = dropText(b, moves, sq("b1"), sq(c.to));
        EXPECT_EQ(text, c.text) << c.to;
        EVAR m{};
        EXPECT_EQ(chess::matchMoveText(p, text, m), 1) << text;
    }
    // a1 holds White's own rook, so the only candidate there is the castling onto it.
    EXPECT_EQ(smartMoveCandidates(b, moves, sq("a1")), std::vector<std::string>{"O-O-O"});
    // Standard castling keeps its squares.
    CHSBRD s = fen("r3k3/8/8/8/8/8/8/4K2R w K - 0 1");
    // Here dropText falls back to moveText, so the drop reads from its squares.
    EXPECT_EQ(dropText(s, legal(s), sq("e1"), sq("g1")), "e1-g1");
}

TEST(SetupPosition, EditsRefuseImpossibleDropsAndKeepKings) {
    SetupBoard b;
    EXPECT_FALSE(b.put(sq("a8"), pc(chess::kPawn, 0)));
    EXPECT_FALSE(b.put(sq("d1"), pc(chess::kPawn, 1)));
    EXPECT_FALSE(b.put(sq("e8"), pc(chess::kQueen, 0))) << "a king cannot be captured";
    // d1 is rank 1, so put refuses the pawn, and d2 keeps it because the source is emptied only
    // after a successful put.
    EXPECT_FALSE(b.move(sq("d2"), sq("d1")));
    EXPECT_EQ(b.at(sq("d2")), pc(chess::kPawn, 0));
    EXPECT_FALSE(b.clear(sq("e1")));
    EXPECT_TRUE(b.clear(sq("d1")));
    b.emptyBoard();
    int pieces = 0;
    for (auto s : b.squares()) pieces += s != 0;
    // emptyBoard leaves only the two kings on e1 and e8.
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(b.at(sq("e1")), pc(chess::kKing, 0));
    EXPECT_EQ(b.at(sq("e8")), pc(chess::kKing, 1));
}

TEST(Annotations, ReadWriteAndToggleKeepTheRestOfTheComment) {
    Annotations a = readAnnotations("Good move [%cal Ge2e4,Rd7d5] then [%csl Yd4] [%clk 0:01:00]");
    EXPECT_EQ(a.arrows, (std::vector<Arrow>{{sq("e2"), sq("e4"), 'G'}, {sq("d7"), sq("d5"), 'R'}}));
    EXPECT_EQ(a.marks, (std::vector<SquareMark>{{sq("d4"), 'Y'}}));
    std::string written =
        writeAnnotations("Good move [%cal Ge2e4,Rd7d5] then [%csl Yd4] [%clk 0:01:00]", a);
    // Annotations are written at the front, square marks before arrows. The other text, including
    // the clock, is kept in order.
    EXPECT_EQ(written, "[%csl Yd4] [%cal Ge2e4,Rd7d5] Good move then [%clk 0:01:00]");
    EXPECT_EQ(readAnnotations(written), a);
    EXPECT_EQ(writeAnnotations(written, {}), "Good move then [%clk 0:01:00]");

    // Malformed entries are skipped, not guessed at.
    Annotations bad = readAnnotations("[%cal Xe2e4,Ge2,Gi1a1,Ge2e2,Ba1h8] [%csl G9,Rh8");
    // Of the five arrows only Ba1h8 is expected to survive, and the unclosed csl block yields no
    // marks.
    EXPECT_EQ(bad.arrows, (std::vector<Arrow>{{sq("a1"), sq("h8"), 'B'}}));
    EXPECT_TRUE(bad.marks.empty());

    Annotations t;
    toggleArrow(t, {1, 2, 'G'});
    // The same squares in another colour recolour the arrow; the same arrow again removes it.
    toggleArrow(t, {1, 2, 'R'});
    EXPECT_EQ(t.arrows, (std::vector<Arrow>{{1, 2, 'R'}})) << "another colour recolours";
    toggleArrow(t, {1, 2, 'R'});
    EXPECT_TRUE(t.arrows.empty());
}

}  // namespace
}  // namespace zw::board
