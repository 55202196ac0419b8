/*
 * Checks that text collections behave as game databases. Games are split by the reader's rule, and
 * filters and pointers follow pending edits. Date ranges compare full dates, a library database
 * held by another writer opens read-only, and creating a collection refuses an existing file. The
 * fork-based test uses two pipes so that the parent opens the database only while the child holds
 * it for writing.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "db_fixture.h"

namespace zw::db::test {
namespace {

using TextDocTest = DbTest;

// The escape line makes no game, and blank lines inside the tags or the movetext do not start a
// new game. The "[" inside the brace comment is not read as a tag.
TEST_F(TextDocTest, GamesAreSplitByTheReadersRule) {
    const std::string text =
        "%DESC: escape lines make no game\n"
        "[Event \"E\"]\n[White \"One\"]\n\n1. e4 *\n"
        "[Event \"E\"]\n\n[White \"Two\"]\n[Black \"X\"]\n\n"  // a blank line inside the tags
        "{ a comment\n[ not a tag\n} 1. e4 *\n\n"
        "[White \"Three\"]\n\n1. d4\n\n2. c4 *\n";  // a blank line inside the movetext
    auto doc = open(write("tags.pgn", text));
    ASSERT_TRUE(doc);
    std::vector<std::string> whites;
    for (TAVXDBPTR p : all(*doc, false)) whites.push_back(white(*doc, p));
    EXPECT_EQ(whites, (std::vector<std::string>{"One", "Two", "Three"}));
}

TEST_F(TextDocTest, FilterAndPointersFollowTheEdits) {
    std::string text = pgnGame("Carlsen, M", "Anand, V", "2013.11.09") +
                       pgnGame("Anand, V", "Carlsen, M", "2013.11.10") +
                       pgnGame("Kasparov, G", "Karpov, A", "1985.10.15") +
                       pgnGame("carlsen, magnus", "Caruana, F", "2018.11.09");
    auto doc = open(write("f.pgn", text));
    ASSERT_TRUE(doc);
    const auto p = all(*doc, false);
    ASSERT_EQ(p.size(), 4u);
    tavx::GamesFilter f;
    // Upper-case "CARLSEN" matches "Carlsen, M" and "carlsen, magnus", so matching ignores case;
    // with White only, the game where Carlsen is Black is left out.
    f.player1 = "CARLSEN";
    f.colour1 = tavx::kWhite;
    doc->setFilter(f);
    EXPECT_EQ(all(*doc, true), (std::vector<TAVXDBPTR>{p[0], p[3]}));
    // Another `findNext` after the end still reports the end.
    EXPECT_EQ(doc->findNext(true), TAVX_END_OF_INDEX);

    // A game renamed in the edit list is filtered by its new text, an appended one too.
    CPartitur g;
    ASSERT_TRUE(doc->loadGame(p[2], g));
    g.put_White("Carlsen, Magnus");
    ASSERT_TRUE(doc->saveGame(p[2], g));
    ASSERT_TRUE(doc->saveGame(0, g));
    ASSERT_EQ(doc->deleteGame(p[0]), TAVX_OK);
    // The renamed game keeps its pointer `p[2]` and now passes, the appended copy passes at the
    // end, and the deleted `p[0]` is no longer listed.
    EXPECT_EQ(all(*doc, true), (std::vector<TAVXDBPTR>{p[2], p[3], doc->lastSavedPointer()}));

    // A pointer inside a game continues the search at the next game that passes.
    ASSERT_EQ(doc->setCurrentPointer(p[1] + 3), TAVX_OK);
    TAVXDBPTR now = 0;
    doc->currentPointer(now);
    EXPECT_EQ(now, p[2]);
    // A pointer past the end of the text is refused with `TAVX_E_POINTER`.
    EXPECT_EQ(doc->setCurrentPointer(static_cast<TAVXDBPTR>(text.size() + 50)), TAVX_E_POINTER);
    // Saving or deleting by a pointer that names no game start is refused.
    EXPECT_FALSE(doc->saveGame(p[1] + 3, g));
    EXPECT_EQ(doc->deleteGame(p[1] + 3), TAVX_E_POINTER);

    tavx::GamesFilter none;
    none.player1 = "Nobody";
    doc->setFilter(none);
    EXPECT_EQ(doc->findFirst(true), TAVX_RECORD_NOT_FOUND);
}

TEST_F(TextDocTest, DateRangesCompareWholeDates) {
    std::string text;
    const char* dates[] = {"2000.03.14", "2000.03.15", "2000.12.31", "2001.01.05",
                           "2001.06.10", "2001.06.11", "2001.??.??", "1999.07.20"};
    // White is set to each date string, so the names returned identify which dates passed.
    for (const char* d : dates) text += pgnGame(d, "X", d);
    auto doc = open(write("dates.pgn", text));
    ASSERT_TRUE(doc);
    struct Case {
        const char* date;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"15/03/2000-10/06/2001",
         {"2000.03.15", "2000.12.31", "2001.01.05", "2001.06.10", "2001.??.??"}},
        // An unknown month or day counts as 0: the start of its year or month.
        {"1/1/2001-10/06/2001", {"2001.01.05", "2001.06.10"}},
        {"2001", {"2001.01.05", "2001.06.10", "2001.06.11", "2001.??.??"}},
        {"1/6/2001-0/6/2001", {"2001.06.10", "2001.06.11"}},
        {"2000-2001",
         {"2000.03.14", "2000.03.15", "2000.12.31", "2001.01.05", "2001.06.10", "2001.06.11",
          "2001.??.??"}},
    };
    for (const auto& c : cases) {
        tavx::GamesFilter f;
        f.date = c.date;
        doc->setFilter(f);
        std::vector<std::string> got;
        for (TAVXDBPTR p : all(*doc, true)) got.push_back(white(*doc, p));
        EXPECT_EQ(got, c.expected) << c.date;
    }
}

TEST_F(TextDocTest, ALibraryDatabaseHeldByAnotherWriterOpensReadOnly) {
    const auto path = file("held.tdb");
    ASSERT_FALSE(createDatabase(path, "held").failed());
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child holds a read-write handle, writes 'y' or 'n' on `ready` to say whether it got one,
    // then blocks on `release` until the parent has finished its checks.
    if (child == 0) {
        const TAVXHANDLE h = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
        char c = h ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    OpenResult r = openDatabase(path);
    ASSERT_TRUE(r.doc) << r.error.message();
    // The open does not fail: it falls back to read-only, and a later `saveGame` is refused with
    // `TAVX_E_ACCESS`.
    EXPECT_TRUE(r.readOnlyFallback);
    EXPECT_TRUE(r.doc->readOnly());
    CPartitur g;
    g.put_PGN(pgnGame("A", "B"));
    EXPECT_FALSE(r.doc->saveGame(0, g));
    EXPECT_EQ(r.doc->lastError().code, TAVX_E_ACCESS);
    (void)!::write(release[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    // Closes all four pipe ends only after the child has exited.
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(TextDocTest, NewCollectionsRefuseAnExistingTextFile) {
    EXPECT_FALSE(createDatabase(file("n.pgn"), "games").failed());
    // A new PGN collection starts with the "%DESC:" and "%DATE:" escape lines, and a second create
    // on the same path fails with `TAVX_E_EXISTS` from the create function.
    EXPECT_EQ(read(file("n.pgn")).rfind("%DESC: games\r\n%DATE: ", 0), 0u);
    const DbError again = createDatabase(file("n.pgn"), "games");
    EXPECT_EQ(again.code, TAVX_E_EXISTS);
    EXPECT_EQ(again.function, TAVX_FN_CREATE);
    EXPECT_FALSE(createDatabase(file("n.epd"), "positions").failed());
    auto e = open(file("n.epd"));
    ASSERT_TRUE(e);
    // A new EPD file lists no positions, but `info` reads the description back from its header.
    EXPECT_EQ(e->findFirst(false), TAVX_END_OF_INDEX);
    DbInfo info;
    ASSERT_TRUE(e->info(info));
    EXPECT_EQ(info.description, "positions");
}

}  // namespace
}  // namespace zw::db::test
