// Two threads on one game: every member sees the record whole. Meant to run
// under the sanitizers, which turn a torn read into a reported fault.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "record_fuzz.h"
#include "token_board.h"

namespace zw::test {
namespace {

TEST(RecordThreads, ConcurrentEditorsAndReadersSeeWholeRecords) {
    auto* g = new CPartitur(std::make_unique<TokenBoard>());
    g->addRef();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    TokenBoard names;

    auto editor = [&](unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 3000; ++i) randomStep(*g, rng, names);
    };
    std::thread reader([&] {
        while (!stop) {
            MoveElements el = g->elementsSnapshot();
            if (!line::wellFormed(el)) ++torn;
            std::string fen;
            g->get_Position(&fen);
            std::int32_t n = 0, mv = 0;
            g->Count(&n);
            if (n > 0 && g->Moves(n - 1, &mv) == E_FAIL) ++torn;
        }
    });
    std::thread a(editor, 1u), b(editor, 2u);
    a.join();
    b.join();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(brokenInvariant(*g, [] { return std::make_unique<TokenBoard>(); }), "");
    g->release();
}

}  // namespace
}  // namespace zw::test
