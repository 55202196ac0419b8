#include <cstdio>

#include "test_util.h"

namespace zw::tavx::test {
namespace {

struct Output {
    int status;
    std::string out;
};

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
    ASSERT_EQ(DeleteGameAbs(h, 3), TAVX_OK);
    CloseDataBase(h);
    ExitDataBase();

    struct Case {
        std::string args;
        std::string out;
    };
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
    EXPECT_EQ(zwdb("find " + db + " --player1 kasp --colour white").out.substr(0, 2), "1\t");
    EXPECT_EQ(zwdb("find " + dir.file("none.tdb")).status, 1);
    EXPECT_EQ(zwdb("find " + db + " --colour green").status, 2);
}

}  // namespace
}  // namespace zw::tavx::test
