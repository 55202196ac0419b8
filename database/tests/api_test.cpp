/*
 * Runs the library's C API end to end in gtest cases on real files in a temporary folder. Each
 * test creates or opens a database by handle, adds records built by makeRecord, then reads,
 * searches, updates, deletes or rebuilds them. It checks both the returned code and the (function,
 * error) pair that lastError reports. Some tests open the file with raw SQLite to inspect or
 * rewrite the games table, and others use fork, file-size limits or a second thread to set up
 * conditions a caller cannot easily arrange. The progress function is set without a handle, so
 * each test that sets it sets nullptr again afterwards.
 */
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "test_util.h"

namespace zw::tavx::test {
namespace {

// Fixes date and result so records differ only in the names and event passed. Tests that compare
// read-back bytes with a freshly built record rely on makeRecord giving the same bytes for the
// same spec.
RecordSpec game(const char* white, const char* black, const char* event = "Open") {
    RecordSpec s;
    s.white = white;
    s.black = black;
    s.event = event;
    s.year = 1990;
    s.month = 4;
    s.day = 12;
    s.result = 1;
    return s;
}

using ApiTest = LibraryTest;

// Creates, closes and reopens a database, then checks its information record against the clock
// read just before creation.
TEST_F(ApiTest, CreateGivesAnEmptyDatabaseWithItsInformationRecord) {
    const std::string path = dir.file("a.tdb");
    // Read before CreateDataBase, so the expected day, month, year and hour match unless the clock
    // crosses one of those boundaries during the test.
    const std::time_t before = std::time(nullptr);
    TAVXHANDLE h = CreateDataBase(path.c_str(), "Club games 1990", 0);
    ASSERT_NE(h, 0);
    ASSERT_EQ(CloseDataBase(h), TAVX_OK);

    h = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
    ASSERT_NE(h, 0);
    std::uint8_t raw[TAVX_INFO_SIZE];
    // Filling with 0xEE first means a field that GetDataBaseInfo failed to write would hold a
    // value no check expects.
    std::memset(raw, 0xEE, sizeof raw);
    ASSERT_EQ(GetDataBaseInfo(h, raw, sizeof raw), TAVX_OK);
    TAVXDBINFO info;
    std::memcpy(&info, raw, sizeof info);
    std::tm tm{};
    localtime_r(&before, &tm);
    EXPECT_EQ(+info.createdDay, tm.tm_mday);
    EXPECT_EQ(+info.createdMonth, tm.tm_mon + 1);
    EXPECT_EQ(+info.createdYear, tm.tm_year + 1900);
    // The hour sits above the lowest 11 bits of createdTime, so shifting right by 11 leaves it.
    // For example, 14 << 11 plus any lower bits still shifts back to 14.
    EXPECT_EQ(+info.createdTime >> 11, tm.tm_hour);
    EXPECT_EQ(+info.changedYear, tm.tm_year + 1900);
    EXPECT_EQ(+info.games, 0u);
    EXPECT_EQ(+info.deletedGames, 0u);
    EXPECT_STREQ(info.description, "Club games 1990");
    // A fresh database has no games, so the first search already reports the end of the index.
    EXPECT_EQ(FindFirstGame(h, nullptr), TAVX_END_OF_INDEX);

    // A buffer one byte smaller than TAVX_INFO_SIZE is refused, and the refusal is recorded under
    // the info function.
    EXPECT_EQ(GetDataBaseInfo(h, raw, TAVX_INFO_SIZE - 1), TAVX_E_PARAMETER);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_INFO}, int{TAVX_E_PARAMETER}));
    EXPECT_EQ(CloseDataBase(h), TAVX_OK);

    // Failure returns handle 0. An existing file gives TAVX_E_EXISTS, and a path in a missing
    // folder gives TAVX_E_CREATE.
    EXPECT_EQ(CreateDataBase(path.c_str(), "again", 0), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_CREATE}, int{TAVX_E_EXISTS}));
    EXPECT_EQ(CreateDataBase(dir.file("no/such/dir.tdb").c_str(), "", 0), 0);
    EXPECT_EQ(lastError().second, TAVX_E_CREATE);
}

TEST_F(ApiTest, DescriptionIsLimitedTo1000CharactersAndTheRecordCutsAtACharacter) {
    // 1001 characters is one over the limit, so creation fails as a parameter error and no file is
    // left behind.
    EXPECT_EQ(CreateDataBase(dir.file("long.tdb").c_str(), std::string(1001, 'x').c_str(), 0), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_CREATE}, int{TAVX_E_PARAMETER}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("long.tdb")));

    std::string umlauts;
    // Each ä is two bytes in UTF-8, so 1000 characters pass the character limit while taking 2000
    // bytes.
    for (int i = 0; i < 1000; ++i) umlauts += "\xC3\xA4";  // 1000 characters, 2000 bytes
    const TAVXHANDLE h = CreateDataBase(dir.file("u.tdb").c_str(), umlauts.c_str(), 0);
    ASSERT_NE(h, 0);
    TAVXDBINFO info;
    ASSERT_EQ(GetDataBaseInfo(h, &info, sizeof info), TAVX_OK);
    // The stored description holds the first 1024 bytes. That is exactly 512 whole two-byte
    // characters, so the cut falls between characters.
    EXPECT_EQ(std::string(info.description), umlauts.substr(0, 1024));
    CloseDataBase(h);
}

