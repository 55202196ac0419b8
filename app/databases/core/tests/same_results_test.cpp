// The text kinds answer as the library does: the same filter on a PGN file and on
// the database imported from it finds the same games in the same order.
#include <cstdlib>

#include "db_fixture.h"
#include "zw/databases/export.h"
#include "zw/testdata/shared_data.h"

namespace zw::db::test {
namespace {

using SameResultsTest = DbTest;

// Positions in the unfiltered order of the games a filter finds.
std::vector<std::size_t> ordinals(DatabaseDoc& doc, const tavx::GamesFilter& f) {
    doc.setFilter({});
    const auto every = DbTest::all(doc, false);
    doc.setFilter(f);
    std::vector<std::size_t> out;
    for (TAVXDBPTR p : DbTest::all(doc, true))
        out.push_back(
            static_cast<std::size_t>(std::find(every.begin(), every.end(), p) - every.begin()));
    return out;
}

tavx::GamesFilter filter(const char* p1, tavx::PlayerColour c, const char* p2, const char* event,
                         const char* date) {
    tavx::GamesFilter f;
    f.player1 = p1;
    f.colour1 = c;
    f.player2 = p2;
    f.event = event;
    f.date = date;
    return f;
}

TEST_F(SameResultsTest, FiltersFindTheSameGamesInPgnAndInItsImportedDatabase) {
#ifndef ZW_ZWDB
    GTEST_SKIP() << "zwdb is not built in this configuration";
#else
    const auto source = testdata::sharedData("pgn/human/misc/pychess-world_matches.pgn");
    ZW_NEED_SHARED_DATA(source);
    const auto pgn = file("matches.pgn");
    std::filesystem::copy_file(source, pgn);
    const auto tdb = file("matches.tdb");
    const std::string cmd = std::string(ZW_ZWDB) + " create '" + tdb.string() + "' test && " +
                            ZW_ZWDB + " import '" + tdb.string() + "' '" + pgn.string() +
                            "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto p = open(pgn);
    auto t = open(tdb);
    ASSERT_TRUE(p && t);
    ASSERT_EQ(all(*p, false).size(), all(*t, false).size());
    using tavx::kBlack;
    using tavx::kEitherColour;
    using tavx::kWhite;
    const tavx::GamesFilter cases[] = {
        filter("kasparov", kWhite, "", "", ""),
        filter("KARPOV", kEitherColour, "kasp", "", ""),
        filter("kasparov", kBlack, "karpov", "", ""),
        filter("", kEitherColour, "", "world", ""),
        filter("", kEitherColour, "", "", "1985"),
        filter("", kEitherColour, "", "", "15/03/1960-10/06/1985"),
        filter("", kEitherColour, "", "", "1/10/1984-0/0/1990"),
        filter("tal", kEitherColour, "", "", "1960-1961"),
        filter("nobody at all", kWhite, "", "", ""),
    };
    std::size_t nonEmpty = 0;
    for (const auto& f : cases) {
        const auto fromPgn = ordinals(*p, f);
        EXPECT_EQ(fromPgn, ordinals(*t, f))
            << f.player1 << "/" << f.player2 << "/" << f.event << "/" << f.date;
        nonEmpty += !fromPgn.empty();
    }
    EXPECT_GE(nonEmpty, 6u);  // the cases select something, or the comparison proves little

    // And the games exported back from the database read as the same games.
    const auto back = file("back.pgn");
    t->setFilter(filter("kasparov", kEitherColour, "", "", ""));
    const ExportResult r = exportTo(*t, back, true, {}, [] { return std::string("back"); });
    ASSERT_FALSE(r.error.failed()) << r.error.message();
    auto b = open(back);
    ASSERT_TRUE(b);
    EXPECT_EQ(all(*b, false).size(), r.games);
    EXPECT_EQ(r.games, ordinals(*p, filter("kasparov", kEitherColour, "", "", "")).size());
#endif
}

TEST_F(SameResultsTest, ExportRefusesItsOwnSourceAndAStoppedExportChangesNothing) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += pgnGame("W" + std::to_string(i), "B");
    const auto src = write("src.pgn", text);
    auto doc = open(src);
    ASSERT_TRUE(doc);
    ExportResult r = exportTo(*doc, src, false, {}, {});
    EXPECT_TRUE(r.error.failed());
    EXPECT_EQ(read(src), text);

    const auto target = write("target.pgn", pgnGame("Kept", "K"));
    r = exportTo(*doc, target, false, [](std::size_t n) { return n < 10; }, {});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(read(target), pgnGame("Kept", "K"));

    // A stopped export into a new database leaves nothing behind, not even its
    // temporary file.
    const auto stoppedTdb = file("stopped.tdb");
    r = exportTo(
        *doc, stoppedTdb, false, [](std::size_t n) { return n < 10; },
        [] { return std::string("never kept"); });
    EXPECT_TRUE(r.stopped);
    for (const auto& e : std::filesystem::directory_iterator(stoppedTdb.parent_path()))
        EXPECT_EQ(e.path().filename().string().find("stopped.tdb"), std::string::npos) << e.path();

    r = exportTo(*doc, target, false, {}, {});
    ASSERT_FALSE(r.error.failed()) << r.error.message();
    EXPECT_EQ(r.games, 50u);
    auto t = open(target);
    EXPECT_EQ(all(*t, false).size(), 51u);

    // A library target that does not exist yet is created with the description asked for.
    const auto tdb = file("new.tdb");
    r = exportTo(*doc, tdb, false, {}, [] { return std::string("made by export"); });
    ASSERT_FALSE(r.error.failed()) << r.error.message();
    auto l = open(tdb);
    ASSERT_TRUE(l);
    DbInfo info;
    ASSERT_TRUE(l->info(info));
    EXPECT_EQ(info.description, "made by export");
    EXPECT_EQ(info.games, 50u);
}

}  // namespace
}  // namespace zw::db::test
