// Fischer-random castling: the published perft suites, every king/rook file
// pair, the X-FEN and Shredder-FEN fields, and castling texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support.h"
#include "zw/chess/castling.h"
#include "zw/testdata/shared_data.h"

namespace zw::chess {
namespace {

::testing::AssertionResult load960(ChessPosition& pos, const std::string& fen) {
    CHSBRD s{};
    CastlingFiles files;
    if (readFen960(fen, s, files) != 0) return ::testing::AssertionFailure() << "unread: " << fen;
    if (pos.setPosition(s, files) != 0) return ::testing::AssertionFailure() << "refused: " << fen;
    return ::testing::AssertionSuccess();
}

std::string fen960(const ChessPosition& pos, bool shredder = false) {
    CHSBRD s{};
    pos.getPosition(s);
    return writeFen960(s, pos.castlingFiles(), shredder);
}

const MoveNode* castling(const ChessPosition& pos) {
    for (const MoveNode* n = pos.legalMoves().first; n; n = n->next)
        if (n->move.flags & kCastling) return n;
    return nullptr;
}

// Walks the tree by the list, checking every entered position's keys against a
// fresh computation and that taking back restores the FEN.
std::uint64_t checkedPerft(ChessPosition& pos, int depth) {
    if (depth == 0) return 1;
    std::uint64_t total = 0;
    const std::string before = fen960(pos, true);
    for (const EVAR& m : test::movesOf(pos.legalMoves())) {
        EXPECT_EQ(pos.makeMatchingMove(m), 0);
        CHSBRD s{};
        pos.getPosition(s);
        EXPECT_EQ(pos.key32(), keysOf(s).key32) << before << " " << test::coord(m);
        total += checkedPerft(pos, depth - 1);
        pos.undoMove();
    }
    EXPECT_EQ(fen960(pos, true), before);
    return total;
}

struct Entry {
    std::string fen;
    std::vector<std::pair<int, std::uint64_t>> counts;
};

// python-chess's block format: "epd <fen>" then "perft <depth> <nodes>" lines.
std::vector<Entry> readBlocks(const std::string& path) {
    std::vector<Entry> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream f(line);
        std::string word;
        f >> word;
        if (word == "epd") {
            out.emplace_back();
            std::getline(f >> std::ws, out.back().fen);
        } else if (word == "perft" && !out.empty()) {
            int d = 0;
            std::uint64_t n = 0;
            if (f >> d >> n) out.back().counts.emplace_back(d, n);
        }
    }
    return out;
}

// pychess's line format: "<fen> ;D1 20 ;D2 400".
std::vector<Entry> readLines(const std::string& path) {
    std::vector<Entry> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream parts(line);
        Entry e;
        std::getline(parts, e.fen, ';');
        std::string item;
        while (std::getline(parts, item, ';')) {
            std::stringstream f(item);
            std::string d;
            std::uint64_t n = 0;
            if (f >> d >> n && d.size() >= 2 && d[0] == 'D')
                e.counts.emplace_back(std::stoi(d.substr(1)), n);
        }
        if (!e.counts.empty()) out.push_back(e);
    }
    return out;
}

void checkSuite(const std::vector<Entry>& entries, std::uint64_t maxNodes, int& checked) {
    ChessPosition pos;
    for (const Entry& e : entries) {
        ASSERT_TRUE(load960(pos, e.fen));
        for (auto [depth, nodes] : e.counts) {
            if (nodes > maxNodes) continue;
            EXPECT_EQ(pos.perft(depth), nodes) << e.fen << " depth " << depth;
            ++checked;
        }
    }
}

TEST(Chess960, PerftSuitesMatchTheirCounts) {
    const auto blocks = zw::testdata::sharedData("perft") / "python-chess/chess960.perft";
    const auto lines = zw::testdata::sharedData("perft") / "pychess/frc_perftsuite.epd";
    ZW_NEED_SHARED_DATA(blocks, lines);
    const std::vector<Entry> all = readBlocks(blocks);
    ASSERT_EQ(all.size(), 960u);
    int checked = 0;
    checkSuite(all, 20000, checked);
    checkSuite(readLines(lines), 500000, checked);
    EXPECT_GT(checked, 2000);
}