// Stores four unusual but accepted records and checks that each comes back unchanged after
// reopening read-only.
TEST_F(ApiTest, RecordsAreKeptByteForByte) {
    const TAVXHANDLE h = createDb("bytes.tdb");
    Bytes big = makeRecord(game("A", "B"));
    // Fill to the largest record with an unknown chunk.
    const std::size_t pad = TAVX_MAX_RECORD - big.size();
    big.push_back(0x39);
    big.push_back(0x30);
    big.push_back(static_cast<std::uint8_t>(pad & 0xFF));
    big.push_back(static_cast<std::uint8_t>(pad >> 8));
    // Starting at 4 makes header plus filler total pad bytes, so big ends at exactly
    // TAVX_MAX_RECORD, as asserted after the adds.
    for (std::size_t i = 4; i < pad; ++i) big.push_back(static_cast<std::uint8_t>(i * 7));
    Bytes withEnd = makeRecord(game("C", "D"));
    for (std::uint8_t b : {0, 0, 0, 0, 0xDE, 0xAD, 0xBE}) withEnd.push_back(b);
    const std::vector<Bytes> records = {
        {0xE9, 0x03, 0x06, 0x00, 0x00, 0x00},  // just an empty White name
        makeRecord(game("Müller, Jürgen", "O'Kelly de Galway", "Ciudad \"Vieja\"")),
        withEnd,  // anything behind an end chunk is kept too
        big,
    };
    std::vector<TAVXDBPTR> pointers;
    for (const auto& r : records) pointers.push_back(add(h, r));
    // Checked after the adds: big must hit the maximum exactly for the test to cover the largest
    // accepted record.
    ASSERT_EQ(big.size(), TAVX_MAX_RECORD);
    CloseDataBase(h);

    const TAVXHANDLE r = OpenDataBase(dir.file("bytes.tdb").c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(r, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(SetCurrentDBPTR(r, pointers[i]), TAVX_OK);
        EXPECT_EQ(readCurrent(r), records[i]) << i;
    }
    // A buffer one byte short is refused and left alone.
    Bytes small(records[1].size() - 1, 0x55);
    std::uint16_t length = 0;
    ASSERT_EQ(SetCurrentDBPTR(r, pointers[1]), TAVX_OK);
    EXPECT_EQ(ReadGame(r, 0, 0, small.data(), static_cast<std::uint32_t>(small.size()), &length),
              TAVX_E_PARAMETER);
    EXPECT_EQ(small, Bytes(small.size(), 0x55));
    CloseDataBase(r);
}

// Records are kept deflated where that makes them smaller; what comes back is the
// record as given. Files of the first version, whose records are all kept as they
// came, are read as they stand and take the packing column when opened for writing.
TEST_F(ApiTest, PackedRecordsComeBackWholeAndFirstVersionFilesStayReadable) {
    const std::string path = dir.file("packed.tdb");
    // Appends one chunk whose length field counts its four header bytes too, low byte first. For
    // example, size 3000 gives 3004, stored as 0xBC 0x0B.
    auto withChunk = [](Bytes record, std::size_t size, auto byteAt) {
        record.push_back(0x39);
        record.push_back(0x30);
        record.push_back(static_cast<std::uint8_t>((size + 4) & 0xFF));
        record.push_back(static_cast<std::uint8_t>((size + 4) >> 8));
        for (std::size_t i = 0; i < size; ++i) record.push_back(byteAt(i));
        return record;
    };
    std::uint32_t seed = 12345;
    // A linear congruential step on a captured seed. The bytes give deflate nothing to shrink yet
    // repeat on every run, and the second and third records draw successive bytes from the same
    // seed.
    auto noise = [&](std::size_t) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    const Bytes base = makeRecord(game("Tal, Mikhail", "Botvinnik, Mikhail"));
    const std::vector<Bytes> records = {
        withChunk(base, 3000,
                  [](std::size_t i) { return static_cast<std::uint8_t>("clk "[i % 4]); }),
        withChunk(base, 3000, noise),  // deflating would only make it longer
        withChunk(base, TAVX_MAX_RECORD - base.size() - 4, noise),
        {0xE9, 0x03, 0x06, 0x00, 0x00, 0x00},
    };
    TAVXHANDLE h = createDb("packed.tdb");
    for (const auto& r : records) add(h, r);
    CloseDataBase(h);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    auto column = [&](const char* sql) {
        std::vector<long long> out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    // The packed flag of each row in id order: only the patterned record has 1.
    EXPECT_EQ(column("SELECT packed FROM games ORDER BY id"), (std::vector<long long>{1, 0, 0, 0}));
    // The 3000 patterned bytes shrink below 200 when deflated.
    EXPECT_LT(column("SELECT length(record) FROM games WHERE id=1")[0], 200);

    h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(h, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A fresh database gives the four adds row ids 1 to 4, so i + 1 is each record's pointer.
        ASSERT_EQ(SetCurrentDBPTR(h, static_cast<TAVXDBPTR>(i + 1)), TAVX_OK);
        EXPECT_EQ(readCurrent(h), records[i]) << i;
    }
    CloseDataBase(h);

    // The same games as the first version kept them.
    sqlite3_stmt* put = nullptr;
    // Writes every record back raw with packed=0. The column is then dropped and user_version set
    // to 1, so the file looks like a first-version file.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "UPDATE games SET record=?, packed=0 WHERE id=?", -1, &put,
                                 nullptr),
              SQLITE_OK);
    for (std::size_t i = 0; i < records.size(); ++i) {
        sqlite3_bind_blob(put, 1, records[i].data(), static_cast<int>(records[i].size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(put, 2, static_cast<sqlite3_int64>(i + 1));
        ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    ASSERT_EQ(sqlite3_exec(raw, "ALTER TABLE games DROP COLUMN packed; PRAGMA user_version=1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    raw = nullptr;

    h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(h, 0);
    // The check passes on a version-1 file opened read-only, where there is no packed column.
    EXPECT_EQ(TavxCheckDataBase(h, nullptr, nullptr), TAVX_OK);
    ASSERT_EQ(SetCurrentDBPTR(h, 1), TAVX_OK);
    EXPECT_EQ(readCurrent(h), records[0]);
    CloseDataBase(h);
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // A read-only open leaves user_version at 1. Only a read-write open upgrades the file, as the
    // 2 read further down shows.
    EXPECT_EQ(column("PRAGMA user_version")[0], 1);  // a reader changes nothing
    sqlite3_close(raw);

    h = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
    ASSERT_NE(h, 0);
    // Added after the upgrade, this copy of records[0] is the row the later packed=1 corruption
    // hits. Reading it back below shows it still comes back whole.
    const TAVXDBPTR added = add(h, records[0]);
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(SetCurrentDBPTR(h, static_cast<TAVXDBPTR>(i + 1)), TAVX_OK);
        EXPECT_EQ(readCurrent(h), records[i]) << i;
    }
    ASSERT_EQ(SetCurrentDBPTR(h, added), TAVX_OK);
    EXPECT_EQ(readCurrent(h), records[0]);
    CloseDataBase(h);

    // A packed record that no longer inflates is an error, not a game of garbage.
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(column("PRAGMA user_version")[0], 2);
    // Replaces every packed record with six bytes that do not inflate.
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE games SET record=x'00ff00ff00ff' WHERE packed=1", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(h, 0);
    ASSERT_EQ(SetCurrentDBPTR(h, added), TAVX_OK);
    std::uint16_t size = 0;
    // Even asking for the size of the damaged game fails with TAVX_E_INVALID_DATA rather than
    // returning a length.
    EXPECT_EQ(GetGameSize(h, &size), TAVX_E_INVALID_DATA);
    std::vector<std::string> problems;
    // The report callback receives each problem text together with the context pointer. Exactly
    // one game is reported, and the call still returns TAVX_E_INVALID_DATA, recorded under the
    // validate function.
    EXPECT_EQ(TavxCheckDataBase(
                  h,
                  [](const char* problem, void* out) {
                      static_cast<std::vector<std::string>*>(out)->push_back(problem);
                  },
                  &problems),
              TAVX_E_INVALID_DATA);
    EXPECT_EQ(problems, std::vector<std::string>{"game " + std::to_string(added) +
                                                 ": the stored record does not unpack"});
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_VALIDATE}, int{TAVX_E_INVALID_DATA}));
    CloseDataBase(h);
}

// Each case is added on its own and must fail with its code, and nothing may be stored, as the
// final search shows.
TEST_F(ApiTest, RecordsThatAreNotChunkSequencesAreRefused) {
    const TAVXHANDLE h = createDb("bad.tdb");
    const Bytes good = makeRecord(game("A", "B"));
    Bytes overrun = good;
    overrun[2] = 0xFF;  // the first chunk claims more bytes than there are
    Bytes tail = good;
    tail.push_back(0xE9);  // a partial chunk header at the end
    struct Case {
        Bytes record;
        std::uint32_t length;
        int expected;
    };
    const Case cases[] = {
        {{0xE9, 0x03, 0x02, 0x00}, 4, TAVX_E_RECORD_FORMAT},  // chunk shorter than its header
        {overrun, static_cast<std::uint32_t>(overrun.size()), TAVX_E_RECORD_FORMAT},
        {tail, static_cast<std::uint32_t>(tail.size()), TAVX_E_RECORD_FORMAT},
        {good, 0, TAVX_E_PARAMETER},
        {good, TAVX_MAX_RECORD + 1, TAVX_E_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddGame(h, c.record.data(), c.length), c.expected);
        EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_ADD}, c.expected));
    }
    // A null record pointer with a nonzero length is a parameter error as well.
    EXPECT_EQ(AddGame(h, nullptr, 10), TAVX_E_PARAMETER);
    EXPECT_EQ(FindFirstGame(h, nullptr), TAVX_END_OF_INDEX);  // nothing was stored
    CloseDataBase(h);
}

