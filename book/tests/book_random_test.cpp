// Many random lines added and deleted, checked against a small in-memory model of
// the move lists, with the same operations in memory and direct mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "book_test_util.h"
#include "zw/book/book.h"

namespace zw::book {
namespace {

// One stored move of a position as the model sees it. low mirrors kFlagLow.
struct ModelEntry {
    std::uint16_t move;
    bool low;
};

// Mirrors the move lists, their order and the low bit for lines without scores.
class Model {
  public:
    // Keyed by (key32, key16). Each list keeps insertion order, which the book's lists must
    // follow.
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<ModelEntry>> positions;

    // A move already listed only loses its low bit, and only when this play is not gray. A new
    // move is appended only while the list has fewer than 20 entries, so later moves are ignored.
    void add(const LinePly& p, bool grayByPlay, bool newLow) {
        auto& list = positions[{p.key.key32, p.key.key16}];
        auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.move == p.move; });
        if (it != list.end()) {
            if (!grayByPlay) it->low = false;
            return;
        }
        if (list.size() < 20) list.push_back({p.move, newLow});
    }
    // Plies are walked from the last to the first. A ply is gray when play 0xC0 meets a white move
    // or 0x40 meets a black move, and a gray or bad ply is added as low.
    void addLine(const std::vector<LinePly>& line, std::uint32_t play) {
        for (std::size_t i = line.size(); i-- > 0;) {
            const bool gray =
                (play == 0xC0 && line[i].whiteMoves) || (play == 0x40 && !line[i].whiteMoves);
            add(line[i], gray, gray || line[i].badMove);
        }
    }
    // Scores the list as 0 if any entry is not low, -1000 if all are low, and -20000 if it is
    // empty.
    static int best(const std::vector<ModelEntry>& l) {
        int b = -20000;
        for (const auto& e : l) b = std::max(b, e.low ? -1000 : 0);
        return b;
    }
    // Walks back from the last ply and stops at the first missing position or move. Emptying a
    // position removes it and goes on to the previous ply. Otherwise, if removing the move changed
    // best (for example the only non-low entry went, so 0 became -1000), the previous ply is added
    // again as not low.
    void deleteLine(const std::vector<LinePly>& line) {
        for (std::size_t i = line.size(); i-- > 0;) {
            const auto key = std::pair{line[i].key.key32, line[i].key.key16};
            auto pos = positions.find(key);
            if (pos == positions.end()) return;
            auto& list = pos->second;
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](auto& e) { return e.move == line[i].move; });
            if (it == list.end()) return;
            const int before = best(list);
            list.erase(it);
            if (list.empty()) {
                positions.erase(pos);
                continue;
            }
            if (best(list) != before && i > 0) add(line[i - 1], false, false);
            return;
        }
    }
};

// Builds 1 to 12 plies over a shared key pool. Moves run from squares 0-3 to 0x20-0x25, which
// gives 24 possible moves and so exercises the 20-move cap. White moves on even plies, and about
// one ply in 50 is bad.
std::vector<LinePly> randomLine(std::mt19937& rng, const std::vector<PositionKey>& keys) {
    std::vector<LinePly> line(1 + rng() % 12);
    for (std::size_t i = 0; i < line.size(); ++i) {
        line[i].key = keys[rng() % keys.size()];
        line[i].move = encodeStoredMove(static_cast<std::uint8_t>(rng() % 4),
                                        static_cast<std::uint8_t>(0x20 + rng() % 6), 0);
        line[i].whiteMoves = i % 2 == 0;
        line[i].badMove = rng() % 50 == 0;
    }
    return line;
}

// Checks each model position's moves in order, their low bits, and that only the final entry
// carries kFlagLast. It then checks the book's position and move totals.
void expectBookMatchesModel(CBook& b, const Model& m) {
    std::uint32_t moves = 0;
    for (const auto& [key, list] : m.positions) {
        const auto entries = b.readMoves(key.first, key.second);
        ASSERT_EQ(entries.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(entries[i].move, list[i].move);
            EXPECT_EQ((entries[i].flags & kFlagLow) != 0, list[i].low);
            EXPECT_EQ((entries[i].flags & kFlagLast) != 0, i + 1 == list.size());
        }
        moves += static_cast<std::uint32_t>(list.size());
    }
    EXPECT_EQ(b.positionCount(), m.positions.size());
    EXPECT_EQ(b.moveCount(), moves);
}

