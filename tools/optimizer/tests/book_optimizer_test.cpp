/*
 * Runs CBookOptimizer end to end on book files that the book library builds or that a test patches
 * byte by byte. It covers opening and the information table, analysis with its error count and
 * chain statistics, the preset and refusal rules for new sizes, and optimize, which rewrites the
 * book and keeps a backup. Each test builds its file in a TempDir and drives the optimizer through
 * an OptRun, so every message lands in one string; it then checks both the returned result and the
 * exact log text. Patched faults rely on the layout used throughout: index slots are 16-bit heads
 * starting at record 2, and a record's first 16 bits are its next link. The tests call closeBook
 * before reopening a rewritten file with the book library.
 */
#include "zw/optimizer/book_optimizer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "optimizer_test_util.h"

namespace zw::optimizer {
namespace {

using book::BOOKHEADER;
using book::getU16;

// Pairs the optimizer with the text it reports; the callback captures this, so messages go to the
// log of the OptRun it was built in, and each OptRun here is used in place, never copied.
struct OptRun {
    std::string log;
    CBookOptimizer opt{[this](const std::string& t) { log += t; }};
};

// Header and index of a hand-made book whose chain records are mostly empty.
std::vector<std::uint8_t> skeleton(int recordSize, int indexEntries, int records) {
    // Zero bytes everywhere leave every index slot and every record link at 0, which the walks
    // below treat as empty.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(recordSize) * records, 0);
    BOOKHEADER h = book::makeHeader(book::Variant::Standard, recordSize, indexEntries);
    // recordCount matches the records allocated here; PresetsAndRefusals overwrites it afterwards
    // to claim more than the file holds.
    h.recordCount = static_cast<std::uint16_t>(records);
    // The header is copied byte for byte over the start of record 0.
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

TEST(BookOptimizer, HealthyBookAnalysesCleanAndShowsItsInformation) {
    test::TempDir dir;
    const std::string path = dir.file("good.bk");
    test::buildBook(path, "ZWSTD,SMALL", 3000);
    OptRun run;
    ASSERT_TRUE(run.opt.openBook(path));
    const auto& info = run.opt.information();
    // Rows are checked by position, so inserting or reordering rows in information() shifts every
    // index tested here.
    ASSERT_EQ(info.size(), 11u);
    EXPECT_EQ(info[1], (std::pair<std::string, std::string>{"Type", "Standard"}));
    EXPECT_EQ(info[2].second, "30");
    EXPECT_EQ(info[3].second, "No comment");
    EXPECT_EQ(info[4].second, "1024");
    EXPECT_EQ(info[5].second, "512");
    EXPECT_EQ(info[7].second, "3000");
    const auto r = run.opt.analyse();
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.errors, 0);
    // At least one index slot of this book has no chain, so the shortest chain length is 0.
    EXPECT_EQ(r.shortest, 0);
    EXPECT_GE(r.longest, 1);
    // Searching for "rror" catches both "Error" and "**Error**" messages in one test.
    EXPECT_EQ(run.log.find("rror"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Longest chain:\t\t"), std::string::npos);
    // The summary line is matched with the optimizer's own spelling.
    EXPECT_TRUE(run.log.ends_with("Analisys completed\n"));
}

TEST(BookOptimizer, LongChainsGetAnIndexRecommendation) {
    test::TempDir dir;
    auto bytes = skeleton(512, 1024, 10000);
    // Slot 0: a chain of 9 empty records 6..14.
    book::putU16(bytes.data() + 2 * 512, 6);
    // A record's first two bytes are its next link: records 6 to 13 each point to the next, and
    // record 14 keeps link 0, ending a chain of 6..14, nine records.
    for (int r = 6; r < 14; ++r)
        book::putU16(bytes.data() + r * 512, static_cast<std::uint16_t>(r + 1));
    test::writeFile(dir.file("long.bk"), bytes);
    OptRun run;
    ASSERT_TRUE(run.opt.openBook(dir.file("long.bk")));
    const auto r = run.opt.analyse();
    EXPECT_EQ(r.longest, 9);
    // With a 1024-entry index and a longest chain of 9, analyse recommends 4096 and logs the
    // recommendation text below.
    EXPECT_EQ(r.recommendedIndexSize, 4096);
    EXPECT_NE(run.log.find("The longest chain is too big, it is recommended to increase the hash "
                           "index size.\nRecommended hash index size is: 4096\n"),
              std::string::npos);
}

// presetIndexSize and presetRecordSize map a current size to the default new size: 512 and 65535
// fall back to 1024, while 1024 and 8192 keep their own value.
TEST(BookOptimizer, PresetsAndRefusals) {
    struct Preset {
        int current, index, record;
    };
    for (const Preset& p : {Preset{512, 1024, 1024}, Preset{1024, 1024, 1024},
                            Preset{8192, 8192, 8192}, Preset{65535, 1024, 1024}}) {
        EXPECT_EQ(presetIndexSize(p.current), p.index);
        EXPECT_EQ(presetRecordSize(p.current), p.record);
    }
    struct Refusal {
        int recordSize, indexEntries, records, newIndex, newRecord;
        const char* start;  // nullptr: accepted
    };
    // Boundary pairs: shrinking 4096-byte records to 1024 is refused at 20000 records but accepted
    // at 16359 or with a new size of 2048; doubling a 1024/1024 book's index is refused at 65434
    // records, accepted at 65433, and accepted at 65434 when records grow to 2048.
    const Refusal cases[] = {
        {4096, 1024, 20000, 1024, 1024, "**Error** New Recordsize to small"},
        {4096, 1024, 20000, 1024, 2048, nullptr},
        {4096, 1024, 16359, 1024, 1024, nullptr},
        {1024, 1024, 65434, 2048, 1024, "**Error** New HashIndex to big"},
        {1024, 1024, 65433, 2048, 1024, nullptr},
        {1024, 1024, 65434, 2048, 2048, nullptr},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // Only the header, index and description are read for these decisions.
        auto bytes = skeleton(c.recordSize, c.indexEntries, 4);
        // The header claims c.records records while the file holds only four.
        reinterpret_cast<BOOKHEADER*>(bytes.data())->recordCount =
            static_cast<std::uint16_t>(c.records);
        test::writeFile(dir.file("big.bk"), bytes);
        OptRun run;
        ASSERT_TRUE(run.opt.openBook(dir.file("big.bk")));
        const auto refusal = run.opt.refusal(c.newIndex, c.newRecord);
        // Streams the record count so a failing case can be identified.
        ASSERT_EQ(refusal.has_value(), c.start != nullptr) << c.records;
        if (c.start) {
            // Refusal messages are compared by prefix only.
            EXPECT_TRUE(refusal->starts_with(c.start)) << *refusal;
        }
    }
}

TEST(BookOptimizer, OptimizeKeepsEveryMoveAndStoresChainsConsecutively) {
    test::TempDir dir;
    const std::string path = dir.file("book.bk");
    test::buildBook(path, "ZWSTD2", 2500);
    // Snapshot of every position with its raw entries, compared after the rewrite to show that no
    // move was lost or changed.
    const auto before = test::allPositions(path);
    const auto original = test::readFile(path);
    OptRun run;
    ASSERT_TRUE(run.opt.openBook(path));
    const auto res = run.opt.optimize(1024, 1024);
    ASSERT_TRUE(res.replaced) << run.log;
    // The backup is the book path plus ".old.bk" and holds the original bytes; the temporary
    // ".new.bk" must be gone after a successful replace.
    EXPECT_EQ(res.backupPath, path + ".old.bk");
    EXPECT_EQ(test::readFile(path + ".old.bk"), original);
    EXPECT_FALSE(std::filesystem::exists(path + ".new.bk"));
    EXPECT_TRUE(run.log.starts_with("Converting....\nWriting output file\nLongest chain:\t\t"));
    // The optimizer's success text puts CRLF before the backup path, unlike the command-line
    // output checked in folprune_test.
    EXPECT_TRUE(
        run.log.ends_with("Conversion completed\nA backup copy of the original file can "
                          "be found here:\r\n" +
                          path + ".old.bk\n"));
    EXPECT_EQ(test::allPositions(path), before);

    const auto bytes = test::readFile(path);
    BOOKHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(+h.positionCount, 2500u);
    EXPECT_EQ(+h.positionCount, before.size());
    // The file length is exactly recordCount whole records, with no partial record at the end.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(h.recordCount) * 1024);
    int expected = 4;  // records 0, 1 and two index records come first
    // Walks chains in slot order: each head must be the next unused record, the records of a chain
    // must follow one another, and bytes 2..3 of each record must name the record before it, 0 for
    // a head; e.g. a three-record chain in the first used slot occupies 4, 5, 6, and the next
    // chain starts at 7.
    for (std::uint32_t slot = 0; slot < h.indexEntries; ++slot) {
        int r = getU16(bytes.data() + 2 * 1024 + slot * 2);
        // Empty slots take no records.
        if (r == 0) continue;
        EXPECT_EQ(r, expected);
        for (int prev = 0; r != 0; prev = r, r = getU16(bytes.data() + r * 1024)) {
            EXPECT_EQ(r, expected++);
            EXPECT_EQ(getU16(bytes.data() + r * 1024 + 2), prev);
        }
    }
    // After the last chain, expected equals recordCount, so no record in the file is unused.
    EXPECT_EQ(expected, +h.recordCount);
    // The book library reads the new file.
    run.opt.closeBook();
    // Reading one position back through CBook shows that the book library accepts the rewritten
    // layout.
    book::CBook b;
    ASSERT_EQ(b.open(path, 0), 0);
    const auto& [key, raw] = *before.begin();
    EXPECT_EQ(b.readRawEntries(key.first, key.second), raw);
}

TEST(BookOptimizer, PriorityErrorIsReportedAndTurnedGray) {
    test::TempDir dir;
    const std::string path = dir.file("prio.bk");
    book::CBook b;
    ASSERT_EQ(b.create(path, "ZWSTD"), S_OK);
    // Two moves of one position whose flags analysis counts as a single priority error.
    const book::PositionKey k{0x1234, 0x55};
    ASSERT_EQ(b.putMove(k, 0x3414, 0, 0x14 | 0x40), S_OK);
    ASSERT_EQ(b.putMove(k, 0x3313, 0, 0x13), S_OK);
    // Remembers the record holding the position so the log message can be matched exactly.
    const int record = b.findPosition(k.key32, k.key16)->record;
    ASSERT_EQ(b.close(), S_OK);
    OptRun run;
    ASSERT_TRUE(run.opt.openBook(path));
    EXPECT_EQ(run.opt.analyse().errors, 1);
    EXPECT_NE(run.log.find("Error in move priority in record# " + std::to_string(record) + "\n"),
              std::string::npos);
    EXPECT_NE(run.log.find("Found 1 errors, run optimize to fix them\n"), std::string::npos);
    // optimize counts the repair in fixedPriorities and warns; read back, the first move is gray
    // and the second carries the flags checked below.
    const auto res = run.opt.optimize(1024, 1024);
    ASSERT_TRUE(res.replaced);
    EXPECT_EQ(res.fixedPriorities, 1);
    EXPECT_NE(run.log.find("Warning, fixed 1 invalid move priority's\n"), std::string::npos);
    run.opt.closeBook();
    ASSERT_EQ(b.open(path, 0), 0);
    const auto e = b.readMoves(k.key32, k.key16);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(book::isGray(e[0].flags));
    EXPECT_EQ(e[1].flags, 0x93);
    ASSERT_EQ(b.close(), S_OK);
    // Reopening and analysing again shows that the repair reached the file.
    ASSERT_TRUE(run.opt.openBook(path));
    run.log.clear();
    EXPECT_EQ(run.opt.analyse().errors, 0) << run.log;
}

TEST(BookOptimizer, CorruptBookIsAnalysedAndRebuiltClean) {
    test::TempDir dir;
    const std::string path = dir.file("bad.bk");
    test::buildBook(path, "ZWSTD,SMALL", 3000);
    auto bytes = test::readFile(path);
    BOOKHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    const int rs = h.recordSize;
    // Address of one index slot's 16-bit head link in the patched copy.
    auto indexAt = [&](int slot) { return bytes.data() + 2 * rs + slot * 2; };
    // A bad index link, a bad chain link, and a record whose last block runs off its end.
    int badSlot = 0, chainRec = 0, cutRec = 0;
    // chainRec is the first chain head that has a successor, so its own next link can be broken
    // without touching any index slot.
    for (int s = 0; s < 1024 && !chainRec; ++s)
        if (getU16(indexAt(s)) && getU16(bytes.data() + getU16(indexAt(s)) * rs)) {
            chainRec = getU16(indexAt(s));
        }
    // badSlot is searched from the top and must not head chainRec, so the two link faults sit in
    // different chains.
    for (int s = 1023; s >= 0 && !badSlot; --s)
        if (getU16(indexAt(s)) && getU16(indexAt(s)) != chainRec) badSlot = s;
    // cutRec is a head from neither chosen slot, so each of the three faults is counted on its
    // own.
    for (int s = 0; s < 1024 && !cutRec; ++s) {
        const int r = getU16(indexAt(s));
        if (r && r != chainRec && s != badSlot) cutRec = r;
    }
    // The generated book must offer all three; the streamed values explain a failure.
    ASSERT_TRUE(badSlot && chainRec && cutRec) << badSlot << " " << chainRec << " " << cutRec;
    // Out-of-range links; analysis must report both, with these values in its messages.
    book::putU16(indexAt(badSlot), 60000);
    book::putU16(bytes.data() + chainRec * rs, 60001);
    std::uint8_t* rec = bytes.data() + cutRec * rs;
    int lastBlock = 0;
    // forEachBlock reports each block and returns the offset just past the last one; lastBlock
    // keeps the final block's offset.
    const int end = book::forEachBlock(rec, rs, book::Variant::Standard,
                                       [&](const book::BlockInfo& b) { lastBlock = b.offset; });
    ASSERT_GT(lastBlock, 0);
    // Clears the top bit of the last block's final byte, then fills the rest of the record with a
    // repeating nonzero pattern, so the bytes after the block are no longer empty.
    rec[end - 1] &= 0x7F;
    for (int p = end; p < rs; ++p)
        rec[p] = std::array<std::uint8_t, 4>{0x14, 0x34, 0, 0}[(p - end) % 4];
    test::writeFile(path, bytes);

    OptRun run;
    ASSERT_TRUE(run.opt.openBook(path));
    const auto r = run.opt.analyse();
    EXPECT_TRUE(r.completed);
    // Exactly three errors, one per injected fault.
    EXPECT_EQ(r.errors, 3) << run.log;
    for (const std::string& text :
         {"Error - invalid link in HashIndex - idx=" + std::to_string(badSlot) + " rec=60000 free=",
          "Error - invalid link in chain - currec=" + std::to_string(chainRec) + " next=60001",
          "Error in freespace of record# " + std::to_string(cutRec) + "\n",
          std::string("Found 3 errors, run optimize to fix them\n")})
        EXPECT_NE(run.log.find(text), std::string::npos) << text << "\n" << run.log;

    run.log.clear();
    // optimize drops the damaged record's moves with a warning instead of failing; the rebuilt
    // book then analyses clean, and its position count equals what its chains hold.
    const auto res = run.opt.optimize(1024, 1024);
    ASSERT_TRUE(res.replaced) << run.log;
    EXPECT_NE(run.log.find("Warning, corrupt record, ignoring moves\n"), std::string::npos);
    run.log.clear();
    const auto again = run.opt.analyse();
    EXPECT_EQ(again.errors, 0) << run.log;
    const auto after = test::allPositions(path);
    BOOKHEADER nh;
    std::memcpy(&nh, test::readFile(path).data(), sizeof nh);
    EXPECT_EQ(+nh.positionCount, after.size());
}

// Faults the readers tolerate but a healthy book never holds: analysis names each,
// optimising drops them and copies a looping chain once.
TEST(BookOptimizer, LoopsFlaglessPositionsAndNullMovesAreFoundAndDropped) {
    test::TempDir dir;
    const std::string path = dir.file("loops.bk");
    test::buildBook(path, "ZWSTD,SMALL", 400);
    auto bytes = test::readFile(path);
    BOOKHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    const int rs = h.recordSize;
    const int es = book::entrySize(book::Variant::Standard);
    std::vector<int> heads;  // records an index slot points at
    for (int s = 0; s < static_cast<int>(h.indexEntries); ++s)
        if (const int r = getU16(bytes.data() + 2 * rs + s * 2)) heads.push_back(r);
    // Three different chains are needed, one per fault.
    ASSERT_GE(heads.size(), 3u);
    const int loopRec = heads[0], nullRec = heads[1], flaglessRec = heads[2];
    // loopRec's next link names itself, so a chain walk that does not guard against loops would
    // never end.
    book::putU16(bytes.data() + loopRec * rs, static_cast<std::uint16_t>(loopRec));
    // The first move of nullRec's first block goes from a square to itself.
    std::uint8_t* first =
        bytes.data() + nullRec * rs + book::kRecordHeadSize + book::kBlockHeadSize;
    first[1] = first[0];
    // flaglessRec: twenty moves without the flag, then a sound position.
    std::uint8_t* rec = bytes.data() + flaglessRec * rs;
    // Keeps the four-byte record head with its links and zeroes everything after it.
    std::memset(rec + 4, 0, static_cast<std::size_t>(rs - 4));
    std::uint8_t* p = rec + 4;
    // Writes a six-part block head: key16, then key32 as two 16-bit halves, low half first, and
    // advances by kBlockHeadSize.
    auto blockHead = [&](std::uint16_t key16, std::uint32_t key32) {
        book::putU16(p, key16);
        book::putU16(p + 2, static_cast<std::uint16_t>(key32));
        book::putU16(p + 4, static_cast<std::uint16_t>(key32 >> 16));
        p += book::kBlockHeadSize;
    };
    // Entry i goes from 0x10+i to 0x40+i, two different squares, so only the missing last-move
    // flag is at fault; byte 2 stays zero from the memset.
    auto entry = [&](int i, bool last) {
        p[0] = static_cast<std::uint8_t>(0x10 + i);
        p[1] = static_cast<std::uint8_t>(0x40 + i);
        p[3] = last ? book::kFlagLast : 0;
        p += es;
    };
    blockHead(0x7001, 0x12345678);
    // kMaxMovesPerPosition entries without kFlagLast, so the position never ends within its
    // allowed length.
    for (int i = 0; i < book::kMaxMovesPerPosition; ++i) entry(i, false);
    // The second block is well formed and must survive the rebuild.
    blockHead(0x7002, 0x12345679);
    entry(0, true);
    test::writeFile(path, bytes);

    OptRun run;
    ASSERT_TRUE(run.opt.openBook(path));
    const auto r = run.opt.analyse();
    EXPECT_TRUE(r.completed);
    EXPECT_GE(r.errors, 3) << run.log;
    // The looping chain is counted a finite number of times: the longest chain stays below the
    // record count.
    EXPECT_LT(r.longest, h.recordCount) << run.log;
    for (const std::string& text :
         {"comes back to record #:" + std::to_string(loopRec) + "\n",
          "Invalid move in record# " + std::to_string(nullRec) + "\n",
          "Position without its last-move flag in record# " + std::to_string(flaglessRec) + "\n"})
        EXPECT_NE(run.log.find(text), std::string::npos) << text << "\n" << run.log;

    run.log.clear();
    ASSERT_TRUE(run.opt.optimize(1024, 1024).replaced) << run.log;
    run.log.clear();
    EXPECT_EQ(run.opt.analyse().errors, 0) << run.log;
    const auto after = test::allPositions(path);
    BOOKHEADER nh;
    std::memcpy(&nh, test::readFile(path).data(), sizeof nh);
    EXPECT_EQ(+nh.positionCount, after.size());
    // The flagless position is dropped entirely, while the sound one after it is kept.
    EXPECT_EQ(after.count({0x12345678u, std::uint16_t{0x7001}}), 0u);
    EXPECT_EQ(after.count({0x12345679u, std::uint16_t{0x7002}}), 1u);
    // Entries start right after the block head, so bytes 0 and 1 of each entry are its two
    // squares; stepping by the entry size checks every move.
    for (const auto& [key, entries] : after)
        for (std::size_t i = 0; i + 1 < entries.size(); i += static_cast<std::size_t>(es))
            EXPECT_NE(entries[i], entries[i + 1]) << "a move from a square to itself survived";
}

// A failing read or write never costs the original book.
TEST(BookOptimizer, FailuresLeaveTheOriginalInPlace) {
    test::TempDir dir;
    const std::string path = dir.file("b.bk");
    test::buildBook(path, "ZWSTD,SMALL", 3000);
    const auto original = test::readFile(path);
    {
        // Output writes fail past a file-size limit.
        std::signal(SIGXFSZ, SIG_IGN);
        OptRun run;
        ASSERT_TRUE(run.opt.openBook(path));
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        // A 64 KiB limit lets the output file start but stops it partway through.
        lim.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
        const auto res = run.opt.optimize(1024, 1024);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(res.replaced);
        // The partial output is kept and reported, the original stays byte for byte, and no backup
        // is made.
        EXPECT_EQ(res.partialPath, path + ".new.bk");
        EXPECT_NE(run.log.find("**Error** in _write writing\n"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("The incomplete output book is here:\r\n" + path + ".new.bk\n"),
                  std::string::npos);
        EXPECT_EQ(test::readFile(path), original);
        EXPECT_FALSE(std::filesystem::exists(path + ".old.bk"));
    }
    {
        // A file cut short aborts both operations at the missing record.
        auto cut = original;
        // Cutting 700 bytes leaves the final record incomplete, so reading it fails.
        cut.resize(cut.size() - 700);
        test::writeFile(path, cut);
        OptRun run;
        ASSERT_TRUE(run.opt.openBook(path));
        EXPECT_FALSE(run.opt.analyse().completed);
        EXPECT_NE(run.log.find("**Error** in _read reading record #:"), std::string::npos);
        // optimize fails too, and the truncated file stays as it was.
        EXPECT_FALSE(run.opt.optimize(1024, 1024).replaced);
        EXPECT_EQ(test::readFile(path), cut);
    }
    OptRun run;
    // A missing file and a 100-byte file of ones are both refused, each with exactly one message.
    EXPECT_FALSE(run.opt.openBook(dir.file("none.bk")));
    EXPECT_EQ(run.log, "**Error** Unable to open input file [" + dir.file("none.bk") + "]\n");
    test::writeFile(dir.file("junk.bk"), std::vector<std::uint8_t>(100, 1));
    run.log.clear();
    EXPECT_FALSE(run.opt.openBook(dir.file("junk.bk")));
    EXPECT_EQ(run.log, "**Error** [" + dir.file("junk.bk") + "] is not a valid book file\n");
}

}  // namespace
}  // namespace zw::optimizer