TEST_F(ApiTest, ABatchOfGamesIsStoredWholeOrNotAtAll) {
    const TAVXHANDLE h = createDb("batch.tdb");
    // One game stored up front makes a rolled-back batch visible: after each failing case, only
    // this game may remain.
    add(h, makeRecord(game("First", "B")));
    const std::vector<Bytes> good = {makeRecord(game("Anand", "B")), makeRecord(game("C", "Anand")),
                                     makeRecord(game("Anderssen", "D", "Other"))};
    Bytes broken = good[1];
    broken[2] = 0xFF;  // the first chunk overruns the record
    struct Case {
        const char* what;
        std::vector<Bytes> records;
        std::vector<std::uint32_t> lengths;  // empty: the records' sizes
        int expected;
    };
    // The first record's real length, so the "empty record" and "too long" cases differ only in
    // their second length.
    const std::uint32_t n0 = static_cast<std::uint32_t>(good[0].size());
    // The cases run in order on one handle, with the stored batch last. Getting pointers 2, 3 and
    // 4 shows that rolled-back batches use up no pointers.
    const Case cases[] = {
        {"malformed in the middle", {good[0], broken, good[2]}, {}, TAVX_E_RECORD_FORMAT},
        {"empty record", {good[0], good[1]}, {n0, 0}, TAVX_E_PARAMETER},
        {"too long", {good[0], good[1]}, {n0, TAVX_MAX_RECORD + 1}, TAVX_E_PARAMETER},
        {"no records", {}, {}, TAVX_E_PARAMETER},
        {"stored", good, {}, TAVX_OK},
    };
    for (const auto& c : cases) {
        std::vector<const void*> data;
        std::vector<std::uint32_t> lengths = c.lengths;
        for (const auto& r : c.records) data.push_back(r.data());
        if (lengths.empty())
            for (const auto& r : c.records) lengths.push_back(static_cast<std::uint32_t>(r.size()));
        std::vector<TAVXDBPTR> pointers(c.records.size(), 0);
        EXPECT_EQ(TavxAddGames(h, data.data(), lengths.data(),
                               static_cast<std::uint32_t>(data.size()), pointers.data()),
                  c.expected)
            << c.what;
        if (c.expected == TAVX_OK) {
            EXPECT_EQ(pointers, (std::vector<TAVXDBPTR>{2, 3, 4}));
        } else {
            EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_ADD}, c.expected)) << c.what;
            EXPECT_EQ(findAll(h, nullptr).size(), 1u) << c.what;  // nothing of the batch
        }
    }
    // A null record inside the array and a null array are both refused.
    const void* none[] = {nullptr};
    const std::uint32_t one[] = {10};
    EXPECT_EQ(TavxAddGames(h, none, one, 1, nullptr), TAVX_E_PARAMETER);
    EXPECT_EQ(TavxAddGames(h, nullptr, one, 1, nullptr), TAVX_E_PARAMETER);

    // After the batch, the current game is its last record, pointer 4.
    TAVXDBPTR current = 0;
    ASSERT_EQ(GetCurrentDBPTR(h, &current), TAVX_OK);
    EXPECT_EQ(current, 4u);
    for (TAVXDBPTR p = 2; p <= 4; ++p) {
        ASSERT_EQ(SetCurrentDBPTR(h, p), TAVX_OK);
        EXPECT_EQ(readCurrent(h), good[p - 2]) << p;
    }
    // "anand" in either colour matches the name prefix case-insensitively: Anand as White in game
    // 2 and as Black in game 3, but not Anderssen.
    GamesFilter f;
    f.player1 = "anand";
    f.colour1 = kEitherColour;
    EXPECT_EQ(findAll(h, buildKeyList(f).data()), (std::vector<TAVXDBPTR>{2, 3}));
    CloseDataBase(h);
}

