/*
 * Tests the database across processes, using fork and pipes to order what parent and child do. In
 * the first test a child holds a read-write handle while the parent checks that a second
 * read-write open fails as in use, that a read-only open still works and sees the child's
 * committed game, and that read-write opens work again once the child has gone. In the second test
 * a child adds games until it is killed with SIGKILL at a chosen point. The parent then checks
 * that an unbroken prefix of the games survives, that the search keys agree with it and that
 * SQLite's integrity check passes. numberedRecord rebuilds any game from its index, so both sides
 * agree on the expected bytes.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_util.h"

namespace zw::tavx::test {
namespace {

using ProcessTest = LibraryTest;

// Builds the same record for the same index, so the parent can rebuild what the child stored. The
// extra block is 4 + i % 97 bytes long and filled with the byte i, so record sizes vary; for i =
// 100 it is 7 bytes of value 100, and the year is 1900. The first four bytes are then overwritten,
// the third holding the block's own length.
Bytes numberedRecord(int i) {
    RecordSpec s;
    s.white = "Player " + std::to_string(i);
    s.black = "Opponent";
    s.year = static_cast<std::uint16_t>(1900 + i % 100);
    s.extra.assign(static_cast<std::size_t>(4 + i % 97), static_cast<std::uint8_t>(i));
    s.extra[0] = 0x40;
    s.extra[1] = 0x30;
    s.extra[2] = static_cast<std::uint8_t>(s.extra.size());
    s.extra[3] = 0;
    return makeRecord(s);
}

TEST_F(ProcessTest, AWriterInAnotherProcessLeavesReadOnlyAccess) {
    const std::string path = dir.file("shared.tdb");
    TAVXHANDLE h = createDb("shared.tdb");
    const TAVXDBPTR p = add(h, numberedRecord(1));
    CloseDataBase(h);

    // up carries the child's one-byte report that its open worked; down lets the parent tell the
    // child when to close.
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child adds game 2, reports, then blocks on down, so its read-write handle stays open for
    // as long as the parent is probing.
    if (child == 0) {
        const TAVXHANDLE w = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
        const char ok = w ? '1' : '0';
        if (w) {
            const Bytes r = numberedRecord(2);
            AddGame(w, r.data(), static_cast<std::uint32_t>(r.size()));
        }
        (void)!::write(up[1], &ok, 1);
        char go;
        (void)!::read(down[0], &go, 1);
        CloseDataBase(w);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(up[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    // The second writer is refused, and the error code names both the open call and the in-use
    // condition.
    EXPECT_EQ(OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_OPEN}, int{TAVX_E_IN_USE}));
    const TAVXHANDLE ro = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(ro, 0);
    EXPECT_EQ(findAll(ro, nullptr).size(), 2u);  // the writer's committed game is visible
    ASSERT_EQ(SetCurrentDBPTR(ro, p), TAVX_OK);
    EXPECT_EQ(readCurrent(ro), numberedRecord(1));
    CloseDataBase(ro);

    (void)!::write(down[1], "g", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only after the child has closed its handle and exited may a read-write open succeed again.
    const TAVXHANDLE again = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
    EXPECT_NE(again, 0);
    CloseDataBase(again);
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
}

TEST_F(ProcessTest, KillingAWriterLeavesAPrefixOfItsGames) {
    // Killed at different moments of a long run of adds, one game or a batch at a time.
    struct Case {
        int target;
        int batch;
    };
    // The targets run from the very first game to 3000, and use single AddGame calls or 64-game
    // TavxAddGames batches, so the kill lands both inside and between transactions.
    for (const auto [target, batch] :
         {Case{1, 1}, Case{300, 1}, Case{1500, 1}, Case{1, 64}, Case{3000, 64}}) {
        const std::string path =
            dir.file("kill" + std::to_string(target) + "-" + std::to_string(batch) + ".tdb");
        int up[2];
        ASSERT_EQ(::pipe(up), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const TAVXHANDLE w = CreateDataBase(path.c_str(), "kill", 0);
            // After each successful add the child writes the index of the last game it added, and
            // the parent counts that game as committed. The first failed add ends the loop.
            for (int i = 0; w && i < 1000000; i += batch) {
                std::vector<Bytes> records;
                std::vector<const void*> data;
                std::vector<std::uint32_t> lengths;
                for (int k = 0; k < batch; ++k) records.push_back(numberedRecord(i + k));
                for (const auto& r : records) {
                    data.push_back(r.data());
                    lengths.push_back(static_cast<std::uint32_t>(r.size()));
                }
                const int rc = batch == 1
                                   ? AddGame(w, data[0], lengths[0])
                                   : TavxAddGames(w, data.data(), lengths.data(),
                                                  static_cast<std::uint32_t>(batch), nullptr);
                if (rc != TAVX_OK) break;
                const int last = i + batch - 1;
                (void)!::write(up[1], &last, sizeof last);  // games up to `last` are committed
            }
            ::_exit(1);
        }
        ::close(up[1]);
        // committed stays -1 until a report arrives. The loop also stops when the pipe closes,
        // which read sees as 0 once the child is gone, because the parent has closed its own write
        // end.
        int committed = -1;
        while (committed < target &&
               ::read(up[0], &committed, sizeof committed) == sizeof committed) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(up[0]);
        // If the child stopped before reaching the target, for example because the create failed,
        // the test fails here rather than checking a database that was never filled.
        ASSERT_GE(committed, target);

        const TAVXHANDLE h = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
        ASSERT_NE(h, 0) << TavxErrorText(lastError().second);
        const auto pointers = findAll(h, nullptr);
        // Games 0..committed must be present, and any added after the last report may be as well.
        // Each pointer must be one more than its position, holding numberedRecord of that
        // position.
        ASSERT_GE(static_cast<int>(pointers.size()), committed + 1);
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            ASSERT_EQ(pointers[i], i + 1);  // nothing missing in between
            ASSERT_EQ(SetCurrentDBPTR(h, pointers[i]), TAVX_OK);
            ASSERT_EQ(readCurrent(h), numberedRecord(static_cast<int>(i))) << i;
        }
        // The search keys agree with the records.
        GamesFilter f;
        // White names are "Player i", so the prefix matches every i whose decimal form starts with
        // 1; for 12 games (0..11) that is 1, 10 and 11, giving 3.
        f.player1 = "player 1";
        f.colour1 = kWhite;
        const std::size_t n = pointers.size();
        std::size_t expected = 0;
        for (std::size_t i = 0; i < n; ++i)
            expected += std::to_string(i).rfind('1', 0) == 0 ? 1 : 0;
        EXPECT_EQ(findAll(h, buildKeyList(f).data()).size(), expected);
        CloseDataBase(h);

        sqlite3* db = nullptr;
        // The database file is opened directly with SQLite; integrity_check returns a single row
        // "ok" when it finds nothing wrong.
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
}

}  // namespace
}  // namespace zw::tavx::test
