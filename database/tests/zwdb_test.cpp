/*
 * Runs the zwdb tool at ZW_ZWDB as a child process and checks its exit status and standard output
 * for create, find, info, compress, reindex, check, import and export. The results are
 * cross-checked against the library opened directly, against the records CPartitur makes from the
 * same PGN text, and against raw SQLite edits. The tests expect exit status 0 on success, 1 when
 * the operation or its file fails and 2 for refused arguments. Standard error is discarded, except
 * where the kill test reads progress lines from it.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "test_util.h"
#include "zw/partitur/partitur.h"
#include "zw/pgn/pgn_split.h"
#include "zw/testdata/shared_data.h"

namespace zw::tavx::test {
namespace {

struct Output {
    int status;
    std::string out;
};

// Standard error is thrown away and all standard output is collected. The status is the exit code,
// or -1 if the tool did not exit normally.
Output zwdb(const std::string& args) {
    const std::string command = std::string(ZW_ZWDB) + " " + args + " 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    Output r{-1, {}};
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Zwdb, CreatesFindsAndMaintainsDatabases) {
    TempDir dir;
    const std::string db = dir.file("games.tdb");
    ASSERT_EQ(zwdb("create " + db + " 'Match games'").status, 0);
    // Creating over an existing database exits 1.
    EXPECT_EQ(zwdb("create " + db + " again").status, 1);

    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    const TAVXHANDLE h = OpenDataBase(db.c_str(), TAVX_OPEN_READWRITE);
    ASSERT_NE(h, 0);
    RecordSpec a;
    a.white = "Kasparov, Garry";
    a.black = "Karpov, Anatoly";
    a.year = 1985;
    a.month = 10;
    a.day = 15;
    a.result = 1;
    RecordSpec b = a;
    std::swap(b.white, b.black);
    b.month = 0;
    b.day = 0;
    b.result = 3;
    RecordSpec c = a;
    c.black = "Short, Nigel";
    c.year = 1993;
    c.result = 0;
    for (const auto& s : {a, b, c}) {
        const Bytes r = makeRecord(s);
        ASSERT_EQ(AddGame(h, r.data(), static_cast<std::uint32_t>(r.size())), TAVX_OK);
    }
    // Deleting game 3 leaves 2 games and 1 deleted game, which info reports until compress removes
    // it.
    ASSERT_EQ(DeleteGameAbs(h, 3), TAVX_OK);
    CloseDataBase(h);
    ExitDataBase();

    struct Case {
        std::string args;
        std::string out;
    };
    // Each found game prints as pointer, White, Black, date and result separated by tabs, followed
    // by a "found N" line.
    const Case cases[] = {
        {"",
         "1\tKasparov, Garry\tKarpov, Anatoly\t1985.10.15\t1-0\n"
         "2\tKarpov, Anatoly\tKasparov, Garry\t1985.??.??\t1/2-1/2\n"
         "found 2\n"},
        {"--player1 kasp --colour black",
         "2\tKarpov, Anatoly\tKasparov, Garry\t1985.??.??\t1/2-1/2\n"
         "found 1\n"},
        {"--player1 KARPOV --colour white --player2 kasparov",
         "2\tKarpov, Anatoly\tKasparov, Garry\t1985.??.??\t1/2-1/2\nfound 1\n"},
        {"--date 1986", "found 0\n"},
    };
    for (const auto& c : cases) {
        const Output r = zwdb("find " + db + " " + c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    const Output info = zwdb("info " + db);
    EXPECT_NE(info.out.find("description: Match games\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("games: 2\ndeleted games: 1\n"), std::string::npos) << info.out;
    EXPECT_EQ(zwdb("compress " + db).status, 0);
    EXPECT_EQ(zwdb("reindex " + db).status, 0);
    EXPECT_NE(zwdb("info " + db).out.find("deleted games: 0\n"), std::string::npos);
    // After compress and reindex, game 1 is still found first for a white Kasparov prefix.
    EXPECT_EQ(zwdb("find " + db + " --player1 kasp --colour white").out.substr(0, 2), "1\t");
    // A failed search reports no count; an unreadable date is refused, not ignored.
    const Output missing = zwdb("find " + dir.file("none.tdb"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    // Unknown colours, unreadable dates and an over-long player text all exit 2, while a valid
    // year range exits 0.
    EXPECT_EQ(zwdb("find " + db + " --colour green").status, 2);
    for (const char* date : {"yesterday", "12/4", "1990-later"})
        EXPECT_EQ(zwdb("find " + db + " --date '" + date + "'").status, 2) << date;
    EXPECT_EQ(zwdb("find " + db + " --date 1990-2030").status, 0);
    EXPECT_EQ(zwdb("find " + db + " --player1 " + std::string(201, 'k')).status, 2);
    // A binary file is no PGN: refused whole, nothing stored.
    const std::string binary = dir.file("binary.pgn");
    // The database file itself, named .pgn, serves as binary input; import exits 1 and the game
    // count stays at 2.
    writeFile(binary, readFile(db));
    EXPECT_EQ(zwdb("import " + db + " " + binary).status, 1);
    EXPECT_NE(zwdb("info " + db).out.find("games: 2\n"), std::string::npos);
}

// The records the game object makes of each game of the PGN text.
std::vector<Bytes> recordsOf(const std::string& pgnText) {
    // One game object is reused; each game is put as PGN and saved as a record, giving the bytes
    // import must store.
    auto game = CPartitur::create();
    std::vector<Bytes> out;
    pgn::PgnSplitter split(pgnText);
    std::string record;
    for (std::string_view g; split.next(g);) {
        EXPECT_EQ(game->put_PGN(g), S_OK);
        EXPECT_EQ(game->saveRecord(&record), S_OK);
        out.emplace_back(record.begin(), record.end());
    }
    return out;
}

std::string textOf(const std::string& path) {
    const Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

std::vector<Bytes> storedRecords(const std::string& db) {
    // Initialises and exits the library itself, so it works from tests without the fixture. Each
    // record is read into a TAVX_MAX_RECORD buffer and trimmed to its length.
    EXPECT_EQ(InitDataBase(0, 0), TAVX_OK);
    std::vector<Bytes> out;
    const TAVXHANDLE h = OpenDataBase(db.c_str(), TAVX_OPEN_READONLY);
    EXPECT_NE(h, 0);
    for (int rc = FindFirstGame(h, nullptr); h && rc == TAVX_OK; rc = FindNextGame(h, nullptr)) {
        TAVXDBPTR p = 0;
        GetCurrentDBPTR(h, &p);
        EXPECT_EQ(p, out.size() + 1);  // stored in file order, nothing missing
        Bytes r(TAVX_MAX_RECORD);
        std::uint16_t length = 0;
        EXPECT_EQ(ReadGame(h, 0, 0, r.data(), TAVX_MAX_RECORD, &length), TAVX_OK);
        r.resize(length);
        out.push_back(std::move(r));
    }
    CloseDataBase(h);
    ExitDataBase();
    return out;
}

std::string lastLine(const std::string& text) {
    // One trailing newline is ignored; "a\nfound 3\n" gives "found 3".
    const std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
    const std::size_t start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
}

// Tags the game object keeps beyond its members travel through the database, and
// the ECO code still serves the opening search where a game names no opening.
TEST(Zwdb, ImportKeepsEveryTagAndFindsOpeningsByTheirCode) {
    TempDir dir;
    const std::string db = dir.file("tags.tdb"), in = dir.file("in.pgn"), out = dir.file("out.pgn");
    const std::string text =
        "[Event \"E\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n[ECO \"B12\"]\n"
        "[WhiteTitle \"GM\"]\n[TimeControl \"40/7200\"]\n\n1. e4 c6 {a} {b} 1-0\n";
    // Besides the extra tags, the two comments {a} {b} must come back as one "{a b}", and the
    // opening search "b1" must find the game through its ECO tag.
    writeFile(in, Bytes(text.begin(), text.end()));
    ASSERT_EQ(zwdb("create " + db + " tags").status, 0);
    ASSERT_EQ(zwdb("import " + db + " " + in).status, 0);
    EXPECT_EQ(zwdb("find " + db + " --opening b1").out.substr(0, 2), "1\t");
    ASSERT_EQ(zwdb("export " + db + " " + out).status, 0);
    const std::string back = textOf(out);
    for (const char* kept :
         {"[ECO \"B12\"]", "[WhiteTitle \"GM\"]", "[TimeControl \"40/7200\"]", "{a b}"})
        EXPECT_NE(back.find(kept), std::string::npos) << kept << "\n" << back;
}

// The filters the key list cannot carry are tested on each record: names anywhere in
// the text, result, both ratings and the ECO code (from its tag or an old opening text).
TEST(Zwdb, FindFiltersByResultRatingsCodeAndTextsAnywhere) {
    TempDir dir;
    const std::string db = dir.file("filters.tdb"), in = dir.file("in.pgn");
    auto game = [](const char* white, const char* black, const char* result, int whiteElo,
                   int blackElo, const char* eco, const char* opening) {
        std::string t = std::string("[Event \"Open ") + white + "\"]\n[White \"" + white +
                        "\"]\n[Black \"" + black + "\"]\n[Result \"" + result + "\"]\n";
        if (whiteElo) t += "[WhiteElo \"" + std::to_string(whiteElo) + "\"]\n";
        if (blackElo) t += "[BlackElo \"" + std::to_string(blackElo) + "\"]\n";
        if (*eco) t += std::string("[ECO \"") + eco + "\"]\n";
        if (*opening) t += std::string("[Opening \"") + opening + "\"]\n";
        return t + "\n1. e4 c5 " + result + "\n\n";
    };
    const std::string text =
        game("Carlsen, Magnus", "Anand, Viswanathan", "1-0", 2850, 2780, "B90", "Sicilian") +
        game("Anand, Viswanathan", "Carlsen, Magnus", "1/2-1/2", 2780, 2850, "C65", "Ruy Lopez") +
        game("Karlsson, Nils", "Hansen, Per", "0-1", 2100, 0, "b99", "") +
        game("Hansen, Per", "Bergsen, Ola", "*", 2300, 2350, "", "E60 King's");
    writeFile(in, Bytes(text.begin(), text.end()));
    ASSERT_EQ(zwdb("create " + db + " filters").status, 0);
    ASSERT_EQ(zwdb("import " + db + " " + in).status, 0);
    struct Case {
        std::string args;
        std::string numbers;  // of the games found, in order
    };
    // A rating limit applies to both players: 2700 finds games 1 and 2 (2850/2780) but not game 4.
    // ECO matching ignores case and accepts a prefix, so b9 finds B90 and b99. With --substring,
    // "sen" matches Carlsen, Hansen and Bergsen anywhere in the name.
    const Case cases[] = {
        {"--result 1/2-1/2", "2"},
        {"--result '*'", "4"},
        {"--elo 2800", ""},
        {"--elo 2700", "1 2"},
        {"--elo 2000-2400", "4"},  // game 3: Black is unrated
        {"--eco B90", "1"},
        {"--eco b9", "1 3"},
        {"--eco B", "1 3"},
        {"--eco C00-E99", "2 4"},  // game 4's code stands in its opening text
        {"--player1 sen --substring", "1 2 3 4"},
        {"--player1 sen --colour white --substring", "1 4"},
        {"--player1 sen --colour black --player2 ANAND --substring", "2"},
        {"--player1 sen --colour black", ""},  // without --substring: from the start only
        {"--event 'n carl' --substring", "1"},
        {"--opening lop --substring --result 1/2-1/2", "2"},
        {"--player1 carlsen --colour white --elo 2750 --eco B90-B99 --result 1-0", "1"},
    };
    for (const auto& c : cases) {
        const Output r = zwdb("find " + db + " " + c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        std::string numbers;
        // Takes the first tab-separated field of every line except the "found" line, joined by
        // spaces. A last line without a newline runs to the end of the output.
        for (std::size_t at = 0; at < r.out.size();) {
            const std::size_t end = r.out.find('\n', at);
            const std::string line = r.out.substr(at, end - at);
            if (!line.starts_with("found"))
                numbers += (numbers.empty() ? "" : " ") + line.substr(0, line.find('\t'));
            at = end == std::string::npos ? r.out.size() : end + 1;
        }
        EXPECT_EQ(numbers, c.numbers) << c.args;
    }
    const std::string out = dir.file("out.pgn");
    // With --eco C only game 2 (C65) is exported; game 4's E60 is outside C. Its event sits at
    // offset 0 and no second game follows.
    ASSERT_EQ(zwdb("export " + db + " " + out + " --eco C").status, 0);
    const std::string exported = textOf(out);
    EXPECT_EQ(exported.find("[Event \"Open Anand"), 0u) << exported;
    EXPECT_EQ(exported.find("[Event", 1), std::string::npos) << exported;
    // Each of these exits 2: an unknown result, a non-numeric, reversed or zero rating, a code
    // outside A-E, a code too long, a reversed code range, and --elo without a value.
    for (const char* bad : {"--result 2-0", "--elo high", "--elo 2600-2400", "--elo 0", "--eco F00",
                            "--eco B999", "--eco C00-B99", "--substring --elo"})
        EXPECT_EQ(zwdb("find " + db + " " + bad).status, 2) << bad;
}

// check runs the storage's own check and compares every record with its search keys.
TEST(Zwdb, CheckFindsKeysThatDisagreeWithTheirRecords) {
    TempDir dir;
    const std::string db = dir.file("check.tdb"), in = dir.file("in.pgn");
    const std::string text =
        "[White \"Tal, Mikhail\"]\n[Black \"Botvinnik\"]\n\n1. e4 *\n\n"
        "[White \"Smyslov\"]\n[Black \"Tal, Mikhail\"]\n\n1. d4 *\n";
    writeFile(in, Bytes(text.begin(), text.end()));
    ASSERT_EQ(zwdb("create " + db + " check").status, 0);
    ASSERT_EQ(zwdb("import " + db + " " + in).status, 0);
    Output r = zwdb("check " + db);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no problems found\n");

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    // Changes game 2's stored white_key behind the tool's back, so its keys no longer match the
    // record until reindex rebuilds them.
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE games SET white_key='petrosian' WHERE id=2", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    r = zwdb("check " + db);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "game 2: the search keys disagree with the record (zwdb reindex mends it)\n"
              "1 problem found\n");
    ASSERT_EQ(zwdb("reindex " + db).status, 0);
    EXPECT_EQ(zwdb("check " + db).status, 0);
    // Checking a database that does not exist exits 1.
    EXPECT_EQ(zwdb("check " + dir.file("none.tdb")).status, 1);
}

TEST(Zwdb, ImportStoresTheGameObjectsRecordsAndExportGivesTheGamesBack) {
    const std::vector<std::string> sources = {
        zw::testdata::sharedData("pgn/dhtmlchess/Lasker.pgn"),
        zw::testdata::sharedData("pgn/dhtmlchess/greatgames.pgn")};
    ZW_NEED_SHARED_DATA(sources[0], sources[1]);
    TempDir dir;
    const std::string db = dir.file("games.tdb");
    ASSERT_EQ(zwdb("create " + db + " imported").status, 0);
    ASSERT_EQ(zwdb("import " + db + " " + sources[0] + " " + sources[1]).status, 0);

    // The expected records are the two collections in order, so storedRecords also checks that
    // nothing was reordered or dropped.
    std::vector<Bytes> expected = recordsOf(textOf(sources[0]));
    const std::vector<Bytes> second = recordsOf(textOf(sources[1]));
    expected.insert(expected.end(), second.begin(), second.end());
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(storedRecords(db), expected);

    const std::string out = dir.file("out.pgn");
    ASSERT_EQ(zwdb("export " + db + " " + out).status, 0);
    EXPECT_EQ(recordsOf(textOf(out)), expected);

    // The search keys come from the records: a player search, its export and find agree
    // with the names the game object reads.
    auto game = CPartitur::create();
    std::vector<Bytes> lasker;
    for (const Bytes& r : expected) {
        ASSERT_EQ(
            game->loadRecord(std::string_view(reinterpret_cast<const char*>(r.data()), r.size())),
            S_OK);
        std::string white;
        game->get_White(&white);
        // Keeps the games whose White starts "LASKER" or "Lasker"; the mixed-case "lASKER" filter
        // below must select the same set.
        if (white.starts_with("LASKER") || white.starts_with("Lasker")) lasker.push_back(r);
    }
    ASSERT_GT(lasker.size(), 10u);
    // Between 10 games and fewer than all of them, so the filter truly narrows the collection.
    ASSERT_LT(lasker.size(), expected.size());
    ASSERT_EQ(zwdb("export " + db + " " + out + " --player1 lASKER --colour white").status, 0);
    EXPECT_EQ(recordsOf(textOf(out)), lasker);
    const Output found = zwdb("find " + db + " --player1 lasker --colour white");
    EXPECT_EQ(lastLine(found.out), "found " + std::to_string(lasker.size()));
    // --player1 without a value exits 2, and importing into a missing database exits 1.
    EXPECT_EQ(zwdb("export " + db + " " + out + " --player1").status, 2);
    EXPECT_EQ(zwdb("import " + dir.file("none.tdb") + " " + sources[0]).status, 1);
}

TEST(Zwdb, AKilledImportLeavesThePrefixItReportedAsStored) {
    TempDir dir;
    const std::string db = dir.file("kill.tdb");
    const std::string pgnPath = dir.file("many.pgn");
    // 50000 games, so the import is still running when the kill comes.
    constexpr int kGames = 50000;
    {
        std::string pgnText;
        for (int i = 0; i < kGames; ++i)
            pgnText += "[Event \"Kill\"]\n[White \"Player " + std::to_string(i) +
                       "\"]\n[Black \"Opponent\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n";
        writeFile(pgnPath, Bytes(pgnText.begin(), pgnText.end()));
    }
    ASSERT_EQ(zwdb("create " + db + " kill").status, 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], 2);
        ::execl(ZW_ZWDB, ZW_ZWDB, "import", db.c_str(), pgnPath.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(err[1]);
    // Progress lines end in the count of games committed so far.
    std::string progress;
    long reported = 0;
    char buffer[256];
    ssize_t n;
    while (reported < 3000 && (n = ::read(err[0], buffer, sizeof buffer)) > 0) {
        progress.append(buffer, static_cast<std::size_t>(n));
        // Reads the number just before the last " games" in everything received so far; "... 3200
        // games" gives 3200. Text before any such word leaves reported unchanged.
        const std::size_t games = progress.rfind(" games");
        const std::size_t space = progress.rfind(' ', games - 1);
        if (games != std::string::npos && space != std::string::npos)
            reported = std::atol(progress.c_str() + space + 1);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(err[0]);
    ASSERT_GE(reported, 3000) << progress;

    const std::vector<Bytes> stored = storedRecords(db);
    // At least the reported count, and possibly more committed after the last line. Game i must be
    // "Player i", so nothing is missing or out of order.
    ASSERT_GE(static_cast<long>(stored.size()), reported);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        RecordFields f;
        ASSERT_TRUE(readRecordFields(stored[i], f));
        ASSERT_EQ(f.white, "Player " + std::to_string(i));
    }
    // The killed writer's hold on the database is gone.
    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    const TAVXHANDLE h = OpenDataBase(db.c_str(), TAVX_OPEN_READWRITE);
    EXPECT_NE(h, 0);
    CloseDataBase(h);
    ExitDataBase();
}

}  // namespace
}  // namespace zw::tavx::test