TEST_F(ApiTest, GamesAreVisitedInOrderAndSearchesContinueBehindTheCurrentGame) {
    const TAVXHANDLE h = createDb("order.tdb");
    std::vector<TAVXDBPTR> p;
    for (const char* name : {"A", "B", "C", "D"}) p.push_back(add(h, makeRecord(game(name, "X"))));
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NE(p[i], 0u);
        if (i > 0) {
            EXPECT_GT(p[i], p[i - 1]);
        }
    }
    EXPECT_EQ(findAll(h, nullptr), p);
    // After findAll has run to the end, a further FindNextGame still answers TAVX_END_OF_INDEX.
    EXPECT_EQ(FindNextGame(h, nullptr), TAVX_END_OF_INDEX);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_FIND_NEXT}, int{TAVX_END_OF_INDEX}));

    ASSERT_EQ(SetCurrentDBPTR(h, p[1]), TAVX_OK);
    // From p[1], the next game is p[2], so searching continues behind the current game, not from
    // the start.
    ASSERT_EQ(FindNextGame(h, nullptr), TAVX_OK);
    TAVXDBPTR cur = 0;
    ASSERT_EQ(GetCurrentDBPTR(h, &cur), TAVX_OK);
    EXPECT_EQ(cur, p[2]);

    // Pointer 0, one past the last pointer and the largest 32-bit value are all rejected.
    for (TAVXDBPTR bad : {TAVXDBPTR{0}, p.back() + 1, TAVXDBPTR{0xFFFFFFFF}}) {
        EXPECT_EQ(SetCurrentDBPTR(h, bad), TAVX_E_POINTER);
        EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_SET_POINTER}, int{TAVX_E_POINTER}));
    }
    ASSERT_EQ(GetCurrentDBPTR(h, &cur), TAVX_OK);
    EXPECT_EQ(cur, p[2]);  // a failed set leaves the current game
    CloseDataBase(h);
}

TEST_F(ApiTest, UpdateKeepsThePointerAndReplacesRecordAndSearchKeys) {
    const TAVXHANDLE h = createDb("update.tdb");
    const TAVXDBPTR first = add(h, makeRecord(game("Anand", "Topalov")));
    const TAVXDBPTR second = add(h, makeRecord(game("Kramnik", "Leko")));
    // A null record is refused as a parameter error.
    EXPECT_EQ(UpdateGame(h, 0, 0, nullptr, 0), TAVX_E_PARAMETER);

    ASSERT_EQ(SetCurrentDBPTR(h, first), TAVX_OK);
    const Bytes replacement = makeRecord(game("Carlsen", "Topalov"));
    ASSERT_EQ(
        UpdateGame(h, 0, 0, replacement.data(), static_cast<std::uint32_t>(replacement.size())),
        TAVX_OK);
    // The pointer is read back after the update and then used both for the re-read and for the
    // searches.
    TAVXDBPTR now = 0;
    ASSERT_EQ(GetCurrentDBPTR(h, &now), TAVX_OK);
    EXPECT_EQ(readCurrent(h), replacement);
    ASSERT_EQ(SetCurrentDBPTR(h, now), TAVX_OK);
    EXPECT_EQ(readCurrent(h), replacement);

    GamesFilter f;
    f.player1 = "anand";
    // The old White name no longer finds the game and the new one does, so the search keys were
    // replaced along with the record.
    EXPECT_TRUE(findAll(h, buildKeyList(f).data()).empty());
    f.player1 = "carl";
    EXPECT_EQ(findAll(h, buildKeyList(f).data()), std::vector<TAVXDBPTR>{now});
    // The updated game still comes before the second game in a full scan.
    EXPECT_EQ(findAll(h, nullptr), (std::vector<TAVXDBPTR>{now, second}));
    CloseDataBase(h);
}

TEST_F(ApiTest, DeletedGamesAreGoneCountedAndSkipped) {
    const TAVXHANDLE h = createDb("delete.tdb");
    std::vector<TAVXDBPTR> p;
    for (const char* name : {"A", "B", "C", "D"}) p.push_back(add(h, makeRecord(game(name, "X"))));

    ASSERT_EQ(SetCurrentDBPTR(h, p[1]), TAVX_OK);
    ASSERT_EQ(DeleteGame(h), TAVX_OK);
    ASSERT_EQ(FindNextGame(h, nullptr), TAVX_OK);  // goes on behind the deleted game
    TAVXDBPTR cur = 0;
    GetCurrentDBPTR(h, &cur);
    EXPECT_EQ(cur, p[2]);
    ASSERT_EQ(DeleteGameAbs(h, p[3]), TAVX_OK);
    // Deleting the same pointer again, or pointer 0, gives TAVX_E_POINTER.
    EXPECT_EQ(DeleteGameAbs(h, p[3]), TAVX_E_POINTER);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_DELETE_ABS}, int{TAVX_E_POINTER}));
    EXPECT_EQ(DeleteGameAbs(h, 0), TAVX_E_POINTER);
    // A deleted game can no longer be made current.
    EXPECT_EQ(SetCurrentDBPTR(h, p[1]), TAVX_E_POINTER);
    EXPECT_EQ(findAll(h, nullptr), (std::vector<TAVXDBPTR>{p[0], p[2]}));

    TAVXDBINFO info;
    ASSERT_EQ(GetDataBaseInfo(h, &info, sizeof info), TAVX_OK);
    EXPECT_EQ(+info.games, 2u);
    // The info record counts live and deleted games separately: 2 and 2 here.
    EXPECT_EQ(+info.deletedGames, 2u);

    // Compression resets the deleted count to zero, while the surviving games keep their pointers.
    ASSERT_EQ(CompressDataBase(h), TAVX_OK);
    ASSERT_EQ(GetDataBaseInfo(h, &info, sizeof info), TAVX_OK);
    EXPECT_EQ(+info.deletedGames, 0u);
    EXPECT_EQ(findAll(h, nullptr), (std::vector<TAVXDBPTR>{p[0], p[2]}));  // pointers survive
    // Pointers are never reused, so a stale one cannot name a newer game.
    EXPECT_GT(add(h, makeRecord(game("E", "X"))), p[3]);
    CloseDataBase(h);
}

