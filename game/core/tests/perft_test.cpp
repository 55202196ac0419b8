// Move generation checked by leaf counts: the six classic positions, a sample of
// the public perft suites, and the list interface against the fast counter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "test_support.h"
#include "zw/testdata/shared_data.h"

namespace zw::chess {
namespace {

using test::load;

// A FEN, a search depth and the number of leaf nodes perft must report at that depth.
struct PerftCase {
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

// The same six FENs are reused at depth 3 by ListInterfaceWalksTheSameTree.
const PerftCase kClassic[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};

TEST(Perft, ClassicPositions) {
    ChessPosition pos;
    for (const PerftCase& c : kClassic) {
        ASSERT_TRUE(load(pos, c.fen));
        // The snapshot is taken before perft runs, so the byte comparison afterwards shows whether
        // perft left the position exactly as it found it.
        const CHSBRD before = [&] {
            CHSBRD s{};
            pos.getPosition(s);
            return s;
        }();
        EXPECT_EQ(pos.perft(c.depth), c.nodes) << c.fen;
        CHSBRD after{};
        pos.getPosition(after);
        // Compares the whole snapshot bytewise, so a change in any field perft forgot to restore
        // fails here.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "perft changed " << c.fen;
    }
}

// The handed-out list, makeMove and undoMove walk the same tree as the counter.
std::uint64_t listPerft(ChessPosition& pos, int depth) {
    // Depth 0 counts the current node as one leaf.
    if (depth == 0) return 1;
    std::vector<EVAR> moves = test::movesOf(pos.legalMoves());
    // At depth 1 the size of the list is the count, and no move is made.
    if (depth == 1) return moves.size();
    std::uint64_t total = 0;
    for (const EVAR& m : moves) {
        // The moves were copied into a vector before the loop, so the walk does not read the
        // position's list after a move has changed the position. A result of 0 means the move was
        // matched and made.
        EXPECT_EQ(pos.makeMatchingMove(m), 0);
        total += listPerft(pos, depth - 1);
        // The parent must be restored before the next sibling is made from it.
        pos.undoMove();
    }
    return total;
}

TEST(Perft, ListInterfaceWalksTheSameTree) {
    ChessPosition pos;
    for (const PerftCase& c : kClassic) {
        ASSERT_TRUE(load(pos, c.fen));
        // The key and movesMade checks after the walk show that every make was undone.
        const std::uint32_t key = pos.key32();
        EXPECT_EQ(listPerft(pos, 3), pos.perft(3)) << c.fen;
        EXPECT_EQ(pos.key32(), key);
        EXPECT_EQ(pos.movesMade(), 0);
    }
}

struct SuiteEntry {
    std::string fen;
    std::vector<std::pair<int, std::uint64_t>> counts;  // depth, nodes
};

// Reads "<fen> ;D1 20 ;D2 400" and "<fen>; D1 20; D2 400" lines.
std::vector<SuiteEntry> readSuite(const std::string& path) {
    std::vector<SuiteEntry> out;
    // A file that cannot be opened yields an empty vector, because the first getline fails.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with "#" are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::stringstream parts(line);
        SuiteEntry e;
        // Text before the first ";" is the FEN, and any trailing blank stays in it.
        std::getline(parts, e.fen, ';');
        std::string item;
        while (std::getline(parts, item, ';')) {
            std::stringstream f(item);
            std::string d;
            std::uint64_t n = 0;
            // Leading blanks are skipped by >>, so "D1 20" and " D1 20" both read. Items that are
            // not a "D" word followed by a number are ignored.
            if (f >> d >> n && d.size() >= 2 && d[0] == 'D')
                e.counts.emplace_back(std::stoi(d.substr(1)), n);
        }
        // Lines with no depth count are dropped.
        if (!e.counts.empty()) out.push_back(e);
    }
    return out;
}

TEST(Perft, SampledSuites) {
    // stride picks every stride-th entry, and maxNodes caps the depth used for each entry.
    struct Suite {
        const char* file;
        int stride;
        std::uint64_t maxNodes;
    };
    const Suite suites[] = {
        {"pychess/perftsuite.epd", 1, 30000},
        {"Chess-EPDs/perft.epd", 2, 30000},
        {"Chess-EPDs/perft-marcel.epd", 97, 30000},
        {"Chess-EPDs/ferdy_perft_double_checks.epd", 9, 30000},
        {"Chess-EPDs/ferdy_perft_enpassant_1.epd", 1, 30000},
        {"Chess-EPDs/ferdy_perft_single_check_1.epd", 1, 12000},
    };
    for (const Suite& s : suites) ZW_NEED_SHARED_DATA(zw::testdata::sharedData("perft") / s.file);
    int checked = 0;
    ChessPosition pos;
    for (const Suite& s : suites) {
        const std::string path = zw::testdata::sharedData("perft") / s.file;
        const std::vector<SuiteEntry> entries = readSuite(path);
        // With stride 97, entries 0, 97, 194 and so on are checked.
        for (std::size_t i = 0; i < entries.size(); i += s.stride) {
            const SuiteEntry& e = entries[i];
            int depth = 0;
            std::uint64_t nodes = 0;
            // Picks the deepest count not above the cap. For example, D1 20, D2 400, D3 8902 and
            // D4 197281 with a cap of 30000 give depth 3 and 8902.
            for (auto [d, n] : e.counts)
                if (n <= s.maxNodes && d > depth) {
                    depth = d;
                    nodes = n;
                }
            // An entry whose every count exceeds the cap is skipped and not counted.
            if (depth == 0) continue;
            ASSERT_TRUE(load(pos, e.fen)) << s.file;
            EXPECT_EQ(pos.perft(depth), nodes) << s.file << ": " << e.fen << " depth " << depth;
            ++checked;
        }
    }
    std::printf("checked %d suite positions\n", checked);
}

}  // namespace
}  // namespace zw::chess
