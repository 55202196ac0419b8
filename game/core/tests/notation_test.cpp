// Move text out (SAN) and in (every accepted form), FEN out and in, and bad input.
#include <gtest/gtest.h>

#include <random>

#include "test_support.h"

namespace zw::chess {
namespace {

using test::coord;
using test::findCoord;
using test::load;

// Shared by the SAN, matching and FEN tests; writeFen of a reset position must reproduce it
// exactly, counters included.
const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Each case finds a move by coordinates, lets markDisambiguation add file or rank marks from the
// rival moves in the list, and checks the SAN; a second marking must leave the record unchanged
// byte for byte.
TEST(Notation, SanOutput) {
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    // For example "Nbd2" has knights on b1 and f1 both reaching d2 from one rank, so the file
    // tells them apart, while "R1a3" has rooks on a1 and a5 sharing a file, so the rank is used.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1N2KN2 w - -", "b1d2", "Nbd2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - -", "a1a3", "R1a3"},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - -", "b1d2", "N1d2"},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - -", "b1d2", "Nb1d2"},  // file and rank needed
        {"4k3/8/8/8/8/8/8/B1B1K3 w - -", "a1b2", "Bab2"},     // two bishops after promotion
        {"4k3/8/8/8/8/8/8/Q1Q1K3 w - -", "c1b2", "Qcb2"},
        {"4k3/8/8/8/8/8/8/R3K2R w - -", "a1b1", "Rb1"},  // king has no rival
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", "exd5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", "exd6"},
        {"7k/1P6/8/8/8/8/8/4K3 w - -", "b7b8q", "b8=Q+"},
        {"7k/1P6/8/8/8/8/8/4K3 w - -", "b7b8n", "b8=N"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - -", "b7a8q", "bxa8=Q+"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "O-O-O"},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", "Ra8+"},
        {kStart, "g1f3", "Nf3"},
    };
    for (const Case& c : cases) {
        ChessPosition pos;
        ASSERT_TRUE(load(pos, c.fen));
        // findCoord gives null when no legal move has these coordinates, which the assert reports
        // with the case.
        const MoveNode* n = findCoord(pos, c.move);
        ASSERT_NE(n, nullptr) << c.fen << " " << c.move;
        EVAR m = n->move;
        markDisambiguation(pos.legalMoves(), m);
        EXPECT_EQ(moveToSan(m), c.san) << c.fen;
        EVAR again = m;
        markDisambiguation(pos.legalMoves(), again);  // marks stay as they are
        EXPECT_EQ(std::memcmp(&again, &m, sizeof m), 0);
    }
    struct Raw {
        EVAR move;
        const char* san;
    };
    // Hand-built records go straight to the buffer form of moveToSan, which must return the length
    // it wrote; the rows with both square bytes 0xFF give "(", ")" or an empty text by their flags
    // byte instead of a move.
    const Raw raws[] = {
        {{0xFF, 0xFF, 0, 0}, "("},
        {{0xFF, 0xFF, 1, 0}, ")"},
        {{0xFF, 0xFF, 2, 0}, ""},
        {{0x14, 0x34 | kMateBits, 1, 0}, "e4#"},
        {{0x04, 0x02 | kCheckBit, 0x86, 0}, "O-O-O+"},
        {{0x01 | kRankMark, 0x22, 2, 0}, "N1c3"},
        {{0x61, 0x70 | kCheckBit, 0x51, 0x4C}, "bxa8=Q+"},
    };
    for (const Raw& r : raws) {
        char buf[kSanBufferSize];
        EXPECT_EQ(moveToSan(r.move, buf), static_cast<int>(std::strlen(r.san)));
        EXPECT_STREQ(buf, r.san);
    }
}

// pieceOfLetter takes upper- and lower-case letters from several letter sets, with P and p read as
// a knight; lower-case b and d, other letters and the NUL give 0.
TEST(Notation, PieceLetters) {
    const std::pair<char, int> cases[] = {
        {'N', 2}, {'n', 2}, {'P', 2}, {'p', 2}, {'S', 2}, {'s', 2}, {'B', 3},  {'L', 3},
        {'l', 3}, {'R', 4}, {'r', 4}, {'T', 4}, {'t', 4}, {'Q', 5}, {'q', 5},  {'D', 5},
        {'K', 6}, {'k', 6}, {'b', 0}, {'d', 0}, {'x', 0}, {' ', 0}, {'\0', 0}, {'e', 0}};
    for (auto [c, type] : cases) EXPECT_EQ(pieceOfLetter(c), type) << c;
}

// Each text goes through both matchers: the one that builds no list, on a position that never
// built one, and the list matcher, which moves a single match to the front. A result of -1 means
// the text was refused, 0 that no legal move fits, and above 1 how many moves fit.
TEST(Notation, MoveTextInput) {
    const char* const nbd7 = "rnbqkb1r/ppp1pppp/3p1n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -";
    const char* const castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
    const char* const promo = "k7/4P3/8/8/8/8/8/4K3 w - -";
    const char* const c3 = "4k3/8/8/8/8/2p5/1P1B4/4K3 w - -";
    const char* const e4e5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
    const char* const ep = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
    const char* const kings = "4k3/8/8/8/8/5p2/8/4K1N1 w - -";
    const char* const mated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -";
    const char* const pinned = "4k3/4r3/8/8/8/5N2/4N3/4K3 w - -";  // the e2 knight is pinned
    const char* const through = "4k3/8/8/8/8/8/5r2/R3K2R w KQ -";  // f1 attacked, d1 not
    const char* const mate = "6k1/5ppp/8/8/8/8/8/R3K3 w - -";
    // Two bishops on one file, told apart by rank; a pawn that could be meant by "B7".
    const char* const bishopFile = "4k3/8/8/2B5/3p4/2B5/8/4K3 w - -";
    // Black to move, with a pawn on d7 and bishops on e7 and e5, so "B7d6" and "B5d6" pick a
    // bishop by rank and plain "d6" is the pawn.
    const char* const bishopRank7 = "4k3/3pb3/8/4b3/8/8/8/4K3 b - -";
    const char* const pawnB2 = "4k3/8/8/8/8/2p5/1P6/4K3 w - -";
    struct Case {
        const char* fen;
        const char* text;
        int result;
        const char* first;  // the first move of the list afterwards, when result >= 1
    };
    // For example "*f3" from the start fits both f2f3 and g1f3, giving the count 2, while in nbd7
    // "Nd7" fits both knights for 2 and "Nxd7" fits none, since d7 is empty.
    const Case cases[] = {
        {kStart, "e4", 1, "e2e4"},
        {kStart, "e2e4", 1, "e2e4"},
        {kStart, "e2-e4", 1, "e2e4"},
        {kStart, "E2e4", 1, "e2e4"},
        {kStart, "f3", 1, "f2f3"},
        {kStart, "*f3", 2, ""},
        {kStart, "*e4", 1, "e2e4"},
        {kStart, "e5", 0, ""},
        {kStart, "Nf3", 1, "g1f3"},
        {kStart, "nf3", 1, "g1f3"},
        {kStart, "Sf3", 1, "g1f3"},
        {kStart, "sf3", 1, "g1f3"},
        {kStart, "Pc3", 1, "b1c3"},  // Dutch knight, not a pawn
        {kStart, "pc3", 1, "b1c3"},
        {kStart, "Ng1f3", 1, "g1f3"},
        {kStart, "Ng1-f3", 1, "g1f3"},
        {kStart, "g1f3", 1, "g1f3"},
        {kStart, "Nc3+", 1, "b1c3"},
        {kStart, "", -1, ""},
        {kStart, "e9", -1, ""},
        {kStart, "z4", -1, ""},
        {kStart, "xe4", -1, ""},
        {kStart, "Ng1xf3e4", -1, ""},
        {kStart, "Zf3", -1, ""},
        {kStart, "Zg1f3", 1, "g1f3"},  // the first of three characters is not checked
        {kStart, "N9f3", -1, ""},
        {kStart, "+", -1, ""},
        {nbd7, "Nbd7", 1, "b8d7"},
        {nbd7, "N8d7", 1, "b8d7"},
        {nbd7, "Nb8d7", 1, "b8d7"},
        {nbd7, "Nb8-d7", 1, "b8d7"},
        {nbd7, "Pbd7", 1, "b8d7"},
        {nbd7, "Sbd7", 1, "b8d7"},
        {nbd7, "Nfd7", 1, "f6d7"},
        {nbd7, "N6d7", 1, "f6d7"},
        {nbd7, "Nd7", 2, ""},
        {nbd7, "Nxd7", 0, ""},
        {castle, "O-O", 1, "e1g1"},
        {castle, "0-0", 1, "e1g1"},
        {castle, "o-o", 1, "e1g1"},
        {castle, "O-O+", 1, "e1g1"},
        {castle, "O-O-O", 1, "e1c1"},
        {castle, "0-0-0", 1, "e1c1"},
        {castle, "o-O-o", 1, "e1c1"},
        {castle, "0-O", -1, ""},
        {promo, "e8Q", 1, "e7e8q"},
        {promo, "e8=Q", 1, "e7e8q"},
        {promo, "e8=q", 1, "e7e8q"},
        {promo, "e8", 1, "e7e8q"},
        {promo, "e8/", 1, "e7e8q"},
        {promo, "e7e8", 1, "e7e8q"},
        {promo, "e8=N", 1, "e7e8n"},
        {promo, "e8N", 1, "e7e8n"},
        {promo, "e8=P", 1, "e7e8n"},
        {promo, "e8=S", 1, "e7e8n"},
        {promo, "e8=L", 1, "e7e8b"},
        {promo, "e8=T", 1, "e7e8r"},
        {promo, "e8=D", 1, "e7e8q"},
        {promo, "e7e8r", 1, "e7e8r"},
        {promo, "ee8=R", 1, "e7e8r"},
        {promo, "7e8=R", 1, "e7e8r"},
        {promo, "Ke8=R", -1, ""},
        {promo, "e8=K", -1, ""},
        {c3, "bxc3", 1, "b2c3"},
        {c3, "bXc3", 1, "b2c3"},
        {c3, "Bxc3", 1, "d2c3"},
        {c3, "Bc3:", 1, "d2c3"},
        {c3, "c3", 1, "b2c3"},
        {c3, "b2c3", 1, "b2c3"},
        {c3, "B2-c3", 1, "d2c3"},  // an upper-case B with a rank is the bishop
        {c3, "B2c3", 1, "d2c3"},
        {c3, "b2-c3", 1, "b2c3"},
        {pawnB2, "B2xc3", 1, "b2c3"},  // no bishop fits: the square
        {bishopFile, "B3xd4", 1, "c3d4"},
        {bishopFile, "B5xd4", 1, "c5d4"},
        {bishopFile, "B3d4", 1, "c3d4"},
        {bishopFile, "L3xd4", 1, "c3d4"},
        {bishopFile, "Bc3xd4", 1, "c3d4"},
        {bishopFile, "Bxd4", 2, ""},
        {bishopFile, "Bcxd4", 2, ""},
        {bishopRank7, "B7d6", 1, "e7d6"},
        {bishopRank7, "B5d6", 1, "e5d6"},
        {bishopRank7, "d6", 1, "d7d6"},
        {c3, "2c3", 1, "b2c3"},
        {c3, "Kxc3", 0, ""},
        {e4e5, "Qh5", 1, "d1h5"},
        {e4e5, "Qh5+", 1, "d1h5"},
        {e4e5, "Qh5++", 1, "d1h5"},
        {e4e5, "Qh5#", 1, "d1h5"},
        {e4e5, "Qd1h5", 1, "d1h5"},
        {e4e5, "Dh5", 1, "d1h5"},
        {e4e5, "Lb5", 1, "f1b5"},
        {e4e5, "lb5", 1, "f1b5"},
        {e4e5, "dh5", 0, ""},
        {e4e5, "Ke2", 1, "e1e2"},
        {e4e5, "ke2", 1, "e1e2"},
        {e4e5, "Ke1e2", 1, "e1e2"},
        {ep, "exd6", 1, "e5d6"},
        {ep, "exd6ep", 1, "e5d6"},
        {ep, "exd6ep+", 1, "e5d6"},
        {ep, "ed6", 1, "e5d6"},
        {ep, "d6:", 1, "e5d6"},
        {kings, "Ng1xf3+", 1, "g1f3"},
        {kings, "Nxf3", 1, "g1f3"},
        {kings, "e7xd8=Q", -1, ""},
        {mated, "Kf2", 0, ""},
        {mated, "", 0, ""},
        {mated, "0-1", 0, ""},
        {kStart, "0-1", -1, ""},
        {pinned, "Nd4", 1, "f3d4"},  // the pinned rival needs no mark
        {pinned, "Ned4", 0, ""},
        {pinned, "Ng1", 1, "f3g1"},
        {pinned, "Nc1", 0, ""},
        {through, "O-O", 0, ""},
        {through, "O-O-O", 1, "e1c1"},
        {through, "Kg1", 0, ""},
        {through, "Kf1", 0, ""},
        {through, "Kxf2", 1, "e1f2"},
        {mate, "Ra8#", 1, "a1a8"},
        {mate, "Ra8", 1, "a1a8"},
    };
    for (const Case& c : cases) {
        ChessPosition pos;
        ASSERT_TRUE(load(pos, c.fen));
        // The matcher that builds no list agrees, on a position that never built one.
        ChessPosition fresh;
        ASSERT_TRUE(load(fresh, c.fen));
        EVAR found{};
        // found is returned with its notation marks and check bit set, which the next steps
        // compare.
        EXPECT_EQ(matchMoveText(fresh, c.text, found), c.result) << c.fen << " '" << c.text << "'";
        if (c.result == 1) {
            EXPECT_EQ(coord(found), c.first) << c.text;
            EVAR marked = found;
            // Masking with 0x77 strips the marks from the origin byte; marking again against the
            // list must rebuild the same byte, so both matchers agree on which marks a move needs.
            marked.from &= 0x77;
            markDisambiguation(pos.legalMoves(), marked);
            EXPECT_EQ(found.from, marked.from) << "notation marks of " << c.text;
            const MoveNode* inList = test::findCoord(pos, c.first);
            ASSERT_NE(inList, nullptr);
            // The target byte carries the check bit as well, so this compares the fast matcher's
            // check bit with the listed move's.
            EXPECT_EQ(found.to, inList->move.to) << "check bit of " << c.text;
        }
        // The order before matching is kept so that, after a refused text, the list can be shown
        // to be untouched element by element.
        const std::vector<EVAR> before = test::movesOf(pos.legalMoves());
        MoveList& list = pos.legalMoves();
        EXPECT_EQ(matchMoveText(list, c.text), c.result) << c.fen << " '" << c.text << "'";
        const std::vector<EVAR> after = test::movesOf(list);
        ASSERT_EQ(after.size(), before.size()) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(coord(after[0]), c.first) << c.text;
            // Playing the node now at the front confirms it is a playable move of this position.
            EXPECT_EQ(pos.makeMove(list.first), true);
        }
        if (c.result < 0) {
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(coord(before[i]), coord(after[i])) << "list reordered by " << c.text;
        }
    }
}