TEST(Chess960, ListWalkKeepsKeysAndTakesBackCleanly) {
    // Castling on both wings at once, with the king or a rook already on its target.
    const char* fens[] = {
        "R3rkrR/8/8/8/8/8/8/r3RKRr w EGeg - 0 1",
        "2rkr3/5PP1/8/5Q2/5q2/8/5pp1/2RKR3 w CEce - 0 1",
        "1r4kr/8/8/8/8/8/8/1R4KR w BHbh - 0 1",
        "rk3r2/8/8/8/8/8/8/RK3R2 w AFaf - 0 1",
    };
    ChessPosition pos;
    for (const char* fen : fens) {
        ASSERT_TRUE(load960(pos, fen));
        const std::uint64_t walked = checkedPerft(pos, 3);
        EXPECT_EQ(walked, pos.perft(3)) << fen;
        pos.setReferenceFilter(true);
        EXPECT_EQ(test::movesOf(pos.legalMoves()).size(), pos.perft(1)) << fen;
        pos.setReferenceFilter(false);
    }
}

// White king and one rook on every pair of back-rank files, the rest of the
// rank empty: castling is legal and lands on c/d or g/f whatever the start.
TEST(Chess960, CastlesFromEveryKingAndRookFile) {
    for (int k = 0; k < 8; ++k) {
        for (int r = 0; r < 8; ++r) {
            if (r == k) continue;
            const int wing = r > k ? 1 : 0;
            std::string rank1(8, '1');
            rank1[k] = 'K';
            rank1[r] = 'R';
            // The black king off the rook's file, so that White may be to move.
            const std::string rank8 = r == 7 ? "k7" : "7k";
            const auto withRank4 = [&](const std::string& rank4) {
                return rank8 + "/8/8/8/" + rank4 + "/8/8/" + rank1 + " w " +
                       std::string(1, static_cast<char>('A' + r)) + " - 0 1";
            };
            const std::string fen = withRank4("8");
            SCOPED_TRACE(fen);
            ChessPosition pos;
            ASSERT_TRUE(load960(pos, fen));
            const MoveNode* c = castling(pos);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->move.from & 0x77, k);
            EXPECT_EQ(c->move.to & 0x77, r);
            EXPECT_EQ(moveToSan(c->move), wing ? "O-O" : "O-O-O");
            const std::string before = fen960(pos);
            pos.makeMove(c);
            CHSBRD after{};
            pos.getPosition(after);
            EXPECT_EQ(after.board[kCastleKingFile[wing]], pieceCode(kKing, kWhiteSide));
            EXPECT_EQ(after.board[kCastleRookFile[wing]], pieceCode(kRook, kWhiteSide));
            int pieces = 0;
            for (int f = 0; f < 8; ++f) pieces += after.board[f] != 0;
            EXPECT_EQ(pieces, 2);
            EXPECT_EQ(pos.key32(), keysOf(after).key32);
            pos.undoMove();
            EXPECT_EQ(fen960(pos), before);

            // The same castling found from its texts without a built list.
            ChessPosition fresh;
            ASSERT_TRUE(load960(fresh, fen));
            for (const std::string& text :
                 {std::string(wing ? "O-O" : "O-O-O"), test::squareName(k) + test::squareName(r)}) {
                EVAR m{};
                EXPECT_EQ(matchMoveText(fresh, text, m), 1) << text;
                EXPECT_TRUE(m.flags & kCastling) << text;
                EXPECT_EQ(m.to & 0x77, r) << text;
            }

            // An enemy rook on the king's target file forbids it, moving or not.
            std::string rank4(8, '1');
            rank4[kCastleKingFile[wing]] = 'r';
            const std::string attacked = withRank4(rank4);
            ChessPosition hit;
            ASSERT_TRUE(load960(hit, attacked));
            EXPECT_EQ(castling(hit), nullptr) << attacked;
        }
    }
}

TEST(Chess960, CastlingNeedsItsSquaresEmptyAndSafe) {
    struct Case {
        const char* fen;
        bool legal;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true},      // king b1 to c1, rook a1 to d1
        {"4k3/8/8/8/8/8/8/RK1B4 w A - 0 1", false},   // the rook's target held
        {"4k3/8/8/8/8/8/8/RKB5 w A - 0 1", false},    // the king's target held
        {"4k3/8/8/8/8/8/8/5KRr w G - 0 1", false},    // the rook shielded the king's target
        {"4k3/8/8/8/8/8/8/1B3KR1 w G - 0 1", true},   // pieces beyond both paths are fine
        {"4k3/8/8/8/8/8/8/1K3R1r w F - 0 1", false},  // the rook stays; h1 attacks g1
        {"4k3/8/8/8/8/8/8/1K4R1 w G - 0 1", true},
        {"4k3/8/8/8/3r4/8/8/1K4R1 w G - 0 1", false},  // d1, a square the king passes, attacked
        {"4k3/8/8/8/1r6/8/8/1K4R1 w G - 0 1", false},  // in check
        {"4k3/8/8/8/8/8/8/1K4R1 w - - 0 1", false},    // no right
    };
    for (const Case& c : cases) {
        ChessPosition pos;
        ASSERT_TRUE(load960(pos, c.fen));
        EXPECT_EQ(castling(pos) != nullptr, c.legal) << c.fen;
    }
}

