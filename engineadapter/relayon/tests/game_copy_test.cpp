// The adapter's game copy: move texts in and out, and the game states it reports.
#include "zw/relayon/game_copy.h"

#include <gtest/gtest.h>

#include "zw/chess/castling.h"
#include "zw/chess/notation.h"

namespace zw::relayon {
namespace {

GameCopy fromFen(const char* fen) {
    GameCopy g;
    CHSBRD b{};
    EXPECT_EQ(chess::readFen(fen, b), 0) << fen;
    EXPECT_TRUE(g.setPosition(b));
    return g;
}

TEST(GameCopy, MoveTextsInAndOut) {
    struct Case {
        const char* fen;
        const char* in;
        const char* coordinate;  // nullptr = not a legal move
        const char* san;
    } cases[] = {
        {"startpos", "e2e4", "e2e4", "e4"},
        {"startpos", "Nf3", "g1f3", "Nf3"},
        {"startpos", "e2e5", nullptr, ""},
        {"8/1P4k1/8/8/8/8/8/4K3 w - - 0 1", "b7b8b", "b7b8b", "b8=B"},  // lower-case b is a piece
        {"8/1P4k1/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "b7b8n", "b8=N"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8", "O-O-O"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        GameCopy g = std::string(c.fen) == "startpos" ? GameCopy() : fromFen(c.fen);
        const auto m = g.play(c.in);
        if (!c.coordinate) {
            EXPECT_FALSE(m.has_value());
            EXPECT_EQ(g.plies(), 0);
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(coordinateText(*m), c.coordinate);
        EXPECT_EQ(g.san(0), c.san);
        g.undo();
        EXPECT_EQ(g.plies(), 0);
    }
}

TEST(GameCopy, GameStates) {
    struct Case {
        const char* fen;
        bool insufficient;
    } cases[] = {
        {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", true},
        {"8/8/4k3/8/8/3KB3/8/8 w - - 0 1", true},
        {"8/4n3/4k3/8/8/3KB3/8/8 w - - 0 1", true},
        {"8/8/4k3/8/8/3KBN2/8/8 w - - 0 1", false},  // bishop and knight mate
        {"8/8/4k3/8/8/2BKB3/8/8 w - - 0 1", false},
        {"8/8/4k3/8/8/3KP3/8/8 w - - 0 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromFen(c.fen).insufficientMaterial(), c.insufficient) << c.fen;

    GameCopy g;
    EXPECT_TRUE(g.startsFromInitialPosition());
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(g.threefoldRepetition());
        g.play(i % 4 == 0 ? "g1f3" : i % 4 == 1 ? "g8f6" : i % 4 == 2 ? "f3g1" : "f6g8");
    }
    EXPECT_TRUE(g.threefoldRepetition());
    g.truncate(2);
    EXPECT_EQ(g.plies(), 2);
    EXPECT_EQ(g.fen(), "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2");
}

// Chess960 castling as the engines write it: O-O, the king taking its rook, or
// the king's two-square step of engines that know only standard castling.
TEST(GameCopy, Chess960CastlingTexts) {
    CHSBRD s{};
    chess::CastlingFiles files;
    ASSERT_EQ(chess::readFen960("rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w KQkq - 0 1", s, files), 0);
    const struct {
        const char* text;
        const char* fenAfter;  // "" when the text must be refused
    } cases[] = {
        {"O-O", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1"},
        {"b1e1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1"},
        {"b1g1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1"},
        {"O-O-O", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/2KRR3 b kq - 1 1"},
        {"b1a1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/2KRR3 b kq - 1 1"},
        // The king's one-step move to c1 stays that move.
        {"b1c1", "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/R1K1R3 b kq - 1 1"},
        {"b1d1", ""},
    };
    for (const auto& c : cases) {
        GameCopy g;
        g.setChess960(true);
        ASSERT_TRUE(g.setPosition(s));
        const auto m = g.play(c.text);
        EXPECT_EQ(m.has_value(), *c.fenAfter != '\0') << c.text;
        if (m) {
            EXPECT_EQ(g.fen(), c.fenAfter) << c.text;
        }
    }
    // Off again: the same start reads as a standard game without these rights.
    GameCopy g;
    g.setChess960(true);
    g.setChess960(false);
    EXPECT_FALSE(g.chess960());
    EXPECT_EQ(g.startFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

}  // namespace
}  // namespace zw::relayon