// Along random games, every legal move's marked SAN and its coordinate text with an upper-case
// promotion letter must match exactly that move in both matchers: the list matcher puts it first
// and the fast one returns it with identical bytes, marks included.
TEST(Notation, EverySanAndCoordinateTextFindsItsMove) {
    std::mt19937 rng(99);
    const char* const starts[] = {
        kStart,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "4k3/1P6/8/1N6/8/1N3N2/8/1N2K3 w - -",
        // Promotions at once, under-promotions preferred below: several bishops,
        // knights and rooks of one side, the positions where marks matter most.
        "7k/PPPPPP2/8/8/8/8/2pppppp/K7 w - - 0 1",
        "rn2k1nr/pppppppp/8/2B2B2/8/2B2B2/8/4K3 w kq - 0 1",
    };
    constexpr int kStarts = static_cast<int>(std::size(starts));
    int checked = 0;
    for (int game = 0; game < 12 * kStarts; ++game) {
        ChessPosition pos;
        ASSERT_TRUE(load(pos, starts[game % kStarts]));
        // A game stops early at mate or stalemate, when the list is empty.
        for (int ply = 0; ply < 80 && pos.legalMoves().count > 0; ++ply) {
            const std::vector<EVAR> moves = test::movesOf(pos.legalMoves());
            for (const EVAR& raw : moves) {
                EVAR m = raw;
                markDisambiguation(pos.legalMoves(), m);
                std::string upperPromo = coord(m);
                // Only promotions give five characters; subtracting 32 turns the lower-case
                // promotion letter to upper case, so "e7e8q" becomes "e7e8Q".
                if (upperPromo.size() == 5) upperPromo[4] = static_cast<char>(upperPromo[4] - 32);
                for (const std::string& text : {moveToSan(m), upperPromo}) {
                    ASSERT_EQ(matchMoveText(pos.legalMoves(), text), 1)
                        << test::fenOf(pos) << " " << text;
                    ASSERT_TRUE(sameMove(pos.legalMoves().first->move, m)) << text;
                    EVAR found{};
                    ASSERT_EQ(matchMoveText(pos, text, found), 1)
                        << test::fenOf(pos) << " " << text;
                    ASSERT_EQ(std::memcmp(&found, &m, sizeof m), 0) << text;
                    ++checked;
                }
                // Without its marks the text may fit several moves: both matchers count alike.
                const std::string bare = moveToSan(raw);
                EVAR found{};
                ASSERT_EQ(matchMoveText(pos, bare, found), matchMoveText(pos.legalMoves(), bare))
                    << test::fenOf(pos) << " " << bare;
            }
            // Under-promotions to knight, bishop or rook are picked three times in four when any
            // exist, so positions with several pieces of one kind, where marks matter, keep coming
            // up.
            std::vector<EVAR> under;
            for (const EVAR& m : moves)
                if (((m.flags >> 4) & 7) >= kKnight && ((m.flags >> 4) & 7) <= kRook)
                    under.push_back(m);
            const std::vector<EVAR>& pick = !under.empty() && rng() % 4 != 0 ? under : moves;
            pos.makeMatchingMove(pick[rng() % pick.size()]);
        }
    }
    // The floor guards against games ending so soon that little is checked.
    EXPECT_GT(checked, 5000);
}

