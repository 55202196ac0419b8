// Position rules: set-up and its refusals, castling, en passant, promotion, the
// castle byte, attack tests, keys, the undo stack and move ordering.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace zw::chess {
namespace {

using test::coord;
using test::findCoord;
using test::load;
using test::play;

// Reads into a raw snapshot without loading it, so cases can edit the snapshot before setPosition
// sees it.
CHSBRD snap(const std::string& fen) {
    CHSBRD s{};
    EXPECT_EQ(readFen(fen, s), 0) << fen;
    return s;
}

// Keeps list order, so comparing two results checks the order as well as the moves.
std::vector<std::string> coords(const ChessPosition& pos) {
    std::vector<std::string> out;
    for (const EVAR& m : test::movesOf(pos.legalMoves())) out.push_back(coord(m));
    return out;
}

TEST(Position, InitialPosition) {
    ChessPosition pos;
    pos.reset();
    // The order is part of the expectation. Double steps come before single steps on each file,
    // the files run from h to a, and the knight moves come last.
    const std::vector<std::string> expected = {
        "h2h4", "h2h3", "g2g4", "g2g3", "f2f4", "f2f3", "e2e4", "e2e3", "d2d4", "d2d3",
        "c2c4", "c2c3", "b2b4", "b2b3", "a2a4", "a2a3", "g1f3", "g1h3", "b1a3", "b1c3"};
    EXPECT_EQ(coords(pos), expected);
    EXPECT_EQ(pos.legalMoves().count, 20);
    // None of the opening moves carries kCheckBit in its destination byte.
    for (const EVAR& m : test::movesOf(pos.legalMoves())) EXPECT_FALSE(m.to & kCheckBit);
    EXPECT_EQ(pos.material(0), 0x12A81380u);
    EXPECT_EQ(pos.material(1), 0x12A81380u);
    EXPECT_EQ(pos.pawnsOnFile(1, 3), 1);
    // Keys computed from scratch from the start snapshot must equal both the stored start keys and
    // the keys kept move by move.
    const PositionKeys k = ChessPosition::keysOf(pos.startSnapshot());
    EXPECT_EQ(pos.startKeys().key32, k.key32);
    EXPECT_EQ(pos.key32(), k.key32);
    EXPECT_EQ(pos.key16(), k.key16);
    EXPECT_EQ(test::fenOf(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(Position, SetPositionRefusalsKeepTheOldState) {
    struct Case {
        const char* name;
        std::string fen;
        void (*change)(CHSBRD&);
        int result;
    };
    const Case cases[] = {
        {"valid", "4k3/8/8/8/8/8/8/4K3 w - -", nullptr, 0},
        {"side to move in check", "4k3/8/8/8/8/8/8/4R1K1 b - -", nullptr, 0},
        {"side not to move in check", "4k3/8/8/8/8/8/8/4R1K1 w - -", nullptr, -1},
        {"no Black king", "4k3/8/8/8/8/8/8/4K3 w - -", [](CHSBRD& s) { s.board[60] = 0; }, -1},
        {"no White king", "4k3/8/8/8/8/8/8/4K3 w - -", [](CHSBRD& s) { s.board[4] = 0; }, -1},
        {"two White kings", "4k3/8/8/8/8/8/8/4K3 w - -", [](CHSBRD& s) { s.board[0] = 0xF6; }, -1},
        {"no piece code", "4k3/8/8/8/8/8/8/4K3 w - -", [](CHSBRD& s) { s.board[20] = 0x07; }, -1},
        {"colour 2", "4k3/8/8/8/8/8/8/4K3 w - -", [](CHSBRD& s) { s.color = 2; }, -1},
        {"33 pieces a side", "4k3/8/8/8/8/8/8/4K3 w - -",
         [](CHSBRD& s) {
             // Fills every empty index below 40 with code 0x32.
             for (int i = 0; i < 40; ++i)
                 if (!s.board[i]) s.board[i] = 0x32;
         },
         -1},
        {"pawns on the back ranks", "P3k2p/8/8/8/8/8/8/p3K2P w - -", nullptr, 0},
    };
    for (const Case& c : cases) {
        ChessPosition pos;
        // Each case starts after a castle has been made, so a refused set-up must keep the undo
        // stack: movesMade stays 1, and undoing puts 0xF6 back on e1.
        ASSERT_TRUE(load(pos, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"));
        ASSERT_TRUE(play(pos, {"e1g1"}));
        CHSBRD s = snap(c.fen);
        if (c.change) c.change(s);
        const std::string before = test::fenOf(pos);
        const std::vector<std::string> moves = coords(pos);
        const std::uint32_t key = pos.key32();
        EXPECT_EQ(pos.setPosition(s), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(test::fenOf(pos), before) << c.name;
            EXPECT_EQ(coords(pos), moves) << c.name;
            EXPECT_EQ(pos.key32(), key) << c.name;
            EXPECT_EQ(pos.movesMade(), 1) << c.name;
            pos.undoMove();
            EXPECT_EQ(pos.pieceAt(0x04), 0xF6) << c.name;
        } else {
            // An accepted set-up clears the move history.
            EXPECT_EQ(pos.movesMade(), 0) << c.name;
        }
    }
}

TEST(Position, Castling) {
    struct Case {
        const char* fen;
        bool kingSide, queenSide;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", true, true},
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ -", false, false},  // in check
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ -", false, true},   // f1 attacked
        {"4k3/8/8/8/8/8/6r1/R3K2R w KQ -", false, true},   // g1 attacked
        {"4k3/8/8/8/8/8/1r6/R3K2R w KQ -", true, true},    // only b1 attacked
        {"4k3/8/8/8/8/8/2r5/R3K2R w KQ -", true, false},   // c1 attacked
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ -", true, false},   // d1 attacked
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ -", true, false},    // b1 occupied
        {"4k3/8/8/8/8/8/8/R3K1NR w KQ -", false, true},    // g1 occupied
        {"4k3/8/8/8/8/8/8/R3K2R w Kq -", true, false},     // right gone
        {"4k3/8/8/8/8/8/8/R3Kn1R w KQ -", false, true},    // f1 enemy piece
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", true, true},
        {"r3k2r/8/8/8/8/8/1R6/4K3 b kq -", true, true},   // only b8 attacked
        {"r3k2r/8/8/8/8/8/6R1/4K3 b kq -", false, true},  // g8 attacked
        {"r3k2r/8/8/8/8/8/8/4K3 b Kk -", true, false},
    };
    for (const Case& c : cases) {
        ChessPosition pos;
        ASSERT_TRUE(load(pos, c.fen));
        const bool white = pos.sideToMove() == 0;
        // findCoord returns null when the castle is not a legal move.
        const MoveNode* k = findCoord(pos, white ? "e1g1" : "e8g8");
        const MoveNode* q = findCoord(pos, white ? "e1c1" : "e8c8");
        EXPECT_EQ(k != nullptr, c.kingSide) << c.fen;
        EXPECT_EQ(q != nullptr, c.queenSide) << c.fen;
        if (k) {
            EXPECT_EQ(k->move.flags, 0x86) << c.fen;
        }
    }
    // A castle byte that claims an unmoved king elsewhere gives no castling.
    CHSBRD s = snap("3k4/8/8/8/8/8/8/R2K3R w - -");
    s.castle = 0;
    ChessPosition pos;
    ASSERT_EQ(pos.setPosition(s), 0);
    // No move may carry kCastling here, even with rooks on a1 and h1.
    for (const EVAR& m : test::movesOf(pos.legalMoves())) EXPECT_FALSE(m.flags & kCastling);
}

TEST(Position, CastleByteUpdates) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
        std::uint8_t castle;
    };
    // Expected bytes are ORed with the starting byte, so a move only adds bits. For example, e1e2
    // adds 0x02.
    const Case cases[] = {
        // A rook that leaves its corner and comes back keeps the right lost.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {"a1a2", "h8h7", "a2a1", "h7h8"}, 0x14},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {"e1g1"}, 0x0B},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {"e1c1", "e8g8"}, 0xBE},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {"e1e2"}, 0x02},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {"h1h8"}, 0x11},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", {"a8a1"}, 0x44},
        // Promotion by capturing the a8 rook removes Black's queen-side right.
        {"r3k3/1P6/8/8/8/8/8/4K3 w q -", {"b7a8q"}, 0x40},
    };
    for (const Case& c : cases) {
        ChessPosition pos;
        ASSERT_TRUE(load(pos, c.fen));
        const std::uint8_t start = pos.castleByte();
        ASSERT_TRUE(play(pos, c.moves)) << c.fen;
        EXPECT_EQ(pos.castleByte(), static_cast<std::uint8_t>(c.castle | start)) << c.fen;
        CHSBRD s{};
        pos.getPosition(s);
        // A key recomputed from the snapshot must match the key kept move by move after the castle
        // byte changes.
        EXPECT_EQ(ChessPosition::keysOf(s).key32, pos.key32()) << c.fen;
    }
}

TEST(Position, EnPassant) {
    ChessPosition pos;
    // Only directly after the double step.
    ASSERT_TRUE(load(pos, "4k3/8/8/8/3p4/8/4P3/4K3 w - -"));
    ASSERT_TRUE(play(pos, {"e2e4"}));
    const MoveNode* ep = findCoord(pos, "d4e3");
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(ep->move.flags, 0x09);
    // The captured piece is recorded as 0x11, the code the promotion test finds on a White pawn
    // square.
    EXPECT_EQ(ep->move.capture, 0x11);
    // After one move by each side the capture is no longer generated.
    ASSERT_TRUE(play(pos, {"e8d7", "e1d1"}));
    EXPECT_EQ(findCoord(pos, "d4e3"), nullptr);

    struct Case {
        const char* fen;
        const char* capture;  // expected en-passant move or ""
        std::uint8_t epFlag;  // getPosition right after setPosition
    };
    // The flag survives setPosition whenever a pawn of the side to move stands beside the
    // double-stepped pawn, even if taking it would be illegal. It is cleared when no such pawn is
    // there or the wrong side is to move.
    const Case cases[] = {
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", "d4e3", 0x24},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0x53},
        {"4k3/8/8/8/3p4/8/8/4K3 b - e3", "", 0},         // no pawn beyond the square
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3", "", 0},        // the wrong side to move
        {"8/8/8/K2pP2q/8/8/8/7k w - d6", "", 0x53},      // would expose the king on the rank
        {"8/8/8/3pP3/4K3/8/8/7k w - d6", "e5d6", 0x53},  // takes the checking pawn
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6", "e5d6", 0x53},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load(pos, c.fen));
        CHSBRD s{};
        pos.getPosition(s);
        EXPECT_EQ(s.ep_flag, c.epFlag) << c.fen;
        int eps = 0;
        for (const EVAR& m : test::movesOf(pos.legalMoves())) eps += (m.flags & kEnPassant) != 0;
        // A case with an expected capture only checks that the capture is present. Otherwise no
        // en-passant move may appear.
        if (*c.capture) {
            EXPECT_NE(findCoord(pos, c.capture), nullptr) << c.fen;
        } else {
            EXPECT_EQ(eps, 0) << c.fen;
        }
    }
    // Both neighbours capture, the right-hand one generated first (so listed last).
    ASSERT_TRUE(load(pos, "4k3/8/8/2PpP3/8/8/8/4K3 w - d6"));
    const std::vector<std::string> all = coords(pos);
    const auto c5 = std::find(all.begin(), all.end(), "c5d6");
    const auto e5 = std::find(all.begin(), all.end(), "e5d6");
    ASSERT_TRUE(c5 != all.end() && e5 != all.end());
    // Compares positions in the list: c5d6 must come before e5d6.
    EXPECT_LT(c5, e5);
    ASSERT_TRUE(play(pos, {"e5d6"}));
    // 0x43 is d5, where the captured pawn stood, although the capture landed on d6. The file
    // counts move accordingly, and the clock resets.
    EXPECT_EQ(pos.pieceAt(0x43), 0);
    EXPECT_EQ(pos.pawnsOnFile(1, 3), 0);
    EXPECT_EQ(pos.pawnsOnFile(0, 3), 1);
    EXPECT_EQ(pos.halfMoveClock(), 0);
}

TEST(Position, Promotions) {
    ChessPosition pos;
    ASSERT_TRUE(load(pos, "4k3/1P6/8/8/8/8/8/4K3 w - -"));
    std::vector<EVAR> promos;
    for (const EVAR& m : test::movesOf(pos.legalMoves()))
        if ((m.from & 0x77) == 0x61) promos.push_back(m);
    ASSERT_EQ(promos.size(), 4u);
    // Newest first: queen, rook, bishop, knight; queen and rook give check.
    const std::uint8_t flags[] = {0x51, 0x41, 0x31, 0x21};
    const std::uint8_t to[] = {0x71 | 0x80, 0x71 | 0x80, 0x71, 0x71};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(promos[i].flags, flags[i]);
        EXPECT_EQ(promos[i].to, to[i]);
    }
    // Matching works without the check bit on the destination.
    EXPECT_EQ(pos.makeMatchingMove(EVAR{0x61, 0x71, 0x41, 0}), 0);
    // The new rook on b8 checks the king on e8.
    EXPECT_EQ(pos.pieceAt(0x71), 0x54);
    EXPECT_EQ(pos.material(0), 0x01000280u);
    EXPECT_EQ(pos.pawnsOnFile(0, 1), 0);
    EXPECT_TRUE(pos.inCheck(1));
    pos.undoMove();
    EXPECT_EQ(pos.pieceAt(0x61), 0x11);
    EXPECT_EQ(pos.material(0), 0x00010080u);
    // Flags 0x61 name no generated promotion, and there is no pawn on e2 (0x14) for the next
    // attempt. Neither refusal adds to movesMade.
    EXPECT_EQ(pos.makeMatchingMove(EVAR{0x61, 0x71, 0x61, 0}), -1);  // no such piece
    EXPECT_EQ(pos.makeMatchingMove(EVAR{0x14, 0x34, 0, 0}), -1);
    EXPECT_EQ(pos.movesMade(), 0);
}

TEST(Position, AttackTests) {
    struct Case {
        const char* fen;
        const char* square;
        bool byWhite, byBlack;
    };
    const Case cases[] = {
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "d5", true, false},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", "d3", false, false},  // pawns attack forwards only
        {"4k3/8/8/8/8/2K5/8/B7 w - -", "e5", false, false},   // own king shields the bishop
        {"4k3/8/8/8/8/8/1K6/8 w - -", "e5", false, false},    // a king reaches one square
        {"4k3/8/8/8/8/8/1K6/8 w - -", "c3", true, false},
        {"4k3/8/8/8/8/8/8/Q3K3 w - -", "a8", true, false},
        {"4k3/8/8/8/8/2N5/8/4K3 w - -", "d5", true, false},
        {"4k3/8/8/8/8/2n5/8/4K3 w - -", "b1", false, true},
        {"4k3/8/8/8/8/8/3p4/4K3 w - -", "e1", false, true},
        {"4k3/8/8/8/1b6/8/3P4/4K3 w - -", "e1", false, false},  // pawn blocks
        {"4k3/8/8/8/8/8/8/R3K2r w - -", "f1", true, true},
    };
    for (const Case& c : cases) {
        ChessPosition pos;
        ASSERT_TRUE(load(pos, c.fen));
        // Example: "d5" gives (4 << 4) | 3, which is 0x43.
        const int sq = ((c.square[1] - '1') << 4) | (c.square[0] - 'a');
        EXPECT_EQ(pos.attackedByWhite(sq), c.byWhite) << c.fen << " " << c.square;
        EXPECT_EQ(pos.attackedByBlack(sq), c.byBlack) << c.fen << " " << c.square;
    }
    ChessPosition pos;
    ASSERT_TRUE(load(pos, "4k3/8/8/8/8/8/8/4R1K1 b - -"));
    EXPECT_TRUE(pos.inCheck(1));
    EXPECT_FALSE(pos.inCheck(0));
    // 0x88 has the off-board bit set, so nothing attacks it.
    EXPECT_FALSE(pos.attackedByWhite(0x88));
}

TEST(Position, Keys) {
    const CHSBRD w = snap("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    CHSBRD b = w;
    b.color = 1;
    // Changing the side to move complements key32 and leaves key16 as it was. Castle rights change
    // only key32, and ep_flag changes neither.
    const PositionKeys kw = keysOf(w), kb = keysOf(b);
    EXPECT_EQ(kb.key32, ~kw.key32);
    EXPECT_EQ(kb.key16, kw.key16);
    CHSBRD noRights = w;
    noRights.castle = 0x77;
    EXPECT_NE(keysOf(noRights).key32, kw.key32);
    EXPECT_EQ(keysOf(noRights).key16, kw.key16);
    CHSBRD ep = w;
    ep.ep_flag = 0x24;
    EXPECT_EQ(keysOf(ep).key32, kw.key32);

    // key16 is never 0: find a placement whose 16-bit keys cancel.
    const int wk = pieceKeyIndex(0x04, 0xF6), bk = pieceKeyIndex(0x74, 0xEE);
    // Two extra pieces whose 16-bit keys XOR to the same value as the two kings make the four keys
    // cancel. The test expects key16 to come out as 1 in that case.
    const std::uint16_t target = kKeyTable16[wk] ^ kKeyTable16[bk];
    const std::uint8_t codes[] = {0x32, 0x93, 0x54, 0xD5, 0x2A, 0x8B, 0x4C, 0xCD};
    bool found = false;
    for (int a = 0; a < 64 && !found; ++a)
        for (int b2 = a + 1; b2 < 64 && !found; ++b2)
            for (std::uint8_t ca : codes)
                for (std::uint8_t cb : codes) {
                    // Indices 4 and 60 hold the kings. found also stops the inner loops once a
                    // placement has been checked.
                    if (a == 4 || a == 60 || b2 == 4 || b2 == 60 || found) continue;
                    // Converts a 0 to 63 index to a 0x88 square. For example, 12 gives (1 << 4) |
                    // 4, which is 0x14.
                    const int sa = ((a >> 3) << 4) | (a & 7), sb = ((b2 >> 3) << 4) | (b2 & 7);
                    if ((kKeyTable16[pieceKeyIndex(sa, ca)] ^ kKeyTable16[pieceKeyIndex(sb, cb)]) !=
                        target)
                        continue;
                    CHSBRD s{};
                    s.board[4] = 0xF6;
                    s.board[60] = 0xEE;
                    s.board[a] = ca;
                    s.board[b2] = cb;
                    s.castle = 0xFF;
                    ChessPosition pos;
                    // If White to move is refused, Black to move is tried, because one side may be
                    // left in check.
                    if (pos.setPosition(s) != 0) {
                        s.color = 1;
                        if (pos.setPosition(s) != 0) continue;
                    }
                    EXPECT_EQ(keysOf(s).key16, 1);
                    EXPECT_EQ(pos.key16(), 1);
                    EXPECT_EQ(pos.startKeys().key16, 1);
                    found = true;
                }
    EXPECT_TRUE(found) << "no cancelling placement with two pieces";
}

TEST(Position, UndoStackGrowsAndClockStops) {
    ChessPosition pos;
    pos.reset();
    const std::uint32_t key = pos.key32();
    const std::vector<std::string> cycle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // 130 cycles of 4 moves give 520 moves. The clock stops at 255 rather than wrapping, and each
    // cycle returns to the start key.
    for (int i = 0; i < 130; ++i) ASSERT_TRUE(play(pos, cycle));
    EXPECT_EQ(pos.movesMade(), 520);
    EXPECT_EQ(pos.halfMoveClock(), 255);
    EXPECT_EQ(pos.key32(), key);
    // The last move was f6g8, from 0x55 to 0x76.
    EXPECT_EQ(pos.lastUndo().move.from, 0x55);
    EXPECT_EQ(pos.lastUndo().move.to, 0x76);
    while (pos.movesMade() > 0) pos.undoMove();
    // Undoing everything brings the clock back to 0, so each undo restores the earlier clock
    // value.
    EXPECT_EQ(pos.halfMoveClock(), 0);
    EXPECT_EQ(test::fenOf(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(pos.legalMoves().count, 20);
}

TEST(Position, CopiesAreIndependent) {
    ChessPosition a;
    a.reset();
    ASSERT_TRUE(play(a, {"e2e4", "d7d5"}));
    ChessPosition b = a;
    EXPECT_EQ(coords(a), coords(b));
    ASSERT_TRUE(play(b, {"e4d5"}));
    // The copy has its own board: d5 (0x43) still holds Black's pawn in a, while b shows White's
    // capturing pawn.
    EXPECT_EQ(a.pieceAt(0x43), 0x09);
    EXPECT_EQ(b.pieceAt(0x43), 0x11);
    // A node of another position's list is refused.
    EXPECT_FALSE(a.makeMove(b.legalMoves().first));
    EXPECT_EQ(a.movesMade(), 2);
    // After assignment, b's own first node is accepted.
    b = a;
    EXPECT_EQ(coords(a), coords(b));
    EXPECT_TRUE(b.makeMove(b.legalMoves().first));
}

TEST(Position, MoveComparison) {
    ChessPosition pos;
    ASSERT_TRUE(load(pos, "r3k3/1P6/8/8/8/8/8/4K3 w q -"));
    std::vector<EVAR> moves = test::movesOf(pos.legalMoves());
    std::sort(moves.begin(), moves.end(),
              [](const EVAR& x, const EVAR& y) { return compareMoves(x, y) < 0; });
    // A strictly negative result between neighbours shows that no two moves compare equal.
    for (std::size_t i = 1; i < moves.size(); ++i)
        EXPECT_LT(compareMoves(moves[i - 1], moves[i]), 0) << coord(moves[i]);
    EXPECT_EQ(coord(moves.front()), "e1d1");
    EXPECT_EQ(coord(moves.back()), "b7b8q");
    // sameMove ignores kFileMark and kCheckBit but not the promotion piece in flags.
    EXPECT_TRUE(sameMove(EVAR{0x01 | kFileMark, 0x22 | kCheckBit, 2, 0}, EVAR{0x01, 0x22, 2, 0}));
    EXPECT_FALSE(sameMove(EVAR{0x61, 0x71, 0x51, 0}, EVAR{0x61, 0x71, 0x41, 0}));
}

}  // namespace
}  // namespace zw::chess
