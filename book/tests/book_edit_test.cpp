/*
 * Exercises editing a book through CBook: adding and deleting lines and single moves, and moving
 * blocks of entries between the records of a slot's chain when a record fills. It also covers
 * refusals (out-of-range scores, closed or read-only books, a second writer, damaged files), the
 * flag, score and game-count rules of addLine and putMove, and minimax propagation of scores back
 * along a line. The remaining tests cover properties and what a failed write leaves on disk. Keys
 * come from slotKey, so many positions share one index slot and fill one chain, and moves come
 * from mv. Each test works on a book created in a fresh temporary directory, often reopened in
 * direct mode (0) and in memory mode (kOpenMemory).
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "book_test_util.h"
#include "zw/book/book.h"

namespace zw::book {
namespace {

// Keys of one index slot (1024 entries): the low bits stay, the high bits differ.
PositionKey slotKey(int i, std::uint32_t slot = 7) {
    // key32 keeps the slot in its low bits and puts i + 1 from bit 12 up, above the ten slot bits:
    // slotKey(3) is 7 | 4 << 12 = 0x4007 with key16 0x103, so each i is a distinct position in the
    // same slot, and slot values below 1024 select distinct slots.
    return {slot | (static_cast<std::uint32_t>(i + 1) << 12),
            static_cast<std::uint16_t>(0x100 + i)};
}
std::uint16_t mv(int i) {
    // from runs 0x10..0x17 with i % 8 and to steps up from 0x20 with i / 8, so every i below 64
    // gives a different move: mv(9) is from 0x11 to 0x21.
    return encodeStoredMove(static_cast<std::uint8_t>(i % 8 + 0x10),
                            static_cast<std::uint8_t>(0x20 + i / 8), 0);
}

std::vector<std::uint16_t> movesOf(CBook& b, PositionKey k) {
    std::vector<std::uint16_t> out;
    for (const auto& e : b.readMoves(k.key32, k.key16)) out.push_back(e.move);
    return out;
}

// A standard (or extended) book with one move added by "put".
Status put(CBook& b, PositionKey k, std::uint16_t m, int score = 0, std::uint8_t flags = 0) {
    return b.putMove(k, m, score, flags);
}

// Each test gets its own temporary directory with the book path t.bk inside it.
class BookEdit : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string path = dir.file("t.bk");
};

// A position holds at most 20 moves: the 21st addLine still returns S_OK, yet stores nothing and
// leaves the counters at 20 moves and 1 position, in direct and memory mode alike.
TEST_F(BookEdit, TwentyFirstMoveIsRefusedWithoutChangingCounters) {
    for (const std::uint32_t mode : {0u, kOpenMemory}) {
        CBook b;
        ASSERT_EQ(b.create(path, "ZWSTD2"), S_OK);
        ASSERT_EQ(b.close(), S_OK);
        ASSERT_EQ(b.open(path, mode), 0);
        const PositionKey k = slotKey(0);
        for (int i = 0; i < 21; ++i)
            ASSERT_EQ(b.addLine(std::vector{LinePly{k, mv(i)}}, 0, 0), S_OK);
        EXPECT_EQ(b.readMoves(k.key32, k.key16).size(), 20u);
        EXPECT_EQ(b.moveCount(), 20u);
        EXPECT_EQ(b.positionCount(), 1u);
        const auto entries = b.readMoves(k.key32, k.key16);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(entries[i].move, mv(i));
            // Only the 20th entry carries kFlagLast, so the refused move left the end marker where
            // it was.
            EXPECT_EQ((entries[i].flags & kFlagLast) != 0, i == 19);
        }
        ASSERT_EQ(b.close(), S_OK);
    }
}

TEST_F(BookEdit, FullRecordMovesTheWholeBlockWithinItsChain) {
    CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD,SMALL"), S_OK);  // 512-byte records: 508 bytes of blocks
    // Right after create, recordCount is the number of records before any chain, and therefore the
    // number the first chain record gets.
    const int firstChain = b.header().recordCount;
    const PositionKey a = slotKey(0);
    for (int m = 0; m < 3; ++m) ASSERT_EQ(put(b, a, mv(m), m), S_OK);          // 18 bytes
    for (int i = 1; i <= 49; ++i) ASSERT_EQ(put(b, slotKey(i), mv(0)), S_OK);  // 49 x 10 bytes
    // A three-move position is 6 key bytes plus 3 x 4 entry bytes = 18, and 49 one-move blocks
    // take 490: 508 in all, exactly a record's room after its 4 link bytes.
    ASSERT_EQ(b.header().recordCount, firstChain + 1);
    ASSERT_TRUE(b.findPosition(a.key32, a.key16));
    EXPECT_EQ(b.freeSpace(), 0);

    // No room for a fourth entry: block A goes to a new record at the chain's end.
    ASSERT_EQ(put(b, a, mv(3), 3), S_OK);
    // The grown block A (22 bytes) cannot stay, so it moves whole to a new record linked at the
    // chain's end, at offset 4 after the links, and its old 18 bytes become free in the first
    // record.
    EXPECT_EQ(b.header().recordCount, firstChain + 2);
    auto ref = b.findPosition(a.key32, a.key16);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->record, firstChain + 1);
    EXPECT_EQ(ref->offset, 4);
    EXPECT_EQ(movesOf(b, a), (std::vector{mv(0), mv(1), mv(2), mv(3)}));
    EXPECT_EQ(b.readMoves(a.key32, a.key16)[3].score, 3);
    // 50 positions (A and 49 others) and 53 moves (A's four plus one each) remain counted across
    // the move.
    EXPECT_EQ(b.positionCount(), 50u);
    EXPECT_EQ(b.moveCount(), 53u);

    // Refill the first record to the last byte, then grow a block there: it moves to
    // the second record of the chain, which has room, and no record is added.
    ASSERT_EQ(put(b, slotKey(60), mv(0)), S_OK);
    ASSERT_EQ(put(b, slotKey(60), mv(1)), S_OK);
    ASSERT_EQ(put(b, slotKey(60), mv(2)), S_OK);
    ASSERT_EQ(b.findPosition(slotKey(60).key32, slotKey(60).key16)->record, firstChain);
    ASSERT_EQ(b.freeSpace(), 0);
    // slotKey(5) grows from 10 to 14 bytes; the first record has no byte spare, so its block
    // follows A into the second record, at offset 4 + 22 = 26.
    ASSERT_EQ(put(b, slotKey(5), mv(1)), S_OK);
    EXPECT_EQ(b.header().recordCount, firstChain + 2);
    ref = b.findPosition(slotKey(5).key32, slotKey(5).key16);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->record, firstChain + 1);
    EXPECT_EQ(ref->offset, 4 + 22);
    EXPECT_EQ(movesOf(b, slotKey(5)), (std::vector{mv(0), mv(1)}));
    // Every other block of the slot still reads back its one move, so shifting the first record's
    // bytes lost no neighbour.
    for (int i = 1; i <= 49; ++i) EXPECT_EQ(movesOf(b, slotKey(i)).size(), i == 5 ? 2u : 1u);
    ASSERT_EQ(b.close(), S_OK);

    // Links on disk: index -> first, first.next -> second, second.previous -> first.
    const auto bytes = test::readFile(path);
    // The index starts at record 2, two bytes per slot; each chain record begins with its next
    // link at offset 0 and its previous link at offset 2, zero ending the chain either way.
    const std::size_t rs = 512;
    EXPECT_EQ(getU16(bytes.data() + 2 * rs + 7 * 2), firstChain);
    EXPECT_EQ(getU16(bytes.data() + firstChain * rs), firstChain + 1);
    EXPECT_EQ(getU16(bytes.data() + firstChain * rs + 2), 0);
    EXPECT_EQ(getU16(bytes.data() + (firstChain + 1) * rs), 0);
    EXPECT_EQ(getU16(bytes.data() + (firstChain + 1) * rs + 2), firstChain);
}

// 10 fits a standard book's score; 200 and -128 are refused with BOOK_E_SCORERANGE, and the file
// stays byte for byte as before in either open mode.
TEST_F(BookEdit, StandardBookRefusesScoresOutOfRange) {
    CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD"), S_OK);
    const std::vector<LinePly> line{{slotKey(0), mv(0)}, {slotKey(1), mv(1), false}};
    ASSERT_EQ(b.addLine(line, 10, kLineScore), S_OK);
    ASSERT_EQ(b.close(), S_OK);
    const auto before = test::readFile(path);
    for (const std::uint32_t mode : {0u, kOpenMemory}) {
        ASSERT_EQ(b.open(path, mode), 0);
        EXPECT_EQ(b.addLine(line, 200, kLineScore), BOOK_E_SCORERANGE);
        EXPECT_EQ(b.addLine(line, -128, kLineScore), BOOK_E_SCORERANGE);
        ASSERT_EQ(b.close(), S_OK);
        EXPECT_EQ(test::readFile(path), before);
    }
    // A CBook that was never opened refuses edits with BOOK_E_NOTOPEN.
    CBook closed;
    EXPECT_EQ(closed.addLine(line, 0, 0), BOOK_E_NOTOPEN);
    EXPECT_EQ(closed.deleteLine(line), BOOK_E_NOTOPEN);
}

TEST_F(BookEdit, OpenFailuresAndReadOnlyRules) {
    CBook b;
    EXPECT_EQ(b.open(dir.file("missing.bk"), 0), kOpenCannotOpen);
    // 600 bytes of 'x' and a four-byte file that starts like a header are both rejected as not a
    // book.
    test::writeFile(dir.file("junk.bk"), std::vector<std::uint8_t>(600, 'x'));
    EXPECT_EQ(b.open(dir.file("junk.bk"), 0), kOpenNotABook);
    test::writeFile(dir.file("short.bk"), {'B', 'K', '3', '0'});
    EXPECT_EQ(b.open(dir.file("short.bk"), 0), kOpenNotABook);

    ASSERT_EQ(b.create(path, "ZWSTD"), S_OK);
    ASSERT_EQ(put(b, slotKey(0), mv(0)), S_OK);
    ASSERT_EQ(b.close(), S_OK);
    // A memory-mode read must deliver every record the header counts.
    auto bytes = test::readFile(path);
    // Dropping 100 bytes leaves the file shorter than the header's recordCount records.
    bytes.resize(bytes.size() - 100);
    test::writeFile(dir.file("cut.bk"), bytes);
    // Each failure says what is wrong; a book cut short is refused in direct mode too.
    const struct {
        std::string file;
        std::uint32_t flags;
        int result;
        const char* problem;
    } refused[] = {
        {dir.file("missing.bk"), 0, kOpenCannotOpen, "No such file"},
        {dir.file("junk.bk"), kOpenRead, kOpenNotABook, "not a book file"},
        {dir.file("cut.bk"), kOpenMemory, kOpenNotABook, "cut short"},
        {dir.file("cut.bk"), kOpenRead, kOpenNotABook, "cut short"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(b.open(r.file, r.flags), r.result) << r.file;
        EXPECT_NE(b.openProblem().find(r.problem), std::string::npos) << b.openProblem();
        EXPECT_TRUE(failed(b.openStatus())) << r.file;
    }

    // The copy named with the .BK1 extension opens read-only even when kOpenWrite or memory mode
    // is asked for.
    std::filesystem::copy_file(path, dir.file("t.BK1"));
    struct Case {
        std::string file;
        std::uint32_t flags;
        bool readOnly;
    };
    const Case cases[] = {
        {path, kOpenRead, true},
        {path, kOpenRead | kOpenMemory, true},
        {path, kOpenRead | kOpenWrite, false},
        {path, 0, false},
        {dir.file("t.BK1"), kOpenRead | kOpenWrite, true},
        {dir.file("t.BK1"), kOpenMemory, true},
    };
    const std::vector<LinePly> line{{slotKey(1), mv(1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.flags));
        const auto before = test::readFile(c.file);
        ASSERT_EQ(b.open(c.file, c.flags), 0);
        EXPECT_EQ(b.readOnly(), c.readOnly);
        EXPECT_EQ(movesOf(b, slotKey(0)), std::vector{mv(0)});
        // In a read-only book every edit returns E_ACCESSDENIED while close still succeeds; once
        // closed, flushHeader reports BOOK_E_NOTOPEN.
        const Status expected = c.readOnly ? E_ACCESSDENIED : S_OK;
        EXPECT_EQ(b.addLine(line, 0, 0), expected);
        EXPECT_EQ(b.deleteLine(line), expected);
        EXPECT_EQ(b.setDescription("x"), expected);
        EXPECT_EQ(b.flushHeader(), expected);
        EXPECT_EQ(b.close(), S_OK);
        EXPECT_EQ(b.flushHeader(), BOOK_E_NOTOPEN);
        if (c.readOnly) {
            EXPECT_EQ(test::readFile(c.file), before);
        }
    }
    // A second writer is kept out while the book is open for writing.
    ASSERT_EQ(b.open(path, 0), 0);
    // While b holds the book open for writing, another CBook can open it only with kOpenRead.
    CBook other;
    EXPECT_EQ(other.open(path, 0), kOpenCannotOpen);
    EXPECT_NE(other.openProblem().find("in use"), std::string::npos) << other.openProblem();
    EXPECT_EQ(other.open(path, kOpenRead), 0);
}

// Keys in slots 0, 100, ... 700 put the eight positions in eight chains; deleting the line removes
// every position and move, but recordCount keeps every record, after reopening too.
TEST_F(BookEdit, DeletingTheOnlyLineEmptiesTheBookButKeepsRecords) {
    CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD2"), S_OK);
    std::vector<LinePly> line;
    for (int i = 0; i < 8; ++i)
        line.push_back({slotKey(i, static_cast<std::uint32_t>(i * 100)), mv(i), i % 2 == 0});
    ASSERT_EQ(b.addLine(line, 0, 0), S_OK);
    EXPECT_EQ(b.positionCount(), 8u);
    EXPECT_EQ(b.moveCount(), 8u);
    const int records = b.header().recordCount;
    ASSERT_EQ(b.deleteLine(line), S_OK);
    EXPECT_EQ(b.positionCount(), 0u);
    EXPECT_EQ(b.moveCount(), 0u);
    EXPECT_EQ(b.header().recordCount, records);
    for (const auto& p : line) EXPECT_FALSE(b.findPosition(p.key.key32, p.key.key16));
    ASSERT_EQ(b.close(), S_OK);
    ASSERT_EQ(b.open(path, 0), 0);
    EXPECT_EQ(b.positionCount(), 0u);
    EXPECT_EQ(b.header().recordCount, records);
}

// The update rules of "add line" for a move already in the book.
TEST_F(BookEdit, AddLineUpdatesExistingEntries) {
    struct Case {
        const char* name;
        std::uint8_t putFlags;  // existing entry
        std::uint32_t lineFlags;
        bool whiteMoves;
        std::uint8_t flags;  // expected, without the last bit
        int score;
    };
    // Each case starts from an entry put with score 5 and putFlags, then adds the same move as a
    // one-ply line scoring 42 (negated for Black) with lineFlags and one game result; each row's
    // name states the rule it checks.
    const Case cases[] = {
        {"default stays default", 0x00, 0, true, 0x00, 5},
        {"gray becomes default", 0x40, 0, true, 0x00, 5},
        {"explicit kept", 0x15, 0x10 | 2, true, 0x15, 5},
        {"explicit overwritten", 0x15, 0x1000 | 0x10 | 2, true, 0x12, 5},
        {"overwrite without priority gives default", 0x15, 0x1000, true, 0x00, 5},
        {"line priority on default entry", 0x00, 0x10 | 6, true, 0x16, 5},
        {"score written", 0x00, kLineScore, true, 0x20, 42},
        {"score ignored with minimax off", 0x00, kLineScore | kLineMinimaxOff, true, 0x00, 5},
        {"gray by play keeps priority", 0x15, 0x1000 | 0xC0, true, 0x15, 5},
        {"play grays only the other side", 0x40, 0xC0, false, 0x00, 5},
        {"black gray by play", 0x40, 0x40, false, 0x40, 5},
    };
    for (const char* format : {"ZWSTD", "ZWSTD2"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format) + ": " + c.name);
            CBook b;
            ASSERT_EQ(b.create(path, format), S_OK);
            const PositionKey k = slotKey(0);
            ASSERT_EQ(b.putMove(k, mv(0), 5, c.putFlags), S_OK);
            const LinePly ply{k, mv(0), c.whiteMoves};
            // The score is White's view: negate it for Black's single ply.
            ASSERT_EQ(
                b.addLine(std::span(&ply, 1), c.whiteMoves ? 42 : -42, c.lineFlags | (1u << 8)),
                S_OK);
            const auto e = b.readMoves(k.key32, k.key16).at(0);
            EXPECT_EQ(e.flags & 0x77, c.flags);
            EXPECT_EQ(e.score, c.score);
            if (b.isExtended()) {
                EXPECT_EQ(e.played, 2u);
                EXPECT_EQ(e.whiteWins, 1u);
                EXPECT_EQ(e.blackWins, 0u);
            }
            EXPECT_EQ(b.moveCount(), 1u);
        }
    }
}

// New entries of a line and the minimax propagation of the best score.
TEST_F(BookEdit, AddLinePropagatesBestScores) {
    // Three positions of one slot. Line scores are from White's view, while each entry stores the
    // score for the side that moves there.
    CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD2"), S_OK);
    const PositionKey p0 = slotKey(0), p1 = slotKey(1), p2 = slotKey(2);
    // A sibling of the last move that scores better for Black.
    ASSERT_EQ(b.addLine(std::vector{LinePly{p0, mv(0)}, LinePly{p1, mv(9), false}}, -30,
                        kLineScore | (2u << 8)),
              S_OK);
    // Line e: White's view +10 after 1...m1 2.m2.
    const std::vector<LinePly> line{{p0, mv(0)}, {p1, mv(1), false}, {p2, mv(2)}};
    // This line also sets 0x40 and one game; the checks below show that White's new entries get no
    // low flag while Black's mv(1) is stored gray.
    ASSERT_EQ(b.addLine(line, 10, kLineScore | 0x40 | (1u << 8)), S_OK);
    const auto e2 = b.readMoves(p2.key32, p2.key16).at(0);
    EXPECT_EQ(e2.score, 10);
    EXPECT_EQ(e2.flags, kFlagLast | kFlagWide | kFlagScore);
    EXPECT_EQ(e2.played, 1u);
    EXPECT_EQ(e2.whiteWins, 1u);
    // Black's move scored -10 for Black, but its sibling scores 30: best 30.
    const auto e1 = b.readMoves(p1.key32, p1.key16);
    ASSERT_EQ(e1.size(), 2u);
    EXPECT_EQ(e1[1].move, mv(1));
    EXPECT_EQ(e1[1].score, -10);
    EXPECT_EQ(e1[1].flags, kFlagLast | kFlagWide | kFlagScore | kFlagLow);  // Play=1: Black gray
    // The sibling mv(9) was stored from the first line's -30 as 30 for Black; Black's best at p1
    // is max(30, -10) = 30, so White's move at p0 gets -30.
    EXPECT_EQ(e1[0].score, 30);
    const auto e0 = b.readMoves(p0.key32, p0.key16).at(0);
    EXPECT_EQ(e0.score, -30);
    // Both lines pass p0, so its entry counts two games; the moves are mv(0), mv(9), mv(1) and
    // mv(2), four in all.
    EXPECT_EQ(e0.played, 2u);
    EXPECT_EQ(e0.flags & kFlagLow, 0);
    EXPECT_EQ(b.positionCount(), 3u);
    EXPECT_EQ(b.moveCount(), 4u);

    // A bad-move mark stores the new entry low.
    LinePly bad{slotKey(3), mv(4), true, true};
    // The fourth field marks the ply bad, so the explicit 0x15 of the line is stored with 0x40
    // added, giving 0x55.
    ASSERT_EQ(b.addLine(std::span(&bad, 1), 0, 0x10 | 5), S_OK);
    EXPECT_EQ(b.readMoves(bad.key.key32, bad.key.key16).at(0).flags & 0x77, 0x55);
}

TEST_F(BookEdit, DeleteLineReaddsThePreviousMoveWhenTheBestScoreChanges) {
    CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD"), S_OK);
    const PositionKey p0 = slotKey(0), p1 = slotKey(1);
    // p1 holds a gray move and a default one; deleting the default one changes the
    // best score, so the move leading to p1 is re-added: its gray flag goes.
    ASSERT_EQ(b.putMove(p0, mv(0), 0, kFlagLow), S_OK);
    // At p1 mv(1) is gray and mv(2) default; removing mv(2) leaves only the gray one and changes
    // p1's best score, so mv(0) at p0 is added again and loses its gray flag.
    ASSERT_EQ(b.putMove(p1, mv(1), 0, kFlagLow), S_OK);
    ASSERT_EQ(b.putMove(p1, mv(2), 0, 0), S_OK);
    const std::vector<LinePly> line{{p0, mv(0)}, {p1, mv(2), false}};
    ASSERT_EQ(b.deleteLine(line), S_OK);
    EXPECT_EQ(movesOf(b, p1), std::vector{mv(1)});
    EXPECT_EQ(b.readMoves(p1.key32, p1.key16)[0].flags, kFlagLow | kFlagLast);
    EXPECT_EQ(b.readMoves(p0.key32, p0.key16)[0].flags, kFlagLast);
    EXPECT_EQ(b.moveCount(), 2u);

    // Unchanged best score: the deletion stops at the last ply.
    ASSERT_EQ(b.putMove(p1, mv(3), 0, kFlagLow), S_OK);
    // Now p1 holds two gray moves and p0's entry is gray again; removing mv(3) leaves p1's best
    // score as it was, so p0 keeps its gray flag.
    ASSERT_EQ(b.putMove(p0, mv(0), 0, kFlagLow), S_OK);
    ASSERT_EQ(b.deleteLine(std::vector<LinePly>{{p0, mv(0)}, {p1, mv(3), false}}), S_OK);
    EXPECT_EQ(b.readMoves(p0.key32, p0.key16)[0].flags, kFlagLow | kFlagLast);

    DeleteResult r;
    // An absent move still returns S_OK, with the outcome in DeleteResult; removing p1's last move
    // removes the position, leaving only p0.
    ASSERT_EQ(b.deleteMove(p1, mv(7), &r), S_OK);
    EXPECT_EQ(r, DeleteResult::NotFound);
    ASSERT_EQ(b.deleteMove(p1, mv(1), &r), S_OK);
    EXPECT_EQ(r, DeleteResult::PositionRemoved);
    EXPECT_EQ(b.positionCount(), 1u);
}

// putMove overwrites score and flags of an existing move in its place and appends a new move after
// the others.
TEST_F(BookEdit, PutMoveRules) {
    CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD"), S_OK);
    const PositionKey k = slotKey(0);
    ASSERT_EQ(b.putMove(k, mv(0), -5, 0x33), S_OK);
    ASSERT_EQ(b.putMove(k, mv(1), 7, 0x00), S_OK);
    ASSERT_EQ(b.putMove(k, mv(0), 300, 0xD2), S_OK);  // bit 7 of the flags is the file's
    auto e = b.readMoves(k.key32, k.key16);
    // 0xD2 loses bit 7 and is stored as 0x52, and the score 300 wraps in the standard book's
    // single byte to 300 - 256 = 44; the second entry, now not the last, still shows 0x80.
    EXPECT_EQ(e[0].flags, 0x52);
    EXPECT_EQ(e[0].score, 300 - 256);
    EXPECT_EQ(e[1].flags, 0x80);
    // Black's promotion b2-a1=N is stored as 0xA011.
    ASSERT_EQ(b.putMove(k, encodeStoredMove(0x11, 0x00, 2), 0, 0), S_OK);
    // Raw entries are 4 bytes each, so the third entry's move sits at bytes 8 and 9, low byte
    // first: 0x11, then 0xA0.
    const auto raw = b.readRawEntries(k.key32, k.key16);
    ASSERT_EQ(raw.size(), 12u);
    EXPECT_EQ(raw[8], 0x11);
    EXPECT_EQ(raw[9], 0xA0);

    // create over the open book starts an extended one at the same path; it keeps wide scores such
    // as -300 and 1000 and counts games: result 2 added a Black win, 1 a White win, and -1 adds no
    // game, so played ends at 2.
    ASSERT_EQ(b.create(path, "ZWSTD2"), S_OK);
    ASSERT_EQ(b.putMove(k, mv(0), -300, 0x25, 2, 99), S_OK);  // new: flag value not stored
    e = b.readMoves(k.key32, k.key16);
    EXPECT_EQ(e[0].flags, 0x25 | 0x88);
    EXPECT_EQ(e[0].score, -300);
    EXPECT_EQ(e[0].blackWins, 1u);
    EXPECT_EQ(e[0].played, 1u);
    EXPECT_EQ(e[0].flagValue, 0);
    ASSERT_EQ(b.putMove(k, mv(0), 1000, 0x0A, 1, 77), S_OK);
    ASSERT_EQ(b.putMove(k, mv(0), 1000, 0x02, -1, 55), S_OK);  // no bit 3: value kept
    e = b.readMoves(k.key32, k.key16);
    // 0x8A keeps bit 3 from the second put, even though the third passed only 0x02.
    EXPECT_EQ(e[0].flags, 0x8A);
    EXPECT_EQ(e[0].score, 1000);
    EXPECT_EQ(e[0].flagValue, 77);
    EXPECT_EQ(e[0].whiteWins, 1u);
    EXPECT_EQ(e[0].played, 2u);
}

// In a small book a slot's chain grows by one record per 508 bytes of blocks: 120 ten-byte blocks
// need 1200 bytes, hence three records, while slot 9's chain has one.
TEST_F(BookEdit, PropertiesAndChainLength) {
    CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD,SMALL"), S_OK);
    std::string v;
    ASSERT_EQ(b.getProperty("MaxChainLength", &v), S_OK);
    EXPECT_EQ(v, "0");
    for (int i = 0; i < 120; ++i) ASSERT_EQ(put(b, slotKey(i), mv(0)), S_OK);  // 1200 bytes
    ASSERT_EQ(put(b, slotKey(0, 9), mv(0)), S_OK);
    EXPECT_EQ(b.maxChainLength(), 3);
    ASSERT_EQ(b.getProperty("NumberOfPositions", &v), S_OK);
    EXPECT_EQ(v, "121");
    EXPECT_EQ(b.setDescription(std::string(508, 'x')), E_INVALIDARG);
    EXPECT_EQ(b.putProperty("Description", std::string(507, 'y')), S_OK);
    EXPECT_EQ(b.putProperty("ScoreByMoveOrder", "1"), S_OK);
    // ReadOnly takes effect at once, so the next description write is denied; both attributes
    // survive close and reopen, and clearing ReadOnly in memory mode allows the write again, which
    // direct mode then reads back.
    EXPECT_EQ(b.putProperty("ReadOnly", "1"), S_OK);
    EXPECT_EQ(b.putProperty("Description", "z"), E_ACCESSDENIED);
    EXPECT_EQ(b.getProperty("Nonsense", &v), E_INVALIDARG);
    ASSERT_EQ(b.close(), S_OK);
    ASSERT_EQ(b.open(path, kOpenMemory), 0);
    EXPECT_EQ(b.description(), std::string(507, 'y'));
    EXPECT_EQ(b.header().attributes, kAttrReadOnly | kAttrScoreByMoveOrder);
    EXPECT_EQ(b.putProperty("ReadOnly", "0"), S_OK);
    EXPECT_EQ(b.putProperty("Description", "z"), S_OK);
    ASSERT_EQ(b.close(), S_OK);
    ASSERT_EQ(b.open(path, 0), 0);
    EXPECT_EQ(b.description(), "z");
    EXPECT_EQ(b.header().attributes, kAttrScoreByMoveOrder);
}

// A write that fails (file size limit) leaves a status and a header that claims no
// more records than the file holds.
TEST_F(BookEdit, FailedWritesNeverLeaveAHeaderAheadOfTheFile) {
    // RLIMIT_FSIZE caps the file at its size plus two 512-byte records; with SIGXFSZ ignored, a
    // write past the cap fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const std::uint32_t mode : {0u, kOpenMemory}) {
        SCOPED_TRACE(mode);
        CBook b;
        ASSERT_EQ(b.create(path, "ZWSTD,SMALL"), S_OK);
        ASSERT_EQ(b.close(), S_OK);
        ASSERT_EQ(b.open(path, mode), 0);
        const auto before = test::readFile(path);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        lim.rlim_cur = std::filesystem::file_size(path) + 2 * 512;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
        Status last = S_OK;
        // Lines in one slot grow its chain until a status fails or 400 lines are in; in direct
        // mode the failing addLine reports EFBIG, in memory mode close reports it.
        for (int i = 0; i < 400 && succeeded(last); ++i)
            last = b.addLine(std::vector{LinePly{slotKey(i), mv(0)}}, 0, 0);
        const Status closed = b.close();
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(mode == 0 ? last : closed, statusFromErrno(EFBIG));
        const auto bytes = test::readFile(path);
        BOOKHEADER h;
        std::memcpy(&h, bytes.data(), sizeof h);
        // recordCount times 512 must not exceed the bytes on disk, or a later open would find the
        // book cut short.
        EXPECT_LE(static_cast<std::size_t>(h.recordCount) * 512, bytes.size());
        if (mode == kOpenMemory) {
            // Written aside: the old book stands as it was, and nothing is left beside it.
            EXPECT_EQ(bytes, before);
            // Only t.bk may remain in the directory, so nothing written aside is left behind.
            int files = 0;
            for (const auto& e :
                 std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
                EXPECT_EQ(e.path(), std::filesystem::path(path));
                ++files;
            }
            EXPECT_EQ(files, 1);
        }
        // After the failure the file on disk must still pass a full memory-mode open.
        ASSERT_EQ(b.open(path, kOpenMemory), 0);
        EXPECT_EQ(b.close(), S_OK);
    }
}

}  // namespace
}  // namespace zw::book
