/*
 * Checks that the engine records match a foreign engine's little-endian byte layout by copying raw
 * bytes into them. It also covers the mate-score encoding and the move comparison that ignores
 * mark bits.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zw/engine/engine_records.h"

namespace zw {
namespace {

// Fields land where a foreign engine writes them: fill raw little-endian bytes
// and read them back through the records.
TEST(EngineRecords, FieldsReadFromRawBytes) {
    // A single zeroed buffer serves CLOCKS and LEVEL alike, so the same bytes are read through
    // both layouts.
    std::uint8_t raw[sizeof(W_INFO)] = {};
    raw[0] = 0x02;  // LEVEL.mode = 2 / CLOCKS.Command = 2
    raw[4] = 0x10;  // CLOCKS.wtime low byte / LEVEL.depth2
    raw[5] = 0x27;
    raw[8] = 0xFF;  // CLOCKS.btime = -1
    raw[9] = 0xFF;
    raw[10] = 0xFF;
    raw[11] = 0xFF;

    CLOCKS c;
    std::memcpy(&c, raw, sizeof c);
    EXPECT_EQ(c.Command, 2);
    EXPECT_EQ(c.wtime, 10000);
    EXPECT_EQ(c.btime, -1);

    // Bytes 8 and 9, which make CLOCKS.btime -1, read back through LEVEL as moves1 0xFFFF.
    LEVEL l;
    std::memcpy(&l, raw, sizeof l);
    EXPECT_EQ(l.mode, LEVEL_TIME_PER_MOVE);
    EXPECT_EQ(l.depth2, 10000);
    EXPECT_EQ(l.moves1, 0xFFFF);

    // The offsets assume a 4-byte header followed by 20-byte move entries. Setting only the top
    // byte 0x80 of winblack gives INT32_MIN.
    std::uint8_t book[sizeof(W_BOOKMOVES2)] = {};
    book[2] = 1;                   // NmbrOfMoves
    book[4 + 20 + 4] = 0xFE;       // MOVES[1].score = -2
    book[4 + 20 + 8] = 7;          // MOVES[1].totalplayed
    book[4 + 20 + 16 + 3] = 0x80;  // MOVES[1].winblack high byte
    W_BOOKMOVES2 b;
    std::memcpy(&b, book, sizeof b);
    EXPECT_EQ(b.NmbrOfMoves, 1);
    EXPECT_EQ(b.MOVES[1].score, -2);
    EXPECT_EQ(b.MOVES[1].totalplayed, 7);
    EXPECT_EQ(b.MOVES[1].winblack, INT32_MIN);

    // Because the buffer is zero-filled, the byte after 'u' terminates UserBook.
    std::uint8_t info[sizeof(W_INFO)] = {};
    info[12 + 20] = 0x40;  // Stats.analize_cnt = 64
    info[318] = 'u';
    W_INFO w;
    std::memcpy(&w, info, sizeof w);
    EXPECT_EQ(w.Stats.analize_cnt, 64u);
    EXPECT_STREQ(w.UserBook, "u");
}

TEST(EngineRecords, MateScores) {
    struct Case {
        int n;
        std::int16_t score;
    };
    // The cases expect 32767 minus twice n, for example n = 3 gives 32767 - 6 = 32761, and a
    // negative n mirrors the sign.
    for (auto [n, score] : {Case{3, 32761}, Case{-3, -32761}, Case{1, 32765}, Case{0, 32767}}) {
        EXPECT_EQ(mateScore(n), score) << n;
    }
}

TEST(EngineRecords, SameMoveIgnoresMarkBits) {
    // The second case sets extra bits on both squares and changes the fourth field, and it still
    // matches. Changing the third field or the to-square breaks the match.
    const EVAR e2e4{0x14, 0x34, 0x01, 0};
    EXPECT_TRUE(sameMove(e2e4, EVAR{0x14 | 0x08, 0x34 | 0x80, 0x01, 5}));
    EXPECT_FALSE(sameMove(e2e4, EVAR{0x14, 0x34, 0x02, 0}));
    EXPECT_FALSE(sameMove(e2e4, EVAR{0x14, 0x24, 0x01, 0}));
}

}  // namespace
}  // namespace zw
