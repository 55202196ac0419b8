// The open dialog's look into a file: the same facts and first games for a text
// file and for the database made from it; files that are no collection say so.
#include "zw/databases/preview.h"

#include <gtest/gtest.h>

#include "db_fixture.h"
#include "zw/databases/export.h"

namespace zw::db::test {
namespace {

class PreviewTest : public DbTest {};

TEST_F(PreviewTest, TextFilesAndDatabasesShowTheirFirstGames) {
    std::string text;
    for (int i = 0; i < 8; ++i) text += pgnGame("White" + std::to_string(i), "Black");
    const auto pgn = write("games.pgn", text);
    {
        auto doc = open(pgn);
        ASSERT_TRUE(doc);
        const auto tdb = file("games.tdb");
        ASSERT_FALSE(
            exportTo(*doc, tdb, false, {}, [] { return std::string("eight"); }).error.failed());
    }
    for (const char* name : {"games.pgn", "games.tdb"}) {
        const Preview p = previewDatabase(file(name), 5);
        ASSERT_FALSE(p.error.failed()) << name << ": " << p.error.message();
        ASSERT_EQ(p.first.size(), 5u) << name;
        for (std::size_t i = 0; i < p.first.size(); ++i) {
            EXPECT_EQ(p.first[i].white, "White" + std::to_string(i)) << name;
            EXPECT_EQ(p.first[i].black, "Black") << name;
        }
        EXPECT_EQ(p.games, 8) << name;
        if (p.kind == Kind::Library) {
            EXPECT_EQ(p.info.description, "eight");
        }
    }
    // A database held for writing elsewhere still previews, and stays writable.
    auto writer = open(file("games.tdb"));
    ASSERT_TRUE(writer);
    EXPECT_FALSE(previewDatabase(file("games.tdb")).error.failed());
    EXPECT_FALSE(writer->readOnly());
}

TEST_F(PreviewTest, WhatIsNoCollectionGivesAnErrorAndNoGames) {
    const auto junk = write("junk.tdb", "not a database at all");
    std::filesystem::create_directories(file("folder.pgn"));
    for (const auto& path : {junk, file("missing.pgn"), file("folder.pgn")}) {
        const Preview p = previewDatabase(path);
        EXPECT_TRUE(p.error.failed()) << path;
        EXPECT_TRUE(p.first.empty()) << path;
    }
}

}  // namespace
}  // namespace zw::db::test