// The reset position must write as kStart, and each text carrying all six fields must read and
// write back unchanged, including counters such as halfmove 17 and fullmove 41.
TEST(Fen, WriteAndReadBack) {
    ChessPosition pos;
    pos.reset();
    CHSBRD s{};
    pos.getPosition(s);
    EXPECT_EQ(writeFen(s), kStart);
    const char* const fens[] = {
        kStart,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 41",
        "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 17 10",
    };
    for (const char* fen : fens) {
        CHSBRD r{};
        ASSERT_EQ(readFen(fen, r), 0) << fen;
        EXPECT_EQ(writeFen(r), fen);
    }
}

// ply_no counts half moves from 1: "w ... 0 10" gives 2*9+1 = 19, and Black to move adds one for
// 20. Fullmove 0 reads as 1, a huge fullmove stops at 65533, and halfmove 300 stops at 255.
// Without a castling field the rights come from the placement, so the same board gives another
// castle byte than an explicit "-".
TEST(Fen, ReadFields) {
    struct Case {
        const char* text;
        std::uint8_t castle, ep, fifty, color;
        std::uint16_t ply;
    };
    // The en passant square is stored in the rank-nibble, file-nibble form of the move bytes, e3
    // as 0x24; trailing operations, doubled spaces and a final newline are passed over.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0, 0, 0, 0, 1},
        {"r3k3/8/8/8/8/8/8/4K2R w", 0x14, 0, 0, 0, 1},  // rights the placement allows
        {"r3k3/8/8/8/8/8/8/4K2R w -", 0x77, 0, 0, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq", 0x14, 0, 0, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 10", 0, 0, 0, 0, 19},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 10", 0, 0, 0, 1, 20},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq e3 3", 0, 0x24, 3, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 300 1", 0, 0, 255, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0", 0, 0, 0, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 99999999999999999999", 0, 0, 0, 0, 65533},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - - -", 0, 0, 0, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w e6 5 7", 0, 0x54, 5, 0, 13},  // castling field absent
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm e4; id \"x\";", 0, 0, 0, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R  w  KQkq  c6  0  2\n", 0, 0x52, 0, 0, 3},
        {"4k3/8/8/8/8/8/8/4K3w", 0x55, 0, 0, 0, 1},  // eight ranks end the placement
    };
    for (const Case& c : cases) {
        CHSBRD r{};
        ASSERT_EQ(readFen(c.text, r), 0) << c.text;
        EXPECT_EQ(r.castle, c.castle) << c.text;
        EXPECT_EQ(r.ep_flag, c.ep) << c.text;
        EXPECT_EQ(r.fifty_moves, c.fifty) << c.text;
        EXPECT_EQ(r.color, c.color) << c.text;
        EXPECT_EQ(r.ply_no, c.ply) << c.text;
    }
    // The fullmove number survives the trip through ply_no with Black to move.
    CHSBRD r{};
    ASSERT_EQ(readFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 10", r), 0);
    EXPECT_EQ(writeFen(r), "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 10");
}

