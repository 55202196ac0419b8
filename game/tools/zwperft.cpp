// zwperft: counts the leaf nodes of the legal move tree of a position.
//   zwperft "<FEN>" <depth> [--divide]   counts (per root move with --divide)
//   zwperft --bench                       the standard positions, nodes per second
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/program_help.h"

namespace {

using zw::chess::ChessPosition;

// A FEN string and the depth it is counted to.
struct BenchPosition {
    const char* fen;
    int depth;
};

constexpr BenchPosition kBench[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5},
};

// Parses the FEN into a board snapshot and sets the position from it; if either step returns
// nonzero, it prints which one failed and gives false.
bool load(ChessPosition& pos, const char* fen) {
    zw::CHSBRD snapshot{};
    if (zw::chess::readFen(fen, snapshot) != 0) {
        std::fprintf(stderr, "zwperft: not a FEN: %s\n", fen);
        return false;
    }
    if (pos.setPosition(snapshot) != 0) {
        std::fprintf(stderr, "zwperft: not a valid position: %s\n", fen);
        return false;
    }
    return true;
}

// Processor time of this process from std::clock, so the figures leave out time spent waiting.
double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

int bench() {
    ChessPosition pos;
    std::uint64_t total = 0;
    double cpuTotal = 0, wallTotal = 0;
    for (const BenchPosition& b : kBench) {
        // A position that does not load ends the run with 1, after the lines already printed.
        if (!load(pos, b.fen)) return 1;
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = cpuSeconds();
        const std::uint64_t nodes = pos.perft(b.depth);
        const double cpu = cpuSeconds() - cpu0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        total += nodes;
        cpuTotal += cpu;
        wallTotal += wall;
        // Nodes per second come from processor time: 5,000,000 nodes in 2 s of processor time
        // print as 2.5 Mnps.
        std::printf("depth %d nodes %12llu  %7.3f s cpu  %6.1f Mnps  %s\n", b.depth,
                    static_cast<unsigned long long>(nodes), cpu, nodes / cpu / 1e6, b.fen);
    }
    std::printf("total nodes %llu  cpu %.3f s  wall %.3f s\n",
                static_cast<unsigned long long>(total), cpuTotal, wallTotal);
    std::printf("nodes per second %.0f\n", total / cpuTotal);
    return 0;
}

constexpr zw::program::Text kProgram{
    "zwperft",
    "usage: zwperft \"<FEN>\" <depth> [--divide]\n"
    "       zwperft --bench\n",
    "Counts the leaf nodes of the legal move tree of a position to a depth (0..20),\n"
    "the check of a move generator.\n"
    "\n"
    "  --divide  the count below each legal move of the position, then the total\n"
    "  --bench   count six standard positions and report nodes per second\n"};

int usage(std::string_view why = {}) {
    return zw::program::usageError(kProgram, why);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    if (argc == 2 && std::strcmp(argv[1], "--bench") == 0) return bench();
    // Arguments starting with "-" are refused except at index 2 and "--divide" at index 3. A
    // negative depth at index 2 therefore reaches the range check and its own message.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && i != 2 && !(i == 3 && std::strcmp(argv[i], "--divide") == 0))
            return usage(std::string("unknown option ") + argv[i]);
    if (argc < 3 || argc > 4) return usage();
    const bool divide = argc == 4;
    char* end = nullptr;
    const long depth = std::strtol(argv[2], &end, 10);
    // end points at the first character strtol did not use, so trailing text such as "5x" is
    // refused with exit status 2.
    if (!end || *end || depth < 0 || depth > 20) {
        std::fprintf(stderr, "zwperft: depth must be 0 to 20: %s\n", argv[2]);
        return 2;
    }
    ChessPosition pos;
    if (!load(pos, argv[1])) return 1;
    std::uint64_t total = 0;
    // At depth 0 there is nothing below the root moves, so --divide prints only the total.
    if (divide && depth > 0) {
        std::vector<zw::EVAR> moves;
        // The moves are copied and marked for disambiguation against the root's list while the
        // position is still at the root, so their SAN names stay unambiguous.
        for (const auto* n = pos.legalMoves().first; n; n = n->next) {
            zw::EVAR m = n->move;
            zw::chess::markDisambiguation(pos.legalMoves(), m);
            moves.push_back(m);
        }
        for (const zw::EVAR& m : moves) {
            // Each move is made, counted one ply shallower and undone, so the next move starts
            // from the root again. The sum equals perft(depth): at depth 2 from the starting
            // position, 20 moves of 20 each give 400.
            pos.makeMatchingMove(m);
            const std::uint64_t n = pos.perft(static_cast<int>(depth) - 1);
            pos.undoMove();
            total += n;
            std::printf("%s %llu\n", zw::chess::moveToSan(m).c_str(),
                        static_cast<unsigned long long>(n));
        }
    } else {
        total = pos.perft(static_cast<int>(depth));
    }
    std::printf("nodes %llu\n", static_cast<unsigned long long>(total));
    return 0;
}