// Runs a table of calls on one read-only handle. Every writing call must give TAVX_E_ACCESS, and
// every call with a bogus handle gives TAVX_E_HANDLE, each recorded under its own function code.
TEST_F(ApiTest, FunctionsAnswerWithTheirCodes) {
    const TAVXHANDLE h = createDb("codes.tdb");
    add(h, makeRecord(game("A", "B")));
    CloseDataBase(h);
    const TAVXHANDLE ro = OpenDataBase(dir.file("codes.tdb").c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(ro, 0);
    ASSERT_EQ(FindFirstGame(ro, nullptr), TAVX_OK);
    const Bytes r = makeRecord(game("C", "D"));
    const auto n = static_cast<std::uint32_t>(r.size());
    const void* data = r.data();
    TAVXDBPTR ptr = 0;
    std::uint16_t size = 0;
    TAVXDBINFO info;
    struct Case {
        const char* what;
        std::function<int(TAVXHANDLE)> call;
        int function;
    };
    const std::vector<Case> cases = {
        {"add", [&](TAVXHANDLE x) { return AddGame(x, r.data(), n); }, TAVX_FN_ADD},
        {"add games", [&](TAVXHANDLE x) { return TavxAddGames(x, &data, &n, 1, nullptr); },
         TAVX_FN_ADD},
        {"update", [&](TAVXHANDLE x) { return UpdateGame(x, 0, 0, r.data(), n); }, TAVX_FN_UPDATE},
        {"delete", [](TAVXHANDLE x) { return DeleteGame(x); }, TAVX_FN_DELETE},
        {"delete abs", [](TAVXHANDLE x) { return DeleteGameAbs(x, 1); }, TAVX_FN_DELETE_ABS},
        {"compress", [](TAVXHANDLE x) { return CompressDataBase(x); }, TAVX_FN_COMPRESS},
        {"reindex", [](TAVXHANDLE x) { return ReIndexDataBase(x); }, TAVX_FN_REINDEX},
        {"first", [](TAVXHANDLE x) { return FindFirstGame(x, nullptr); }, TAVX_FN_FIND_FIRST},
        {"next", [](TAVXHANDLE x) { return FindNextGame(x, nullptr); }, TAVX_FN_FIND_NEXT},
        {"get", [&](TAVXHANDLE x) { return GetCurrentDBPTR(x, &ptr); }, TAVX_FN_GET_POINTER},
        {"set", [](TAVXHANDLE x) { return SetCurrentDBPTR(x, 1); }, TAVX_FN_SET_POINTER},
        {"size", [&](TAVXHANDLE x) { return GetGameSize(x, &size); }, TAVX_FN_GAME_SIZE},
        {"info", [&](TAVXHANDLE x) { return GetDataBaseInfo(x, &info, sizeof info); },
         TAVX_FN_INFO},
        {"cap", [](TAVXHANDLE x) { return QueryCap(x, 1); }, TAVX_FN_QUERY_CAP},
        {"close", [](TAVXHANDLE x) { return CloseDataBase(x); }, TAVX_FN_CLOSE},
    };
    for (const auto& c : cases) {
        // Writing through a read-only handle is refused; any call with a wrong handle too.
        if (c.function == TAVX_FN_ADD || c.function == TAVX_FN_UPDATE ||
            c.function == TAVX_FN_DELETE || c.function == TAVX_FN_DELETE_ABS ||
            c.function == TAVX_FN_COMPRESS || c.function == TAVX_FN_REINDEX) {
            EXPECT_EQ(c.call(ro), TAVX_E_ACCESS) << c.what;
            EXPECT_EQ(lastError(), std::make_pair(c.function, int{TAVX_E_ACCESS})) << c.what;
        }
        // ro + 7 is used as a handle that is not open.
        EXPECT_EQ(c.call(static_cast<TAVXHANDLE>(ro + 7)), TAVX_E_HANDLE) << c.what;
        EXPECT_EQ(lastError(), std::make_pair(c.function, int{TAVX_E_HANDLE})) << c.what;
    }
    const TAVXHANDLE rw = OpenDataBase(dir.file("codes.tdb").c_str(), TAVX_OPEN_READWRITE);
    ASSERT_NE(rw, 0);
    // These caps answer TAVX_OK only on a writable handle and TAVX_E_ACCESS on a read-only one.
    for (int cap : {1, 3, 6, 7, 22, 27}) {
        EXPECT_EQ(QueryCap(ro, cap), TAVX_E_ACCESS) << cap;
        EXPECT_EQ(QueryCap(rw, cap), TAVX_OK) << cap;
    }
    CloseDataBase(rw);
    // These caps answer TAVX_OK even on a read-only handle.
    for (int cap : {9, 11, 14, 23}) EXPECT_EQ(QueryCap(ro, cap), TAVX_OK) << cap;
    EXPECT_NE(QueryCap(ro, TAVX_CAP_POSITIONS), TAVX_OK);
    // Unknown cap numbers, including -1 and 35, give TAVX_E_FUNCTION.
    for (int cap : {4, 10, 12, 20, 29, 35, -1})
        EXPECT_EQ(QueryCap(ro, cap), TAVX_E_FUNCTION) << cap;
    // GetErrorCode puts the last function code in the upper 32 bits and the last error's 32-bit
    // pattern in the lower 32. Here the lower half, 0xFFFFFFE7, is -25.
    EXPECT_EQ(GetErrorCode(),
              static_cast<std::int64_t>(std::uint64_t{TAVX_FN_QUERY_CAP} << 32 | 0xFFFFFFE7u));
    CloseDataBase(ro);

    // 0x23 is not an accepted open mode, so the open fails as a parameter error.
    EXPECT_EQ(OpenDataBase(dir.file("codes.tdb").c_str(), 0x23), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_OPEN}, int{TAVX_E_PARAMETER}));
    EXPECT_EQ(OpenDataBase(dir.file("missing.tdb").c_str(), TAVX_OPEN_READONLY), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_OPEN}, int{TAVX_E_NOT_FOUND}));

    // Checks the text tables at their edges: -24 maps into the table, while -27 and 35 fall
    // outside and get the formatted fallback.
    EXPECT_STREQ(TavxErrorText(-24), "Database already in use for read/write.");
    EXPECT_STREQ(TavxErrorText(-27), "Error code (-27)");
    EXPECT_STREQ(TavxFunctionText(19), "Open a Database:\n");
    EXPECT_STREQ(TavxFunctionText(35), "Unknown function (35)");
}