// Each bad text must return 1 and leave the record as it was: the record is filled with 0xAB and
// checked byte by byte, so readFen writes nothing before it finds the fault.
TEST(Fen, BadTextIsRefusedAndLeavesTheRecord) {
    // Cases include a missing or unknown side to move, ranks of the wrong length, missing kings,
    // nine ranks, an en passant square on the wrong rank and unknown castling letters.
    const char* const bad[] = {
        "",
        "w",
        " 4k3/8/8/8/8/8/8/4K3 w",
        "8/8/8/8/8/8/8/8 w - -",
        "4k3/8/8/8/8/8/8/8 w - -",
        "4k3/8/8/8/8/8/8/4K3",
        "4k3/8/8/8/8/8/8/4K3 ",
        "4k3/8/8/8/8/8/8/4K3 x",
        "4k3/8/8/8/8/8/8/4K3 W",
        "4k3/8/8/8/8/8/8/4K3 wb",
        "4k4/8/8/8/8/8/8/4K3 w",
        "4k3/8/8/8/8/8/8/4K2R1 w",
        "ppppppppp/4k3/8/8/8/8/8/4K3 w",
        "4k3/8/8/8/8/8/8/4K3p w",
        "4k3/9/8/8/8/8/8/4K3 w",
        "4k3/8/8/8/8/8/8/4X3 w",
        "4k3/8/8/8/8/8/8/4K3/8 w",
        "4k3/8/8/8/8/8/8/4K3 w KQkq e4",
        "4k3/8/8/8/8/8/8/4K3 w KQkq e",
        "4k3/8/8/8/8/8/8/4K3 w HAha -",
        "4k3/8/8/8/8/8/8/4K3 w K-X -",
        "4k3/8/8/8/8/8/8/4K3 w KQkq i3",
        "4k3/8/8/8/8/8/8/4K3 w KQkq 5 0 1",
        "4k3/8/8/8/8/8/8/4K3 w KQkq -e3 0 1",
        "4k3/8/8/8/8/8/8/4K3;w",
    };
    for (const char* text : bad) {
        CHSBRD r;
        std::memset(&r, 0xAB, sizeof r);
        const int result = readFen(text, r);
        EXPECT_EQ(result, 1) << "'" << text << "'";
        const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&r);
        for (std::size_t i = 0; i < sizeof r; ++i) ASSERT_EQ(bytes[i], 0xAB) << text;
    }
    // A text with a NUL inside, read through its length.
    CHSBRD r{};
    // The view's length of 23 takes in the NUL, so readFen must go by length and refuse the NUL
    // instead of stopping there as a C string would.
    EXPECT_EQ(readFen(std::string_view("4k3/8\0/8/8/8/8/8/4K3 w", 23), r), 1);
}

