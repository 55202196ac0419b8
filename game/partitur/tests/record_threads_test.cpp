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

// Two editors change the game while a reader takes views; every view must be a
// whole record whose position is the replay of its cursor's line.
void runEditorsAndReader(const BoardFactory& make, int steps) {
    auto g = ComPtr<CPartitur>::adopt(new CPartitur(make()));
    auto names = make();
    std::atomic<bool> stop{false};
    std::atomic<int> views{0};
    std::string firstBroken;

    auto editor = [&](unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < steps; ++i) randomStep(*g, rng, *names, false);
    };
    std::thread reader([&] {
        do {  // at least one view, even when the editors finish before this thread runs
            std::string broken = brokenInvariant(g->view(), make);
            if (!broken.empty() && firstBroken.empty()) firstBroken = broken;
            ++views;
        } while (!stop);
    });
    std::thread a(editor, 1u), b(editor, 2u);
    a.join();
    b.join();
    stop = true;
    reader.join();
    EXPECT_EQ(firstBroken, "");
    EXPECT_GT(views.load(), 0);
    EXPECT_EQ(brokenInvariant(*g, make), "");
}

TEST(RecordThreads, LetterMoves) {
    runEditorsAndReader([] { return std::make_unique<TokenBoard>(); }, 3000);
}

TEST(RecordThreads, ChessMoves) {
    runEditorsAndReader(makeChessBoard, 1500);
}

}  // namespace
}  // namespace zw::test
