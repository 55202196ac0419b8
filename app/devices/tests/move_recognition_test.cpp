/*
 * Checks recogniseMove, which compares the game's squares with what a board device reports and
 * returns a verdict and, for a finished move, its text. It also checks devicePieces, which turns
 * raw device bytes into piece codes. The helper placement builds both boards of each comparison
 * from the placement field of a FEN, so every case is written as two board diagrams. The table
 * test covers plain moves, captures, half-finished lifts, castling in either order, en passant and
 * promotion. The other two tests cover putting a piece back and reading device bytes.
 */
#include "zw/devices/move_recognition.h"

#include <gtest/gtest.h>

#include <string>

#include "zw/chess/position.h"

namespace zw::devices {
namespace {

// The placement field of a FEN as piece codes.
Squares placement(const std::string& fen) {
    // Squares start all zero, so any square the FEN skips with a digit stays empty.
    Squares sq{};
    // FEN lists the eighth rank first, so rank starts at 7 and counts down; the index is rank * 8
    // + file, which makes a1 index 0 and h8 index 63, for example e2 is 1 * 8 + 4 = 12.
    int rank = 7, file = 0;
    for (char c : fen) {
        // Only the placement field is read; side to move, castling rights and everything after the
        // first space are ignored.
        if (c == ' ') break;
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const std::string letters = "pnbrqk";
            // The position in "pnbrqk" plus one is the type passed to pieceCode, from pawn as 1 to
            // king as 6; lowercase letters get colour 1 for Black, uppercase colour 0 for White.
            const auto type = letters.find(static_cast<char>(std::tolower(c)));
            sq[static_cast<std::size_t>(rank * 8 + file++)] =
                chess::pieceCode(static_cast<int>(type) + 1, std::islower(c) ? 1 : 0);
        }
    }
    return sq;
}

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
const char* const kCastle = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R";
const char* const kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3";
const char* const kPromotion = "1n2k3/P7/8/8/8/8/7p/4K1N1";

// One row of the table: the position the game holds, the position the device reports, the expected
// verdict, and the expected move text, which is empty whenever no move is recognised.
struct Case {
    const char* name;
    const char* game;
    const char* device;
    BoardVerdict verdict;
    const char* move;
};

// In the table, a lone lift, a lifted capture pair or a piece set down with no matching lift waits
// for more; three lifts, two arrivals or a piece no move could bring there is Unexplained.
TEST(MoveRecognition, BoardsAgainstTheGame) {
    using V = BoardVerdict;
    const Case cases[] = {
        {"same board", kStart, kStart, V::Agrees, ""},
        {"pawn double step", kStart, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR", V::Move,
         "e2-e4"},
        {"knight", kStart, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R", V::Move, "g1-f3"},
        {"capture", "4k3/8/8/3p4/4P3/8/8/4K3", "4k3/8/8/3P4/8/8/8/4K3", V::Move, "e4xd5"},
        {"black capture", "4k3/8/8/3p4/4P3/8/8/4K3", "4k3/8/8/8/4p3/8/8/4K3", V::Move, "d5xe4"},
        {"piece lifted", kStart, "rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR", V::Waiting, ""},
        {"two lifted", "4k3/8/8/3p4/4P3/8/8/4K3", "4k3/8/8/8/8/8/8/4K3", V::Waiting, ""},
        {"three lifted", kStart, "rnbqkbnr/pppppppp/8/8/8/8/PPP3PP/RNBQKBNR", V::Unexplained, ""},
        {"piece added", kStart, "rnbqkbnr/pppppppp/8/8/4Q3/8/PPPPPPPP/RNBQKBNR", V::Waiting, ""},
        {"piece changed in place", kStart, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNB",
         V::Waiting, ""},
        {"wrong piece arrives", kStart, "rnbqkbnr/pppppppp/8/8/4N3/8/PPPP1PPP/RNBQKBNR",
         V::Unexplained, ""},
        {"two placed", kStart, "rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR", V::Unexplained, ""},
        // Castling, each step of either order of lifting.
        {"king two squares", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1", V::Move, "O-O"},
        {"king first, on g1", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R5KR", V::Waiting, ""},
        {"king on g1, rook lifted", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R5K1", V::Waiting,
         ""},
        {"both lifted", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R7", V::Waiting, ""},
        {"both lifted, rook down", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4R2", V::Waiting, ""},
        {"rook alone is a rook move", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3KR2", V::Move,
         "h1-f1"},
        {"queen side", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R", V::Move, "O-O-O"},
        {"black king side", kCastle, "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", V::Move, "O-O"},
        {"black queen side", kCastle, "2kr3r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", V::Move, "O-O-O"},
        {"rook on the king's square", kCastle, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4KR1",
         V::Unexplained, ""},
        // En passant: the victim still standing waits; its square sorts before the mover's.
        {"en passant, victim stands", kEnPassant, "4k3/8/3P4/3p4/8/8/8/4K3", V::Waiting, ""},
        {"en passant", kEnPassant, "4k3/8/3P4/8/8/8/8/4K3", V::Move, "e5-d6"},
        {"diagonal step without victim", "4k3/8/8/4P3/8/8/8/4K3", "4k3/8/3P4/8/8/8/8/4K3",
         V::Unexplained, ""},
        {"en passant, wrong piece gone", "4k3/8/8/3pP3/8/8/8/R3K3", "4k3/8/3P4/3p4/8/8/8/4K3",
         V::Unexplained, ""},
        // Promotion: the piece standing on the last rank is the choice.
        {"pawn lifted on the seventh", kPromotion, "1n2k3/8/8/8/8/8/7p/4K1N1", V::Waiting, ""},
        {"promotion", kPromotion, "Qn2k3/8/8/8/8/8/7p/4K1N1", V::Move, "a7-a8Q"},
        {"capture promotion to knight", kPromotion, "1N2k3/8/8/8/8/8/7p/4K1N1", V::Move, "a7xb8N"},
        {"pawn left on the last rank", kPromotion, "Pn2k3/8/8/8/8/8/7p/4K1N1", V::Unexplained, ""},
        {"promotion to a black piece", kPromotion, "qn2k3/8/8/8/8/8/7p/4K1N1", V::Unexplained, ""},
        {"black promotion", kPromotion, "1n2k3/P7/8/8/8/8/8/4K1r1", V::Move, "h2xg1R"},
    };
    for (const Case& c : cases) {
        // All cases share one loop, so SCOPED_TRACE labels any failure below with the case's name.
        SCOPED_TRACE(c.name);
        // Both boards come from the same helper, so the two positions of a case differ only where
        // their FEN strings differ.
        const Recognition r = recogniseMove(placement(c.game), placement(c.device));
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_EQ(r.move, c.move);
    }
}

TEST(MoveRecognition, PutBackAgreesAgain) {
    // A piece lifted and put back on its square leaves nothing to play.
    const Squares game = placement(kStart);
    Squares lifted = game;
    // Index 12 is e2 in placement's numbering, so this lifts White's e2 pawn.
    lifted[12] = 0;
    EXPECT_EQ(recogniseMove(game, lifted).verdict, BoardVerdict::Waiting);
    // Passing the unchanged board again, as after the pawn is set back on e2, must give Agrees and
    // no move.
    EXPECT_EQ(recogniseMove(game, game).verdict, BoardVerdict::Agrees);
}

TEST(MoveRecognition, DeviceNibbles) {
    // Zero-initialised, so every byte not set below is 0.
    std::uint8_t raw[64] = {};
    raw[0] = 4;         // White rook
    raw[1] = 0x20 | 2;  // high bits are not the device's to give
    raw[60] = 14;       // Black king
    raw[61] = 9;        // Black pawn
    raw[2] = 7;         // 7, 8 and 15 are empty
    raw[3] = 8;
    raw[4] = 15;
    const Squares s = devicePieces(raw);
    EXPECT_EQ(s[0], chess::pieceCode(chess::kRook, 0));
    // The byte 0x22 must read as a White knight, so only the low four bits of a byte are decoded.
    EXPECT_EQ(s[1], chess::pieceCode(chess::kKnight, 0));
    EXPECT_EQ(s[60], chess::pieceCode(chess::kKing, 1));
    EXPECT_EQ(s[61], chess::pieceCode(chess::kPawn, 1));
    // OR-ing the three results gives zero only if each of them is empty.
    EXPECT_EQ(s[2] | s[3] | s[4], 0);
}

}  // namespace
}  // namespace zw::devices
