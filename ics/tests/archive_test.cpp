// Finished server games kept in a game database: library databases, PGN files
// appended to, and an open PGN document whose own edits are not written.
#include "db_fixture.h"
#include "zw/ics/game_archive.h"

namespace zw::ics {
namespace {

using db::test::pgnGame;

class ArchiveTest : public db::test::DbTest {
  protected:
    static std::vector<std::string> whites(db::DatabaseDoc& doc) {
        std::vector<std::string> out;
        for (TAVXDBPTR p : all(doc, false)) out.push_back(white(doc, p));
        return out;
    }
    static std::unique_ptr<CPartitur> game(const std::string& white) {
        auto g = std::make_unique<CPartitur>();
        g->put_PGN(pgnGame(white, "opponent", "2026.12.14",
                           "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0"));
        return g;
    }
};

TEST_F(ArchiveTest, GamesAreAddedToEveryKindOfFile) {
    ASSERT_FALSE(db::createDatabase(file("server.tdb"), "server games").failed());
    write("old.pgn", pgnGame("Earlier", "x"));
    write("cut.pgn", "[White \"Cut\"]\n\n1. d4 *");  // no final line end
    struct Case {
        const char* name;
        std::vector<std::string> before;
    } cases[] = {
        {"server.tdb", {}}, {"new.pgn", {}}, {"old.pgn", {"Earlier"}}, {"cut.pgn", {"Cut"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* w : {"first", "second"}) {
            const ArchiveResult r = saveToFile(file(c.name), *game(w));
            ASSERT_TRUE(r.ok) << r.error;
        }
        auto doc = open(file(c.name));
        ASSERT_TRUE(doc);
        auto expected = c.before;
        expected.insert(expected.end(), {"first", "second"});
        EXPECT_EQ(whites(*doc), expected);
    }
    auto g = game("nowhere");
    const ArchiveResult epd = saveToFile(write("pos.epd", ""), *g);
    EXPECT_FALSE(epd.ok);
    EXPECT_NE(epd.error.find("positions"), std::string::npos) << epd.error;
    const ArchiveResult missing = saveToFile(file("no-such-folder/x.tdb"), *g);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

TEST_F(ArchiveTest, AnOpenPgnDocumentKeepsTheUsersEditsUnwritten) {
    const auto path = write("open.pgn", pgnGame("A", "x") + pgnGame("B", "y"));
    auto doc = open(path);
    ASSERT_TRUE(doc);
    const auto ptrs = all(*doc, false);
    ASSERT_EQ(ptrs.size(), 2u);

    // No edits of its own: the file gets the game at once.
    ASSERT_TRUE(saveToDatabase(*doc, *game("server1")).ok);
    EXPECT_FALSE(doc->modified());
    EXPECT_NE(read(path).find("server1"), std::string::npos);

    // The user deleted a game and has not saved: the file stays as it is, the
    // game waits with the edit and both are written by the user's own save.
    ASSERT_EQ(doc->deleteGame(all(*doc, false)[0]), TAVX_OK);
    const std::string before = read(path);
    ASSERT_TRUE(saveToDatabase(*doc, *game("server2")).ok);
    EXPECT_EQ(read(path), before);
    EXPECT_EQ(whites(*doc), (std::vector<std::string>{"B", "server1", "server2"}));
    ASSERT_TRUE(doc->save({}));
    auto again = open(path);
    EXPECT_EQ(whites(*again), (std::vector<std::string>{"B", "server1", "server2"}));
}

}  // namespace
}  // namespace zw::ics
