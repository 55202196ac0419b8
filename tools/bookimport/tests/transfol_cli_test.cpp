// The command-line mode of the staged program, its book read back with zwbook.
#include <gtest/gtest.h>

#include <set>

#include "tool_test_support.h"
#include "zw/partitur/partitur.h"
#include "zw/tavxbase/tavxbase.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {
namespace {

using namespace testing;

// Only the stdout part counts, and trailing newlines are skipped. For "a\nb\n\n", end is 2 and
// start is 1, so substr(2, 1) gives "b". When there is no earlier newline, start is npos and end -
// start wraps to end + 1, so the whole first line is taken.
std::string lastLineOf(const std::string& out) {
    const std::string stdoutPart = out.substr(0, out.find("--stderr--\n"));
    auto end = stdoutPart.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const auto start = stdoutPart.rfind('\n', end);
    return stdoutPart.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

TEST(TransfolCliTest, NewBookFromPgnReadsBackThroughZwbook) {
    const auto dir = scratchDir("cli");
    writeFile(dir / "a.pgn",
              "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
              "[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 0-1\n");
    const auto book = dir / "new.bk";
    const auto r = runStaged(dir, "transfol",
                             "--book " + quoted(book.string()) +
                                 " --new zwstd2,large --description 'Test book' --moves 2"
                                 " --play white " +
                                 quoted((dir / "a.pgn").string()));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(std::string(text::kDatabase) + " " + (dir / "a.pgn").string()),
              std::string::npos)
        << r.out;
    // With a limit of two moves, each game gives four plies, and 4 + 4 = 8 moves. The start
    // position is shared, so the positions are the start plus three after it in each line: 1 + 3 +
    // 3 = 7.
    EXPECT_EQ(lastLineOf(r.out), "games 2 positions 7 moves 8") << r.out;

    const auto start =
        runStaged(dir, "zwbook", "moves " + quoted(book.string()) + " -- " + quoted(fenAfter("")));
    ASSERT_EQ(start.status, 0) << start.out;
    const auto first = sanOf(start.out.substr(0, start.out.find("--stderr--")));
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()),
              (std::set<std::string>{"e4", "d4"}));
    const auto reply = runStaged(
        dir, "zwbook", "moves " + quoted(book.string()) + " -- " + quoted(fenAfter("e4 e5 Nf3")));
    EXPECT_EQ(reply.out.substr(0, 3), "Nc6") << reply.out;
    // Nc6 is Black's move, and with "--play white" it is expected gray.
    EXPECT_NE(reply.out.find("gray=1"), std::string::npos) << reply.out;
    // Two moves each: nothing after the fourth ply.
    const auto beyond =
        runStaged(dir, "zwbook",
                  "moves " + quoted(book.string()) + " -- " + quoted(fenAfter("e4 e5 Nf3 Nc6")));
    // Stdout must be empty, since the book holds nothing after four plies.
    EXPECT_EQ(beyond.out.substr(0, beyond.out.find("--stderr--")), "") << beyond.out;
    const auto info = runStaged(dir, "zwbook", "info " + quoted(book.string()));
    EXPECT_NE(info.out.find("Description=Test book"), std::string::npos) << info.out;
}

// The moves zwbook lists for the position after `moves`.
std::set<std::string> zwbookMoves(const fs::path& home, const fs::path& book,
                                  const std::string& moves) {
    // EXPECT rather than ASSERT, so a failed run still returns its set to the caller.
    const auto r = runStaged(home, "zwbook",
                             "moves " + quoted(book.string()) + " -- " + quoted(fenAfter(moves)));
    EXPECT_EQ(r.status, 0) << r.out;
    const auto san = sanOf(r.out.substr(0, r.out.find("--stderr--")));
    return {san.begin(), san.end()};
}