TEST(Chess960, CastlingFieldsReadAndWrite) {
    struct Case {
        const char* in;
        const char* xfen;
        const char* shredder;
    };
    const Case cases[] = {
        {"rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNNQ w KQkq - 0 1",
         "rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNNQ w KQkq - 0 1",
         "rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNNQ w CAca - 0 1"},
        {"rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNNQ w CAca - 0 1",
         "rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNNQ w KQkq - 0 1",
         "rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNNQ w CAca - 0 1"},
        // An inner rook castles: X-FEN names it by its file.
        {"4k3/8/8/8/8/8/8/1RK2R1R w F - 0 1", "4k3/8/8/8/8/8/8/1RK2R1R w F - 0 1",
         "4k3/8/8/8/8/8/8/1RK2R1R w F - 0 1"},
        {"4k3/8/8/8/8/8/8/1RK2R1R w KQ - 0 1", "4k3/8/8/8/8/8/8/1RK2R1R w KQ - 0 1",
         "4k3/8/8/8/8/8/8/1RK2R1R w HB - 0 1"},
        // Kings on different files (asymmetric starts).
        {"rk5r/8/8/8/8/8/8/R5KR w HAha - 3 9", "rk5r/8/8/8/8/8/8/R5KR w KQkq - 3 9",
         "rk5r/8/8/8/8/8/8/R5KR w HAha - 3 9"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
        // EPD: no clocks.
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf -",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 0 1",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 1"},
    };
    for (const Case& c : cases) {
        CHSBRD s{};
        CastlingFiles files;
        ASSERT_EQ(readFen960(c.in, s, files), 0) << c.in;
        EXPECT_EQ(writeFen960(s, files), c.xfen) << c.in;
        EXPECT_EQ(writeFen960(s, files, true), c.shredder) << c.in;
    }
    const char* bad[] = {
        "4k3/8/8/8/8/8/8/1RK5 w K - 0 1",   // no rook on that wing
        "4k3/8/8/8/8/8/8/1RK5 w D - 0 1",   // no rook on d1
        "4k3/8/8/8/8/8/8/1RK5 w C - 0 1",   // the king's own file
        "4k3/8/8/8/8/8/1K6/R7 w A - 0 1",   // king off its back rank
        "4k3/8/8/8/8/8/8/R1K5 w Ax - 0 1",  // not a castling letter
    };
    for (const char* fen : bad) {
        CHSBRD s{};
        s.ply_no = 77;
        CastlingFiles files;
        EXPECT_EQ(readFen960(fen, s, files), 1) << fen;
        EXPECT_EQ(s.ply_no, 77) << fen;
    }
    // A NUL byte is no castling letter: it once indexed the back rank at -65
    // (the sanitizer build sees that); whatever it reads, no rook off the board.
    static constexpr char kNul[] = "r3kr2/8/8/8/8/8/8/R3K2R w K\0Qkq - 0 1";
    CHSBRD s{};
    CastlingFiles files;
    (void)readFen960(std::string_view(kNul, sizeof kNul - 1), s, files);
    for (const auto& side : files.rook)
        for (int rook : side) EXPECT_TRUE(rook >= -1 && rook < 8) << rook;
}

TEST(Chess960, StartNumbersGiveTheKnownPositions) {
    struct Case {
        int n;
        const char* fen;
    };
    const Case cases[] = {
        {518, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {0, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"},
        {959, "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1"},
    };
    for (const Case& c : cases) {
        CHSBRD s{};
        CastlingFiles files;
        ASSERT_TRUE(chess960Start(c.n, s, files));
        EXPECT_EQ(writeFen960(s, files), c.fen);
    }
    CHSBRD s{};
    CastlingFiles files;
    EXPECT_FALSE(chess960Start(960, s, files));
    EXPECT_FALSE(chess960Start(-1, s, files));
}

}  // namespace
}  // namespace zw::chess