// Random damage to good texts: reading, writing, setting up and matching never
// crash or write past their buffers (the sanitizer build watches).
TEST(Fen, RandomDamageNeverCrashes) {
    std::mt19937 rng(5);
    // The alphabet mixes FEN and move-text characters, so it serves both the damaged FENs and the
    // random move texts below.
    const std::string alphabet = "pnbrqkPNBRQKxX-=+#:/*0123456789abcdefghOowWepSDTL \t";
    const std::string seeds[] = {
        kStart,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/8/8/K2pP2q/8/8/8/7k w - d6 0 1",
    };
    int accepted = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string text = seeds[i % 3];
        // One to four edits, each an insert, delete or overwrite at a random place; a delete or
        // overwrite that lands just past the end does nothing.
        for (int edits = 1 + rng() % 4; edits > 0; --edits) {
            const std::size_t at = rng() % (text.size() + 1);
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0:
                    text.insert(at, 1, c);
                    break;
                case 1:
                    if (at < text.size()) text.erase(at, 1);
                    break;
                default:
                    if (at < text.size()) text[at] = c;
                    break;
            }
        }
        CHSBRD r{};
        if (readFen(text, r) != 0) continue;
        char out[kFenBufferSize];
        // writeFen returns the length written, which must leave room for the terminating NUL in
        // the buffer.
        ASSERT_LT(writeFen(r, out), static_cast<int>(kFenBufferSize));
        ChessPosition pos;
        // A text readFen accepts may still be refused by setPosition; it is skipped and not
        // counted.
        if (pos.setPosition(r) != 0) continue;
        ++accepted;
        // Random move texts against the list.
        for (int k = 0; k < 8; ++k) {
            std::string move;
            for (int len = 1 + rng() % 8; len > 0; --len) move += alphabet[rng() % alphabet.size()];
            const int count = pos.legalMoves().count;
            // Whatever the text, the result lies in -1 to count and the list keeps exactly count
            // nodes after any reordering.
            const int result = matchMoveText(pos.legalMoves(), move);
            ASSERT_GE(result, -1);
            ASSERT_LE(result, count);
            ASSERT_EQ(static_cast<int>(test::movesOf(pos.legalMoves()).size()), count);
        }
        // Playing the first listed move runs makeMove on the accepted, possibly unusual position.
        if (pos.legalMoves().count) pos.makeMove(pos.legalMoves().first);
    }
    // At least 100 accepted texts show that setup and matching actually ran on damaged input.
    EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace zw::chess