// Plain text, an empty file and another program's SQLite file are each refused in both modes with
// TAVX_E_INVALID_DATA.
TEST_F(ApiTest, FilesThatAreNotOurDatabasesAreRefusedAndLeftUntouched) {
    const std::string text = dir.file("text.tdb");
    writeFile(text, Bytes{'[', 'E', 'v', 'e', 'n', 't', ' ', '"', 'x', '"', ']', '\n'});
    const std::string empty = dir.file("empty.tdb");
    writeFile(empty, {});
    // A SQLite database of another program.
    const std::string other = dir.file("other.tdb");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE games(id INTEGER PRIMARY KEY, x); INSERT INTO games VALUES(1, 2);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (const auto& path : {text, empty, other}) {
        const Bytes before = readFile(path);
        for (int mode : {TAVX_OPEN_READWRITE, TAVX_OPEN_READONLY}) {
            EXPECT_EQ(OpenDataBase(path.c_str(), mode), 0) << path;
            EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_OPEN}, int{TAVX_E_INVALID_DATA}));
        }
        // Each file must stay byte for byte as it was, with no -wal or -journal file beside it, so
        // a refusal writes nothing.
        EXPECT_EQ(readFile(path), before) << path;
        EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << path;
        EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << path;
    }
}

TEST_F(ApiTest, ReadOnlyFileRefusesWritingAndOpensReadOnly) {
    const TAVXHANDLE h = createDb("ro.tdb");
    const TAVXDBPTR p = add(h, makeRecord(game("A", "B")));
    CloseDataBase(h);
    const std::string path = dir.file("ro.tdb");
    // With mode 0444 a read-write open fails with TAVX_E_ACCESS. A read-only open still reads the
    // game, and the file stays unchanged.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const Bytes before = readFile(path);
    EXPECT_EQ(OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_OPEN}, int{TAVX_E_ACCESS}));
    const TAVXHANDLE ro = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(ro, 0);
    ASSERT_EQ(SetCurrentDBPTR(ro, p), TAVX_OK);
    EXPECT_EQ(readCurrent(ro), makeRecord(game("A", "B")));
    CloseDataBase(ro);
    EXPECT_EQ(readFile(path), before);
}

// Read-only opens need nothing written: they work on read-only folders and media
// (checked as an unprivileged user when the tests run as root) and leave no log
// files behind where they could have made them.
TEST_F(ApiTest, ReadOnlyOpensLeaveNoLogFilesAndWorkInReadOnlyFolders) {
    const std::string folder = dir.file("media");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/ro.tdb";
    const TAVXHANDLE h = CreateDataBase(path.c_str(), "ro", 0);
    ASSERT_NE(h, 0);
    const TAVXDBPTR p = add(h, makeRecord(game("A", "B")));
    CloseDataBase(h);
    auto folderFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        return names;
    };
    // Only the database is left after create and close, so any other name seen later must come
    // from the read-only open.
    ASSERT_EQ(folderFiles(), std::vector<std::string>{"ro.tdb"});
    const TAVXHANDLE ro = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(ro, 0);
    ASSERT_EQ(SetCurrentDBPTR(ro, p), TAVX_OK);
    EXPECT_EQ(readCurrent(ro), makeRecord(game("A", "B")));
    CloseDataBase(ro);
    EXPECT_EQ(folderFiles(), std::vector<std::string>{"ro.tdb"});

    // The file and its folder lose write permission. The parent gets 0755 so that a dropped user
    // can still reach the folder.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.file("").c_str(), 0755), 0);
    // The child does the read-only open so that, under root, it can drop to uid and gid 65534
    // without affecting the test process. Exit codes 3, 4 and 5 name the step that failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root bypasses file modes, so without dropping privileges the read-only folder would not
        // be exercised.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const TAVXHANDLE c = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
        if (c == 0) ::_exit(4);
        const bool ok =
            SetCurrentDBPTR(c, p) == TAVX_OK && readCurrent(c) == makeRecord(game("A", "B"));
        CloseDataBase(c);
        ::_exit(ok ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(folderFiles(), std::vector<std::string>{"ro.tdb"});
    ::chmod(folder.c_str(), 0755);
}

