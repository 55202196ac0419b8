/*
 * Table-driven checks of the book format helpers, each case traced through a real file or a raw
 * buffer. Each creation text is turned into a new book whose header geometry, empty contents and
 * exact on-disk bytes are checked. Stored moves are packed and unpacked, entry flag bytes are
 * mapped to priorities and gray marks, and 16-byte extended entries are read, written and compared
 * byte for byte.
 */
#include "zw/book/book_format.h"

#include <gtest/gtest.h>

#include "book_test_util.h"
#include "zw/book/book.h"

namespace zw::book {
namespace {

TEST(BookFormat, CreationFormatsGiveTheirGeometry) {
    struct Case {
        const char* text;
        char magic;
        int recordSize, entries, indexRecords;
    };
    // Matching of the format name ignores case, and an empty text gives the same book as "ZWSTD".
    // By these rows, "small" and "Normal" change nothing for ZWSTD, and "huge" changes nothing for
    // ZWSTD2, while "SMALLER" and "LARGE" do change the geometry.
    const Case cases[] = {
        {"", 'K', 512, 1024, 4},
        {"ZWSTD", 'K', 512, 1024, 4},
        {"zwstd,Normal", 'K', 512, 1024, 4},
        {"ZWSTD,LARGE", 'K', 4096, 8192, 4},
        {"ZWSTD,small", 'K', 512, 1024, 4},
        {"ZWSTD2", 'X', 1024, 1024, 2},
        {"zwstd2,huge", 'X', 1024, 1024, 2},
        {"ZWSTD2,SMALLER", 'X', 512, 1024, 4},
        {"ZWSTD2,large", 'X', 4096, 8192, 4},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CBook book;
        const std::string path = dir.file("new.bk");
        ASSERT_EQ(book.create(path, c.text), S_OK);
        const BOOKHEADER& h = book.header();
        EXPECT_EQ(h.magic[1], c.magic);
        EXPECT_EQ(book.isExtended(), c.magic == 'X');
        EXPECT_EQ(h.revision[0], '3');
        EXPECT_EQ(h.revision[1], '0');
        EXPECT_EQ(h.recordSize, c.recordSize);
        EXPECT_EQ(h.indexEntries, c.entries);
        // The mask is only correct for a power-of-two entry count; for example 1024 entries give
        // 0x3FF.
        EXPECT_EQ(h.indexMask, static_cast<std::uint32_t>(c.entries - 1));
        // Record 0 holds the header, record 1 the description and records from 2 on the index. For
        // example 4 index records give 6 records in all.
        EXPECT_EQ(h.recordCount, c.indexRecords + 2);
        EXPECT_EQ(h.descriptionRecord, 1);
        EXPECT_EQ(h.reserved12, 1);
        EXPECT_EQ(h.firstIndexRecord, 2);
        EXPECT_EQ(book.description(), "No comment");
        EXPECT_EQ(book.positionCount(), 0u);
        EXPECT_EQ(book.moveCount(), 0u);
        EXPECT_FALSE(book.findPosition(0x12345678, 0x1234));
        EXPECT_TRUE(book.readMoves(0, 1).empty());
        ASSERT_EQ(book.close(), S_OK);
        const auto bytes = test::readFile(path);
        // The file is exactly recordCount records long, for example 512 * 6 = 3072 bytes for the
        // default format.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.recordSize) * (c.indexRecords + 2));
        for (std::size_t i = kHeaderSize; i < bytes.size(); ++i) {
            // Only bytes 4 to 14 of the description record (record 1) may be non-zero. Every other
            // byte after the header must still be zero in a new book.
            if (i < static_cast<std::size_t>(c.recordSize) + 4 || i >= c.recordSize + 15u) {
                ASSERT_EQ(bytes[i], 0) << "byte " << i;
            }
        }
    }
    CBook book;
    // An unknown format name fails and leaves the object closed.
    EXPECT_EQ(book.create(dir.file("x.bk"), "POLYGLOT"), E_FAIL);
    EXPECT_FALSE(book.isOpen());
}

TEST(BookFormat, StoredMovesEncodeSquaresAndPromotions) {
    struct Case {
        std::uint8_t from, to, promotion;
        std::uint16_t stored;
    };
    // A plain move keeps from in the low byte and to in the high byte. For a promotion the high
    // nibble instead holds 8 + promotion, and only the file of to is kept: b2-a1=N with promotion
    // 2 gives 0xA0, and g7xh8=R with promotion 4 gives 0xC7. Decoding must still give back the
    // full target square, 0x00 or 0x70.
    const Case cases[] = {
        {0x14, 0x34, 0, 0x3414},                // e2-e4
        {0x11, 0x00, 2, 0xA011},                // b2-a1=N
        {0x60, 0x70, 5, 0xD060},                // a7-a8=Q
        {0x66, 0x77, 4, 0xC766},                // g7xh8=R
        {0x14 | 0x88, 0x34 | 0x88, 0, 0x3414},  // notation and check marks are dropped
        {0x04, 0x06, 0, 0x0604},                // castling is the king's move
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeStoredMove(c.from, c.to, c.promotion), c.stored);
        const StoredMove back = decodeStoredMove(c.stored);
        // Only the 0x77 bits of a square survive the round trip.
        EXPECT_EQ(back.from, c.from & 0x77);
        EXPECT_EQ(back.to, c.to & 0x77);
        EXPECT_EQ(back.promotion, c.promotion);
    }
}

TEST(BookFormat, EntryFlagsGiveEffectivePriority) {
    struct Case {
        std::uint8_t flags;
        int priority;
        bool gray;
    };
    // With bit 0x10 set, the low three bits are the priority (0x15 gives 5, 0x10 gives 0), and
    // then 0x40 does not make the entry gray (0x55). Without 0x10, the priority is 3, or 0 and
    // gray when 0x40 is set.
    const Case cases[] = {
        {0x00, 3, false}, {0x80, 3, false}, {0x40, 0, true},  {0x47, 0, true},
        {0x15, 5, false}, {0x55, 5, false}, {0x10, 0, false}, {0xD7, 7, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effectivePriority(c.flags), c.priority) << int(c.flags);
        EXPECT_EQ(isGray(c.flags), c.gray) << int(c.flags);
    }
    // Priorities below 3 also set 0x40 and so read back as gray. For example 2 gives 0x52.
    EXPECT_EQ(encodePriority(0), 0x50);
    EXPECT_EQ(encodePriority(2), 0x52);
    EXPECT_EQ(encodePriority(3), 0x13);
    EXPECT_EQ(encodePriority(7), 0x17);
}

TEST(BookFormat, ExtendedEntriesFollowTheWideBit) {
    // Wide: 16-bit score from offsets 2 and 7, flag value at 15.
    std::uint8_t raw[16] = {0x14, 0x34, 0x38, 0x98, 0x05, 0, 0, 0xFE,
                            0x02, 0,    0,    0,    0x09, 0, 0, 0x2A};
    BookEntry e = readEntry(raw, Variant::Extended);
    // The move is the little-endian word in bytes 0 and 1.
    EXPECT_EQ(e.move, 0x3414);
    EXPECT_EQ(e.score, -456);  // 0xFE38
    EXPECT_EQ(e.whiteWins, 5u);
    EXPECT_EQ(e.blackWins, 2u);
    EXPECT_EQ(e.played, 9u);
    EXPECT_EQ(e.flagValue, 0x2A);
    std::uint8_t out[16] = {};
    writeEntry(out, e, Variant::Extended);
    // Reading and then writing must reproduce all 16 bytes.
    EXPECT_EQ(0, std::memcmp(raw, out, 16));

    // Narrow: the signed byte, no flag value even when byte 15 is set.
    raw[3] = 0x90;
    e = readEntry(raw, Variant::Extended);
    // Byte 2 alone, taken as signed: 0x38 is 56.
    EXPECT_EQ(e.score, 0x38);
    EXPECT_EQ(e.flagValue, 0);
    raw[2] = 0xF0;
    EXPECT_EQ(readEntry(raw, Variant::Extended).score, -16);

    // Counters saturate at 24 bits without touching the high bytes.
    e.flags = 0x98;
    e.score = 300;
    e.whiteWins = 0x1000000;
    writeEntry(out, e, Variant::Extended);
    // White's count saturates to 0xFFFFFF in bytes 4 to 6. Byte 7 keeps the high byte 0x01 of the
    // wide score 300 (0x012C).
    EXPECT_EQ(getU32(out + 4), 0x01FFFFFFu);
    EXPECT_EQ(readEntry(out, Variant::Extended).score, 300);
}

}  // namespace
}  // namespace zw::book