// Every block sits in the chain of its slot, links run both ways, and the block count
// equals the position count.
void expectConsistentFile(const std::string& path) {
    const auto bytes = test::readFile(path);
    BOOKHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(h.recordCount) * h.recordSize);
    const Variant v = variantOf(h);
    std::uint32_t blocks = 0;
    for (std::uint32_t slot = 0; slot < h.indexEntries; ++slot) {
        int prev = 0;
        // Index slots are little-endian 16-bit record numbers starting at firstIndexRecord. In
        // each record, bytes 0-1 link to the next record and bytes 2-3 to the previous one, and 0
        // ends the chain.
        for (int r = getU16(bytes.data() + h.firstIndexRecord * h.recordSize + slot * 2); r != 0;) {
            const std::uint8_t* rec = bytes.data() + static_cast<std::size_t>(r) * h.recordSize;
            ASSERT_EQ(getU16(rec + 2), prev);
            const int end = forEachBlock(rec, h.recordSize, v, [&](const BlockInfo& b) {
                EXPECT_FALSE(b.truncated);
                // The 32-bit key at offset 2 of each block must hash to the slot whose chain holds
                // it.
                EXPECT_EQ(getU32(rec + b.offset + 2) & h.indexMask, slot);
                ++blocks;
            });
            // Everything after the last block of a record must be zero.
            for (int i = end; i < h.recordSize; ++i) ASSERT_EQ(rec[i], 0);
            prev = r;
            r = getU16(rec);
        }
    }
    EXPECT_EQ(blocks, +h.positionCount);
}

TEST(BookRandom, AddAndDeleteLinesMatchTheModelInBothModes) {
    test::TempDir dir;
    for (const char* format : {"ZWSTD,SMALL", "ZWSTD2"}) {
        SCOPED_TRACE(format);
        std::mt19937 rng(12345);
        std::vector<PositionKey> keys;
        // key32 & 0x3FF falls in 0..5, so with the 1024-entry index of both formats only six slots
        // are used. key16 is never 0.
        for (int i = 0; i < 400; ++i)  // few slots, so chains grow long
            keys.push_back({static_cast<std::uint32_t>((rng() & ~0x3FFu) | (rng() % 6)),
                            static_cast<std::uint16_t>(1 + rng() % 0xFFFE)});
        const std::string direct = dir.file("direct.bk"), memory = dir.file("memory.bk");
        CBook a, b;
        ASSERT_EQ(a.create(direct, format), S_OK);
        ASSERT_EQ(b.create(memory, format), S_OK);
        // The memory-mode book is reopened from its own new file, so both books start from
        // identical empty files.
        ASSERT_EQ(b.close(), S_OK);
        ASSERT_EQ(b.open(memory, kOpenMemory), 0);
        Model model;
        std::vector<std::vector<LinePly>> added;
        for (int step = 0; step < 1500; ++step) {
            if (!added.empty() && rng() % 3 == 0) {
                const std::size_t pick = rng() % added.size();
                auto line = added[pick];
                // One delete in four uses only a prefix of the line, 1 to all of its plies.
                if (rng() % 4 == 0) line.resize(1 + rng() % line.size());
                ASSERT_EQ(a.deleteLine(line), S_OK);
                ASSERT_EQ(b.deleteLine(line), S_OK);
                model.deleteLine(line);
            } else {
                const auto line = randomLine(rng, keys);
                const std::uint32_t play = std::array<std::uint32_t, 3>{0, 0x40, 0xC0}[rng() % 3];
                // Bits 8 and 9 hold random extra flags that the model ignores, so they must not
                // change the move lists.
                const std::uint32_t flags = play | ((rng() % 4) << 8);
                ASSERT_EQ(a.addLine(line, 0, flags), S_OK);
                ASSERT_EQ(b.addLine(line, 0, flags), S_OK);
                model.addLine(line, play);
                added.push_back(line);
            }
            // The books are compared with the model at steps 0, 300, 600, 900 and 1200, and once
            // more after the loop.
            if (step % 300 == 0) {
                expectBookMatchesModel(a, model);
                expectBookMatchesModel(b, model);
            }
            // Reopened, the memory book learns its positions from full chains.
            if (step == 750) {
                ASSERT_EQ(b.close(), S_OK);
                ASSERT_EQ(b.open(memory, kOpenMemory), 0);
            }
        }
        expectBookMatchesModel(a, model);
        expectBookMatchesModel(b, model);
        // A chain longer than 3 records shows the six-slot key pool did stress chaining.
        EXPECT_GT(a.maxChainLength(), 3);
        ASSERT_EQ(a.close(), S_OK);
        ASSERT_EQ(b.close(), S_OK);
        // Both modes must leave byte-identical files.
        EXPECT_TRUE(test::readFile(direct) == test::readFile(memory));
        expectConsistentFile(direct);
        // The direct file is read again from disk after closing.
        ASSERT_EQ(a.open(direct, kOpenRead), 0);
        expectBookMatchesModel(a, model);
    }
}

}  // namespace
}  // namespace zw::book