// A disk that fills up during an import is a write error, not an unknown one,
// and the batch leaves nothing behind.
TEST_F(ApiTest, FullDiskDuringABatchIsAWriteError) {
    // Going past RLIMIT_FSIZE otherwise raises SIGXFSZ, which ends the process. With the signal
    // ignored, the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const TAVXHANDLE h = createDb("full.tdb");
    add(h, makeRecord(game("First", "B")));
    std::vector<Bytes> records;
    for (int i = 0; i < 3000; ++i) {
        RecordSpec s = game(("White " + std::to_string(i)).c_str(), "Black");
        // 3000 records with 900-byte events come to well over the 1 MiB file limit set below, so
        // the batch must fail partway.
        s.event = std::string(900, static_cast<char>('a' + i % 26));
        records.push_back(makeRecord(s));
    }
    std::vector<const void*> data;
    std::vector<std::uint32_t> lengths;
    for (const auto& r : records) {
        data.push_back(r.data());
        lengths.push_back(static_cast<std::uint32_t>(r.size()));
    }
    std::vector<TAVXDBPTR> pointers(records.size(), 0);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // 1 << 20 bytes, that is 1 MiB, as the soft limit. The hard limit stays as it was, so the old
    // value can be restored.
    lim.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    const int rc = TavxAddGames(h, data.data(), lengths.data(),
                                static_cast<std::uint32_t>(data.size()), pointers.data());
    const auto error = lastError();
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rc, TAVX_E_WRITE);
    EXPECT_EQ(error, std::make_pair(int{TAVX_FN_ADD}, int{TAVX_E_WRITE}));
    // Only the game added before the batch remains.
    EXPECT_EQ(findAll(h, nullptr).size(), 1u);
    CloseDataBase(h);
}

TEST_F(ApiTest, OneWriterPerDatabaseAndAnyNumberOfReaders) {
    const TAVXHANDLE w = createDb("w.tdb");
    const std::string path = dir.file("w.tdb");
    // While the writer is open, a second read-write open gives TAVX_E_IN_USE, and read-only opens
    // succeed beside it.
    EXPECT_EQ(OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_OPEN}, int{TAVX_E_IN_USE}));
    const TAVXHANDLE r1 = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    const TAVXHANDLE r2 = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(r1, 0);
    ASSERT_NE(r2, 0);
    const TAVXDBPTR p = add(w, makeRecord(game("A", "B")));
    ASSERT_EQ(SetCurrentDBPTR(r1, p), TAVX_OK);  // readers see the writer's commits
    CloseDataBase(w);
    // The writer's lock goes with it while the readers stay open and keep working.
    const TAVXHANDLE w2 = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
    ASSERT_NE(w2, 0);
    add(w2, makeRecord(game("C", "D")));
    // r2 was opened before either add and still sees both games.
    EXPECT_EQ(findAll(r2, nullptr).size(), 2u);
    CloseDataBase(r1);
    CloseDataBase(r2);
    CloseDataBase(w2);
}

// Records every percentage reported and returns nonzero to go on. With stopAfter = n it returns 0
// on the n-th call. For example, stopAfter = 2 gives 1 and then 0. The state is static, so each
// use clears calls and sets stopAfter.
struct ProgressLog {
    static inline std::vector<int> calls;
    static inline int stopAfter = -1;
    static int fn(int percent) {
        calls.push_back(percent);
        return stopAfter < 0 || static_cast<int>(calls.size()) < stopAfter;
    }
};

TEST_F(ApiTest, ProgressIsReportedAndAStopLeavesTheDatabaseAsItWas) {
    const TAVXHANDLE h = createDb("progress.tdb");
    std::vector<TAVXDBPTR> p;
    for (int i = 0; i < 400; ++i) {
        RecordSpec s = game(("Player" + std::to_string(i)).c_str(), "Opponent");
        s.extra.assign(300, 0);  // padding in unknown chunks keeps the file non-trivial
        s.extra[0] = 0x40;
        s.extra[1] = 0x30;
        s.extra[2] = 0x2C;
        s.extra[3] = 0x01;
        p.push_back(add(h, makeRecord(s)));
    }
    // Deletes every game at an even index, leaving 200 live and 200 deleted games.
    for (std::size_t i = 0; i < p.size(); i += 2) ASSERT_EQ(DeleteGameAbs(h, p[i]), TAVX_OK);

    struct Op {
        const char* name;
        int (*run)(TAVXHANDLE);
        int function;
    };
    for (const Op& op : {Op{"reindex", ReIndexDataBase, TAVX_FN_REINDEX},
                         Op{"compress", CompressDataBase, TAVX_FN_COMPRESS}}) {
        SetProgressFunction(ProgressLog::fn);
        ProgressLog::calls.clear();
        // Stopping at the second report must give TAVX_E_INTERRUPTED and leave the counts at 200
        // and 200.
        ProgressLog::stopAfter = 2;
        EXPECT_EQ(op.run(h), TAVX_E_INTERRUPTED) << op.name;
        EXPECT_EQ(lastError(), std::make_pair(op.function, int{TAVX_E_INTERRUPTED}));
        EXPECT_EQ(ProgressLog::calls.size(), 2u) << op.name;
        TAVXDBINFO info;
        ASSERT_EQ(GetDataBaseInfo(h, &info, sizeof info), TAVX_OK);
        EXPECT_EQ(+info.games, 200u);
        EXPECT_EQ(+info.deletedGames, 200u) << op.name;  // the stopped compression did nothing

        ProgressLog::calls.clear();
        ProgressLog::stopAfter = -1;
        // Run without a stop, the reports start at 0, end at 100 and never go down.
        EXPECT_EQ(op.run(h), TAVX_OK) << op.name;
        ASSERT_GE(ProgressLog::calls.size(), 2u);
        EXPECT_EQ(ProgressLog::calls.front(), 0);
        EXPECT_EQ(ProgressLog::calls.back(), 100);
        EXPECT_TRUE(std::is_sorted(ProgressLog::calls.begin(), ProgressLog::calls.end()));
        SetProgressFunction(nullptr);
    }
    // "player39" as White matches Player39 and Player390 to Player399 by prefix. The even ones
    // were deleted, leaving p[39] and the odd p[391] to p[399], after both a reindex and a
    // compression.
    GamesFilter f;
    f.player1 = "player39";
    f.colour1 = kWhite;
    EXPECT_EQ(findAll(h, buildKeyList(f).data()),
              (std::vector<TAVXDBPTR>{p[39], p[391], p[393], p[395], p[397], p[399]}));
    CloseDataBase(h);
}

