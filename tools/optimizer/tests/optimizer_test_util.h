/*
 * Builds repeatable test books through CBook and reads any book file back position by position,
 * walking its hash chains directly over the raw bytes. buildBook gives the tests a file the
 * library itself wrote, which they may then patch; allPositions gives the map that tests compare
 * before and after optimize, independent of the library's readers.
 */
#pragma once
// Books for the optimiser tests, built with the book library.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "book_test_util.h"
#include "zw/book/book.h"

namespace zw::optimizer::test {

using book::test::readFile;
using book::test::TempDir;
using book::test::writeFile;

// A book with `positions` positions of 1 to 5 moves, keys spread over few slots.
inline void buildBook(const std::string& path, const char* format, int positions) {
    book::CBook b;
    // create makes an empty book, which is closed and reopened with kOpenMemory before any move is
    // added.
    ASSERT_EQ(b.create(path, format), S_OK);
    ASSERT_EQ(b.close(), S_OK);
    ASSERT_EQ(b.open(path, book::kOpenMemory), 0);
    // Fixed seed: every run builds the same book, so the record numbers the tests find are stable.
    std::mt19937 rng(7);
    for (int i = 0; i < positions; ++i) {
        // key32 keeps random high bits with its low ten bits replaced by a value 0..63; key16 =
        // 1+i differs for each position, so every iteration adds a new position.
        const book::PositionKey k{static_cast<std::uint32_t>((rng() & ~0x3FFu) | (rng() % 64)),
                                  static_cast<std::uint16_t>(1 + i)};
        // One to five moves; move m goes from 0x10+m to 0x30+m, and only the third move gets flags
        // 0x14.
        const int moves = 1 + static_cast<int>(rng() % 5);
        // A failing ASSERT inside this void helper returns only from buildBook, not from the
        // calling test.
        for (int m = 0; m < moves; ++m)
            ASSERT_EQ(b.putMove(k,
                                book::encodeStoredMove(static_cast<std::uint8_t>(0x10 + m),
                                                       static_cast<std::uint8_t>(0x30 + m), 0),
                                m, static_cast<std::uint8_t>(m == 2 ? 0x14 : 0)),
                      S_OK);
    }
    ASSERT_EQ(b.close(), S_OK);
}

// Every position of a book file with its raw entries, by walking all chains.
inline std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<std::uint8_t>> allPositions(
    const std::string& path) {
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<std::uint8_t>> out;
    const auto bytes = readFile(path);
    book::BOOKHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    const auto v = book::variantOf(h);
    // Each slot's chain starts at the slot's 16-bit entry in the index records; the recordCount
    // step cap stops a looping chain.
    for (std::uint32_t slot = 0; slot < h.indexEntries; ++slot) {
        int r = book::getU16(bytes.data() + h.firstIndexRecord * h.recordSize + slot * 2);
        for (int steps = 0; r != 0 && steps < h.recordCount; ++steps) {
            const std::uint8_t* rec = bytes.data() + static_cast<std::size_t>(r) * h.recordSize;
            // A block's head holds key16 and then key32, and the rest of the block is its entries;
            // a position met twice overwrites its entry, so it counts once.
            book::forEachBlock(rec, h.recordSize, v, [&](const book::BlockInfo& b) {
                const std::uint8_t* p = rec + b.offset;
                out[{book::getU32(p + 2), book::getU16(p)}] =
                    std::vector<std::uint8_t>(p + 6, p + b.size);
            });
            // The record's first two bytes are the next link; 0 ends the chain.
            r = book::getU16(rec);
        }
    }
    return out;
}

}  // namespace zw::optimizer::test