// Records made by the game object, as the database import stores them, come back
// through the game object: main lines only, cut to the move limit.
TEST(TransfolCliTest, DatabaseGamesReadBackThroughZwbook) {
    const auto dir = scratchDir("clidb");
    const auto tdb = dir / "games.tdb";
    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    const TAVXHANDLE db = CreateDataBase(tdb.string().c_str(), "test", 0);
    ASSERT_NE(db, 0);
    for (const char* pgn : {
             "[White \"Anna\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0",
             "[Result \"0-1\"]\n\n1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 0-1",
             "1. e4 c5 (1... e6 2. d4) 2. Nf3 {a comment} d6 3. d4 *",
         }) {
        // The records are made by the game library's own saveRecord, the same form the database
        // import reads.
        const auto game = CPartitur::create();
        ASSERT_EQ(game->put_PGN(pgn), S_OK);
        std::string record;
        ASSERT_EQ(game->saveRecord(&record), S_OK);
        ASSERT_EQ(AddGame(db, record.data(), static_cast<std::uint32_t>(record.size())), TAVX_OK);
    }
    CloseDataBase(db);
    // The base is closed and the library shut down before the staged program opens the file in its
    // own process.
    ExitDataBase();

    const auto book = dir / "db.bk";
    const auto r = runStaged(
        dir, "transfol",
        "--book " + quoted(book.string()) + " --new ZWSTD --moves 2 " + quoted(tdb.string()));
    ASSERT_EQ(r.status, 0) << r.out;
    // The lines are e4 e5 Nf3 Nc6, d4 Nf6 c4 e6 and e4 c5 Nf3 d6, with the variation and comment
    // dropped. The third line shares only e4, so moves are 4 + 4 + 3 = 11. Positions are the start
    // plus 3 + 3 + 2 = 9.
    EXPECT_EQ(lastLineOf(r.out), "games 3 positions 9 moves 11") << r.out;
    using Set = std::set<std::string>;
    EXPECT_EQ(zwbookMoves(dir, book, ""), (Set{"e4", "d4"}));
    // e6 appears only in the variation, so it must be missing.
    EXPECT_EQ(zwbookMoves(dir, book, "e4"), (Set{"e5", "c5"}));
    EXPECT_EQ(zwbookMoves(dir, book, "e4 e5 Nf3"), Set{"Nc6"});
    EXPECT_EQ(zwbookMoves(dir, book, "e4 c5 Nf3"), Set{"d6"});
    EXPECT_EQ(zwbookMoves(dir, book, "d4 Nf6 c4"), Set{"e6"});
    EXPECT_EQ(zwbookMoves(dir, book, "e4 e5 Nf3 Nc6"), Set{});
    EXPECT_EQ(zwbookMoves(dir, book, "d4 Nf6 c4 e6"), Set{});
}

TEST(TransfolCliTest, FailuresExitNonZeroWithTheirText) {
    const auto dir = scratchDir("clifail");
    writeFile(dir / "a.pgn", "1. e4 e5 *\n");
    // Exit status 1 is a failure while running, and 2 is a rejected command line. The text must
    // appear somewhere in stdout or stderr.
    struct Case {
        std::string args;
        int status;
        std::string text;
    } cases[] = {
        {"--book " + quoted((dir / "b.bk").string()) + " --new ZWSTD " +
             quoted((dir / "missing.pgn").string()),
         1, text::kSourceFailed},
        {"--book " + quoted((dir / "none.bk").string()) + " " + quoted((dir / "a.pgn").string()), 1,
         text::kBookOpenFailed},
        {"--book " + quoted((dir / "c.bk").string()) + " --new ZWSTD", 1, text::kNoSources},
        {"--book " + quoted((dir / "d.bk").string()) + " --new FOO a.pgn", 2,
         "unknown book format"},
        {"--moves 3 a.pgn", 2, "--book is required"},
        {"--book x.bk --priority 3 a.pgn", 2, "--priority takes 0, 1 or 2"},
    };
    for (const auto& c : cases) {
        const auto r = runStaged(dir, "transfol", c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << "\n" << r.out;
    }
}

}  // namespace
}  // namespace zw::transfol