// While one database is rebuilt, other threads reach other handles at once, and
// the busy handle answers "in use" instead of waiting for the whole rebuild.
struct OtherThreadProbe {
    static inline TAVXHANDLE other = 0, busy = 0;
    // Kept until the rebuild returns: a blocked call must not be waited for inside it.
    static inline std::vector<std::future<std::pair<int, int>>> calls;
    static inline bool answeredInTime = false;
    // On the first report it starts a thread that calls FindFirstGame on the other handle and then
    // on the busy one, and waits up to 20 seconds for that thread. Every report returns 1, so the
    // rebuild always continues.
    static int fn(int) {
        // Only the first report of each operation starts a probe. Later reports just let the
        // rebuild go on.
        if (!calls.empty()) return 1;
        calls.push_back(std::async(std::launch::async, [] {
            return std::make_pair(FindFirstGame(other, nullptr), FindFirstGame(busy, nullptr));
        }));
        // A rebuild holding the API lock would block the other thread until it ends.
        answeredInTime =
            calls.back().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        return 1;
    }
};

// Runs the probe during a reindex and then during a compression of a 50-game database. The other
// handle must answer TAVX_OK and the busy one TAVX_E_IN_USE, and all 50 games must survive.
TEST_F(ApiTest, ARebuildLeavesOtherHandlesFreeForOtherThreads) {
    const TAVXHANDLE h = createDb("rebuilt.tdb");
    const TAVXHANDLE other = createDb("other.tdb");
    for (int i = 0; i < 50; ++i) add(h, makeRecord(game("A", "B")));
    add(other, makeRecord(game("C", "D")));
    OtherThreadProbe::other = other;
    OtherThreadProbe::busy = h;
    for (int (*op)(TAVXHANDLE) : {ReIndexDataBase, CompressDataBase}) {
        // Cleared before each operation so that fn starts a fresh probe.
        OtherThreadProbe::calls.clear();
        SetProgressFunction(OtherThreadProbe::fn);
        EXPECT_EQ(op(h), TAVX_OK);
        SetProgressFunction(nullptr);
        ASSERT_EQ(OtherThreadProbe::calls.size(), 1u);
        EXPECT_TRUE(OtherThreadProbe::answeredInTime);
        EXPECT_EQ(OtherThreadProbe::calls[0].get(),
                  std::make_pair(int{TAVX_OK}, int{TAVX_E_IN_USE}));
    }
    EXPECT_EQ(findAll(h, nullptr).size(), 50u);
    CloseDataBase(h);
    CloseDataBase(other);
}

TEST_F(ApiTest, ConverterModulesOpenForeignCollectionsReadOnly) {
    std::uint32_t id = 0;
    // A missing file and a three-byte file are both refused as converter modules, with the failure
    // recorded under the register function. ZW_TEST_CONVERTER is accepted.
    EXPECT_NE(RegisterDataFormat(dir.file("missing.so").c_str(), &id), TAVX_OK);
    EXPECT_EQ(lastError().first, TAVX_FN_REGISTER);
    const std::string notModule = dir.file("plain.so");
    writeFile(notModule, {1, 2, 3});
    EXPECT_NE(RegisterDataFormat(notModule.c_str(), &id), TAVX_OK);
    ASSERT_EQ(RegisterDataFormat(ZW_TEST_CONVERTER, &id), TAVX_OK);

    const std::string path = dir.file("games.txt");
    // The first line marks the file for the test converter. Each further line yields a game whose
    // White, Black and Event are read back further down.
    std::ofstream(path) << "ZWTESTCONV\nKasparov|Karpov|World Ch\nShort|Kasparov|London\n";
    // Foreign collections open only read-only: a read-write open gives TAVX_E_ACCESS.
    EXPECT_EQ(OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE), 0);
    EXPECT_EQ(lastError(), std::make_pair(int{TAVX_FN_OPEN}, int{TAVX_E_ACCESS}));
    const TAVXHANDLE h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
    ASSERT_NE(h, 0);
    GamesFilter f;
    // "kasp" as Black finds only the game in which Short had White, the London one.
    f.player1 = "kasp";
    f.colour1 = kBlack;
    const auto found = findAll(h, buildKeyList(f).data());
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(SetCurrentDBPTR(h, found[0]), TAVX_OK);
    RecordFields fields;
    const Bytes record = readCurrent(h);
    ASSERT_TRUE(readRecordFields(record, fields));
    EXPECT_EQ(fields.white, "Short");
    EXPECT_EQ(fields.event, "London");
    // Deleting from a foreign collection is refused with TAVX_E_ACCESS.
    EXPECT_EQ(DeleteGame(h), TAVX_E_ACCESS);
    CloseDataBase(h);
}

// InitDataBase counts its users: two inits need two exits before the library shuts down and closes
// the handles still open.
TEST(LibraryUse, IsCountedAndEndsWithTheLastUser) {
    TempDir dir;
    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    const TAVXHANDLE h = CreateDataBase(dir.file("use.tdb").c_str(), "", 0);
    ASSERT_NE(h, 0);
    ExitDataBase();
    EXPECT_EQ(FindFirstGame(h, nullptr), TAVX_END_OF_INDEX);  // still one user
    ExitDataBase();
    EXPECT_EQ(FindFirstGame(h, nullptr), TAVX_E_HANDLE);  // closed with the library
    // Once the library has ended, opening a database fails.
    EXPECT_EQ(OpenDataBase(dir.file("use.tdb").c_str(), TAVX_OPEN_READONLY), 0);
    // A new start finds the file free for writing again.
    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    const TAVXHANDLE again = OpenDataBase(dir.file("use.tdb").c_str(), TAVX_OPEN_READWRITE);
    EXPECT_NE(again, 0);
    ExitDataBase();
}

}  // namespace
}  // namespace zw::tavx::test
