#pragma once
// Random editing and navigation of a game, checked after every step against an
// independent replay of the line to the cursor.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "zw/partitur/partitur.h"

namespace zw::test {

using BoardFactory = std::function<std::unique_ptr<Board>()>;

// Every invariant a view of the record satisfies; a description of the first broken one.
inline std::string brokenInvariant(const CPartitur::View& v, const BoardFactory& make) {
    const MoveElements& el = v.elements;
    const int n = static_cast<int>(el.size());
    auto at = [&](int i) -> const SLST_4X& { return el[static_cast<std::size_t>(i)]; };
    if (n > kMaxElements) return "list too long";
    if (!line::wellFormed(el)) return "markers unbalanced or empty variation";
    if (v.cursor < -1 || v.cursor >= n || (v.cursor >= 0 && !at(v.cursor).isMove()))
        return "cursor not on a move";
    if (v.path != (v.cursor < 0 ? std::vector<int>{} : line::pathTo(el, v.cursor)))
        return "path differs from the cursor's line";

    auto fresh = [&] {
        auto b = make();
        b->reset();
        CHSBRD s{};
        if (b->readFen(v.start, s)) b->setPosition(s);
        return b;
    };
    auto replay = fresh();
    const int startPly = replay->start().color ? 1 : 0;
    for (int i = 0; i < n; ++i) {
        const auto& e = at(i);
        int expect;
        if (e.isMove()) {
            int p = line::prevOnPath(el, i);
            expect = p < 0 ? startPly : at(p).ply + 1;
        } else {
            int open = e.isOpen() ? i : line::matchOpen(el, i);
            expect = at(line::replacedMove(el, open)).ply;
        }
        if (e.ply != expect) return "ply of element " + std::to_string(i);
    }
    // Stored keys and codes of every move equal those of a replay of its line.
    for (int i = 0; i < n; ++i) {
        if (!at(i).isMove()) continue;
        auto line = line::pathTo(el, i);
        auto b = fresh();
        for (std::size_t k = 0; k + 1 < line.size(); ++k) b->play(at(line[k]).move);
        if (b->codeOf(at(i).move) != at(i).code) return "code of element " + std::to_string(i);
        if (!b->play(at(i).move)) return "element " + std::to_string(i) + " not legal in its line";
        if (b->keys() != PositionKeys{at(i).key32, at(i).key16})
            return "keys of element " + std::to_string(i);
    }
    for (int i : v.path) replay->play(at(i).move);
    if (v.position != replay->fen(replay->current()))
        return "position " + v.position + " is not the replay";
    if (v.sideToMove != replay->sideToMove()) return "side to move";
    return "";
}

inline std::string brokenInvariant(CPartitur& g, const BoardFactory& make) {
    return brokenInvariant(g.view(), make);
}

// One random member call; `names` turns a legal move into its text.
// With `alone` unset another thread may change the game between reading the legal
// moves and inserting one, so a refused insertion is no fault.
inline std::string randomStep(CPartitur& g, std::mt19937& rng, const Board& names,
                              bool alone = true) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::int32_t n = 0;
    g.Count(&n);
    int r = pick(0, 99);
    if (r < 42) {
        std::int32_t legal = 0, mv = 0;
        g.ValidMoves(-1, &legal);
        if (legal == 0) return "no legal move";
        g.ValidMoves(pick(0, legal - 1), &mv);
        std::string text = names.san(unpackMove(static_cast<std::uint32_t>(mv)));
        Status s = pick(0, 1) ? g.InsertMove(text) : g.InsertMove2(text, false);
        if (alone) {
            EXPECT_GE(s, 0) << text;
        }
        return "insert " + text;
    }
    if (r < 57) return g.MoveBackward(0), "back";
    if (r < 72) {
        int mode = pick(0, 2);
        g.MoveForward(mode);
        return "forward " + std::to_string(mode);
    }
    int ix = pick(-2, n + 1);
    if (r < 82) return g.put_CurrentMoveIndex(ix), "goto " + std::to_string(ix);
    if (r < 90) return g.DeleteMoves(ix), "delete " + std::to_string(ix);
    if (r < 99) {
        int dir = pick(0, 1);
        g.MoveVariation(ix, dir);
        return "variation " + std::to_string(ix) + " dir " + std::to_string(dir);
    }
    return g.Clear(), "clear";
}

inline void fuzzRecord(const BoardFactory& make, const Board& names, unsigned seeds, int steps) {
    int deepest = 0;
    std::size_t longest = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng(seed);
        CPartitur g(make());
        std::string history;
        for (int step = 0; step < steps; ++step) {
            history += randomStep(g, rng, names) + "; ";
            std::string broken = brokenInvariant(g, make);
            ASSERT_EQ(broken, "") << "seed " << seed << " after: " << history;
            MoveElements el = g.elementsSnapshot();
            longest = std::max(longest, el.size());
            int depth = 0;
            for (const auto& e : el)
                deepest = std::max(deepest, depth += e.isOpen() ? 1 : e.isClose() ? -1 : 0);
        }
    }
    // The walk must reach nested variations, or it proves little.
    EXPECT_GE(deepest, 3);
    EXPECT_GE(longest, 30u);
}

}  // namespace zw::test
