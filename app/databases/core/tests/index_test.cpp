/*
 * Checks how text collections are indexed and listed: the index built from piecewise reads must
 * match the reader's own split of the whole text. Game counts must match an external PGN tool.
 * Broken, oversized and endless files must produce messages, and a file cut short after opening
 * must be reported when read. EPD suites must list only well-formed positions. The helpers reduce
 * both splitters to (offset, length) pairs, so the lists can be compared directly.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "db_fixture.h"
#include "zw/databases/record_index.h"
#include "zw/pgn/pgn_split.h"
#include "zw/testdata/shared_data.h"

namespace zw::db::test {
namespace {

using IndexTest = DbTest;

// Offsets come from pointer differences, because each game view points into `text` itself.
std::vector<std::pair<std::size_t, std::size_t>> splitWhole(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    pgn::PgnSplitter s(text);
    std::string_view g;
    while (s.next(g)) out.emplace_back(g.data() - text.data(), g.size());
    return out;
}

// Collects entries until `entry` returns nothing, then requires an empty error, so an index that
// stopped early on an error fails the comparison.
std::vector<std::pair<std::size_t, std::size_t>> indexed(const TextFile& f, TextKind kind,
                                                         std::size_t readSize) {
    RecordIndex index(f, kind, readSize);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0;; ++i) {
        const auto e = index.entry(i);
        if (!e) break;
        out.emplace_back(e->offset, e->length);
    }
    EXPECT_EQ(index.error(), "");
    return out;
}

// Each entry covers a different layout (LF or CR LF line ends, long comments, many tiny games, a
// byte-order mark), because the piece boundaries fall differently in each.
const char* const kCollections[] = {
    "pgn/human/misc/pychess-world_matches.pgn",         // LF, long comments
    "pgn/human/misc/chesscom-cancer0707.pgn",           // clocks in comments
    "pgn/openings-bulk/stockfish-books/2moves_v2.pgn",  // CR LF, many tiny games
    "pgn/nasty/python-chess/utf8-bom.pgn",
};

TEST_F(IndexTest, ReadingInPiecesSplitsAsTheReaderDoesOnTheWholeFile) {
    for (const char* rel : kCollections) {
        const auto path = testdata::sharedData(rel);
        ZW_NEED_SHARED_DATA(path);
        const std::string text = read(path);
        TextFile f;
        std::string error;
        ASSERT_TRUE(f.open(path, error)) << error;
        const auto expected = splitWhole(text);
        ASSERT_FALSE(expected.empty()) << rel;
        // Pieces smaller than one game, odd sizes, and the program's own.
        for (std::size_t readSize : {std::size_t{300}, std::size_t{4093}, std::size_t{0}})
            EXPECT_EQ(indexed(f, TextKind::Pgn, readSize), expected) << rel << " " << readSize;
    }
}

// Compares both the full unfiltered walk and `countHint` with the count the tool prints after "out
// of".
TEST_F(IndexTest, GameCountsAgreeWithPgnExtract) {
    std::string tool;
    // The loop does not break, so when both paths are executable the last one is used.
    for (const char* t : {"/usr/games/pgn-extract", "/usr/bin/pgn-extract"})
        if (::access(t, X_OK) == 0) tool = t;
    if (tool.empty()) GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
    for (const char* rel :
         {"pgn/human/misc/pychess-world_matches.pgn", "pgn/human/misc/chesscom-cancer0707.pgn",
          "pgn/human/misc/pychess-dortmund.pgn", "pgn/human/prob-chess-tournaments/148872.pgn",
          "pgn/openings-bulk/stockfish-books/8moves_v3.pgn"}) {
        const auto path = testdata::sharedData(rel);
        ZW_NEED_SHARED_DATA(path);
        // The tool's game output is discarded and its stderr is merged into the pipe, because the
        // count is taken from its summary text.
        const std::string cmd = tool + " -o /dev/null '" + path.string() + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("out of ([0-9]+)"))) << out;
        auto doc = open(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(all(*doc, false).size(), std::stoul(m[1])) << rel;
        EXPECT_EQ(doc->countHint(), std::stol(m[1])) << rel;
    }
}

TEST_F(IndexTest, BrokenFilesGiveMessagesNotCrashes) {
    // Empty: no games.
    auto empty = open(write("empty.pgn", ""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->findFirst(false), TAVX_END_OF_INDEX);

    // Larger than pointers reach: refused when opened.
    const auto huge = file("huge.pgn");
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
        // Makes a sparse file of 5 << 30 = 5368709120 bytes without writing data, so the size
        // check in `TextFile::open` refuses it.
        ASSERT_EQ(::ftruncate(fd, off_t{5} << 30), 0);
        ::close(fd);
    }
    OpenResult r = openDatabase(huge);
    EXPECT_FALSE(r.doc);
    EXPECT_NE(r.error.message().find("larger than 4 GB"), std::string::npos) << r.error.message();

    // Zeros without a line end: the pass gives up after a bound, not after reading it all.
    const auto zeros = file("zeros.pgn");
    {
        const int fd = ::open(zeros.c_str(), O_CREAT | O_WRONLY, 0644);
        // 200 << 20 = 209715200 zero bytes with no line end; the first find must fail with
        // `TAVX_E_READ` and a "No game ends within" message, instead of reading the whole file.
        ASSERT_EQ(::ftruncate(fd, off_t{200} << 20), 0);
        ::close(fd);
    }
    auto z = open(zeros);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->findFirst(false), TAVX_E_READ);
    EXPECT_NE(z->lastError().message().find("No game ends within"), std::string::npos)
        << z->lastError().message();
}

TEST_F(IndexTest, AFileCutShortWhileOpenIsReportedOnRead) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += pgnGame("W" + std::to_string(i), "B");
    const auto path = write("cut.pgn", text);
    auto doc = open(path);
    ASSERT_TRUE(doc);
    const auto pointers = all(*doc, false);
    ASSERT_EQ(pointers.size(), 200u);
    // Cuts the file to half its length: the first game still lies inside the remaining bytes, but
    // the last one lies past the new end, so its `pread` gets 0 bytes.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(text.size() / 2)), 0);
    EXPECT_EQ(white(*doc, pointers.front()), "W0");
    const std::string late = white(*doc, pointers.back());
    EXPECT_NE(late.find("became shorter"), std::string::npos) << late;
    EXPECT_TRUE(doc->changedOnDisk());
    CPartitur g;
    ASSERT_TRUE(doc->loadGame(pointers.front(), g));
    // `saveGame` still succeeds because edits are kept in the document; only the `save` to disk is
    // refused while `changedOnDisk` holds.
    ASSERT_TRUE(doc->saveGame(pointers.front(), g));
    EXPECT_FALSE(doc->save({}));
    EXPECT_NE(doc->lastError().message().find("reload"), std::string::npos);
    EXPECT_EQ(read(path).size(), text.size() / 2);  // not written over
    ASSERT_TRUE(doc->reload());
    // `reload` indexes the shortened file again, so fewer than the 200 original games are listed.
    EXPECT_LT(all(*doc, false).size(), 200u);
}

// Of the eight lines, three are well-formed positions (the last one has no line end). The count of
// 2 skipped records fits the junk line and the seven-rank line, while the comment lines and the
// blank line are not counted.
TEST_F(IndexTest, EpdListsPositionsAndSkipsCommentsAndMalformedLines) {
    const std::string text =
        "; %DESC: suite\r\n"
        "; %DATE: 2026.01.01\r\n"
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm e5; id \"one\";\r\n"
        "not a position at all\r\n"
        "\r\n"
        "8/8/8/8/8/8/8 w - -\r\n"  // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\r\n"
        "8/8/8/8/8/8/8/K6k w - - id \"no line end\"";
    auto doc = open(write("suite.epd", text));
    ASSERT_TRUE(doc);
    const auto pointers = all(*doc, false);
    ASSERT_EQ(pointers.size(), 3u);
    CPartitur g;
    ASSERT_TRUE(doc->loadGame(pointers[0], g));
    std::string comment, fen;
    g.get_Comment(&comment);
    g.get_Position(&fen);
    // The comment keeps the operations after the position fields, without the line end.
    EXPECT_EQ(comment, "bm e5; id \"one\";");
    // `rfind` at position 0 is a prefix test, so any fields added after "e3" do not matter.
    EXPECT_EQ(fen.rfind("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 0), 0u) << fen;
    EXPECT_EQ(doc->skippedRecords(), 2u);
}

}  // namespace
}  // namespace zw::db::test
