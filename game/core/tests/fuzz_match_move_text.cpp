// libFuzzer entry: any text matched against the move lists of a few positions, by
// both matchers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace {

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first input byte picks one of these four positions, which between them offer castling,
    // promotions and an en passant capture for the matchers to find.
    static zw::chess::ChessPosition positions[4];
    // Setup runs once per process and the positions are reused across inputs; aborting on a setup
    // failure turns a broken fixture into a crash instead of a run that checks nothing.
    static bool ready = [] {
        for (int i = 0; i < 4; ++i) {
            zw::CHSBRD s{};
            if (zw::chess::readFen(kPositions[i], s) != 0 || positions[i].setPosition(s) != 0)
                std::abort();
        }
        return true;
    }();
    (void)ready;
    // With no selector byte there is nothing to match.
    if (size == 0) return 0;
    zw::chess::ChessPosition& pos = positions[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int count = pos.legalMoves().count;
    zw::EVAR fast{};
    const int fastResult = zw::chess::matchMoveText(pos, text, fast);
    // The list matcher puts a single match first in the list, which the check below reads.
    const int result = zw::chess::matchMoveText(pos.legalMoves(), text);
    if (result < -1 || result > count) std::abort();
    // The matcher that builds no list must agree with the list, move and marks included.
    if (fastResult != result) std::abort();
    if (result == 1) {
        // The listed move gets its notation marks from the list so it can be compared field by
        // field with the marked record the fast matcher returned.
        zw::EVAR listed = pos.legalMoves().first->move;
        zw::chess::markDisambiguation(pos.legalMoves(), listed);
        if (listed.from != fast.from || listed.to != fast.to || listed.flags != fast.flags ||
            listed.capture != fast.capture)
            std::abort();
    }
    // Walking the links checks that any reordering neither lost nor duplicated a node.
    int seen = 0;
    for (const auto* n = pos.legalMoves().first; n; n = n->next) ++seen;
    if (seen != count) std::abort();
    return 0;
}
