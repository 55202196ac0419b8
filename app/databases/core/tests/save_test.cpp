/*
 * Checks how edits in a PGN or EPD document reach the disk. Replacements, deletions and appends
 * are held in the document until `save` rewrites the file. The rewritten bytes must equal a splice
 * done by hand from the reader's split, and untouched games must be copied unchanged. Stopped and
 * killed saves must leave the old file complete, and pointers must be translated through
 * `pointerAfterSave` after a rewrite. The EPD document accepts only new positions.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "db_fixture.h"
#include "zw/pgn/pgn_split.h"

namespace zw::db::test {
namespace {

using SaveTest = DbTest;

// Turns a PGN text into the CR LF form that saved games are expected to have: trailing line ends
// are dropped, each LF gets a CR before it, and one blank line is appended; "a\nb\n\n" becomes
// "a\r\nb\r\n\r\n".
std::string crlf(const std::string& pgn) {
    std::string out;
    std::string_view v(pgn);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.remove_suffix(1);
    for (char c : v) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out + "\r\n\r\n";
}

std::string pgnOf(CPartitur& g) {
    std::string s;
    g.get_PGN(&s);
    return s;
}

TEST_F(SaveTest, EditsThenSaveGiveTheBytesOfAnIndependentSplice) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += pgnGame("P" + std::to_string(i), "Q");
    // The last game has no final line end, which is why the expected text below adds "\r\n\r\n"
    // before the appended games.
    text += "[Event \"no end\"]\n[White \"Last\"]\n\n1. d4 *";  // no final line end
    const auto path = write("edit.pgn", text);
    auto doc = open(path);
    ASSERT_TRUE(doc);
    const auto p = all(*doc, false);
    ASSERT_EQ(p.size(), 7u);

    CPartitur replaced, added1, added2;
    replaced.put_PGN(pgnGame("Replaced", "R", "1999.09.09", "1. c4 c5 *"));
    added1.put_PGN(pgnGame("Added1", "A"));
    added2.put_PGN(pgnGame("Added2", "A"));
    // Pointer 0 in `saveGame` adds a new game; an existing game's start pointer replaces that
    // game.
    ASSERT_TRUE(doc->saveGame(p[3], replaced));
    EXPECT_EQ(doc->lastSavedPointer(), p[3]);
    ASSERT_EQ(doc->deleteGame(p[1]), TAVX_OK);
    ASSERT_TRUE(doc->saveGame(0, added1));
    const TAVXDBPTR firstAdded = doc->lastSavedPointer();
    ASSERT_TRUE(doc->saveGame(0, added2));
    // Saving by the same pointer again replaces the pending replacement and does not add a second
    // copy.
    ASSERT_TRUE(doc->saveGame(p[3], replaced));  // twice: still one replacement
    EXPECT_TRUE(doc->modified());

    // Before the save the document already lists the new state.
    std::vector<std::string> whites;
    for (TAVXDBPTR q : all(*doc, false)) whites.push_back(white(*doc, q));
    // Replaced games keep their place, the deleted one is gone, and appended games come last in
    // the order they were saved.
    const std::vector<std::string> expectedWhites = {"P0", "P2",   "Replaced", "P4",
                                                     "P5", "Last", "Added1",   "Added2"};
    EXPECT_EQ(whites, expectedWhites);

    // The same edits made on the text by hand, from the reader's own split.
    std::vector<std::string_view> games;
    pgn::PgnSplitter s(text);
    for (std::string_view g; s.next(g);) games.push_back(g);
    std::string expected;
    // Index 1 is the deleted game and index 3 the replaced one; every other game is copied byte
    // for byte from the original text, so the save must not reformat untouched games.
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (i == 1) continue;
        expected += i == 3 ? crlf(pgnOf(replaced)) : std::string(games[i]);
    }
    expected += "\r\n\r\n" + crlf(pgnOf(added1)) + crlf(pgnOf(added2));

    ASSERT_TRUE(doc->save({})) << doc->lastError().message();
    EXPECT_EQ(read(path), expected);
    EXPECT_FALSE(doc->modified());
    // The saved games keep their identity across the rewrite.
    EXPECT_EQ(white(*doc, doc->pointerAfterSave(firstAdded)), "Added1");
    EXPECT_EQ(white(*doc, doc->pointerAfterSave(p[4])), "P4");
    EXPECT_EQ(white(*doc, doc->lastSavedPointer()), "Replaced");
    EXPECT_EQ(all(*doc, false).size(), 8u);
}

TEST_F(SaveTest, SavingTheSameGameAgainReplacesIt) {
    const auto path = write("one.pgn", pgnGame("A", "B"));
    auto doc = open(path);
    ASSERT_TRUE(doc);
    CPartitur g;
    g.put_PGN(pgnGame("New", "Game"));
    ASSERT_TRUE(doc->saveGame(0, g));
    const TAVXDBPTR link = doc->lastSavedPointer();
    g.put_White("Renamed");
    // The pointer from `lastSavedPointer` names the appended game, so saving with it edits that
    // game; after `save`, the link must be translated before it can be used again.
    ASSERT_TRUE(doc->saveGame(link, g));  // "Save Game" with the link: no second copy
    ASSERT_TRUE(doc->save({}));
    ASSERT_TRUE(doc->saveGame(doc->pointerAfterSave(link), g));
    ASSERT_TRUE(doc->save({}));
    std::vector<std::string> whites;
    for (TAVXDBPTR q : all(*doc, false)) whites.push_back(white(*doc, q));
    EXPECT_EQ(whites, (std::vector<std::string>{"A", "Renamed"}));
}

TEST_F(SaveTest, AStoppedOrFailedSaveLeavesFileAndEditsAsTheyWere) {
    const std::string text = pgnGame("A", "B") + pgnGame("C", "D");
    const auto path = write("keep.pgn", text);
    auto doc = open(path);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->deleteGame(all(*doc, false)[0]), TAVX_OK);
    // The progress callback returning false stops the save; the file keeps its bytes and the
    // deletion stays pending.
    EXPECT_FALSE(doc->save([](int) { return false; }));
    EXPECT_EQ(read(path), text);
    EXPECT_TRUE(doc->modified());
    EXPECT_EQ(all(*doc, false).size(), 1u);
    // No stray temporary file stays beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator{}),
              7);  // the file and the six environment folders
    ASSERT_TRUE(doc->save({}));
    EXPECT_EQ(read(path), pgnGame("C", "D"));
}

// For each delay the original text is restored and a child process edits 30 games (every 100th of
// 3000) and saves slowly, and the parent kills it. Whenever the file differs from the original, it
// must equal the first changed text seen and contain the edit, so no partial file is ever
// observed.
TEST_F(SaveTest, ASaveKilledMidwayLeavesTheOldOrTheNewFile) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += pgnGame("Player" + std::to_string(i), "Other");
    const auto path = write("big.pgn", text);
    std::string after;
    for (int delayMs : {0, 2, 5, 10, 20, 40, 80}) {
        write("big.pgn", text);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto doc = openDatabase(path).doc;
            // `_exit` ends the child without returning into the test framework, so the child never
            // runs `TearDown` or reports results of its own.
            if (!doc) ::_exit(3);
            const auto p = all(*doc, false);
            CPartitur g;
            g.put_PGN(pgnGame("Changed", "X"));
            for (std::size_t i = 0; i < p.size(); i += 100) doc->saveGame(p[i], g);
            // Slow enough that the kill lands inside the copy.
            const bool ok = doc->save([](int) {
                // About 300 µs per callback makes the save last long enough for the kill delays to
                // fall inside it.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                return true;
            });
            ::_exit(ok ? 0 : 4);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = read(path);
        if (now != text) {
            if (after.empty()) after = now;
            EXPECT_EQ(now, after) << "killed after " << delayMs << " ms";
            EXPECT_NE(now.find("Changed"), std::string::npos);
        }
    }
}

TEST_F(SaveTest, EpdFilesTakeNewPositionsOnly) {
    const auto path = write("pos.epd", "; %DESC: x\r\n8/8/8/8/8/8/8/K6k w - - id \"a\";\r\n");
    auto doc = open(path);
    ASSERT_TRUE(doc);
    const auto p = all(*doc, false);
    ASSERT_EQ(p.size(), 1u);
    struct Cap {
        int cap, pgn, epd;
    };
    // Each entry lists a query code with the answer expected from the PGN document and from the
    // EPD document; the EPD answers are checked here and the PGN answers below.
    for (const Cap c : {Cap{1, 0, 0}, Cap{6, 0, 3}, Cap{27, 0, 3}, Cap{3, 3, 3}, Cap{22, 3, 3},
                        Cap{-5, 3, 0}, Cap{0, -1, 3}, Cap{40, -1, 3}}) {
        EXPECT_EQ(doc->queryCap(c.cap), c.epd) << c.cap;
    }
    auto pgnDoc = open(write("caps.pgn", ""));
    for (const Cap c : {Cap{1, 0, 0}, Cap{6, 0, 3}, Cap{27, 0, 3}, Cap{3, 3, 3}, Cap{22, 3, 3},
                        Cap{-5, 3, 0}, Cap{0, -1, 3}, Cap{40, -1, 3}}) {
        EXPECT_EQ(pgnDoc->queryCap(c.cap), c.pgn) << c.cap;
    }
    // In an EPD document, deleting or overwriting an existing position is refused, while saving
    // with pointer 0 appends a new line.
    EXPECT_EQ(doc->deleteGame(p[0]), TAVX_E_UNKNOWN);
    CPartitur g;
    ASSERT_TRUE(doc->loadGame(p[0], g));
    EXPECT_FALSE(doc->saveGame(p[0], g));
    g.put_Comment("bm Kb2;\nsecond line");
    ASSERT_TRUE(doc->saveGame(0, g));
    ASSERT_TRUE(doc->save({}));
    // The newline inside the comment becomes ';', so the new position stays on one CR LF line
    // after the existing one.
    EXPECT_EQ(read(path),
              "; %DESC: x\r\n8/8/8/8/8/8/8/K6k w - - id \"a\";\r\n"
              "8/8/8/8/8/8/8/K6k w - - bm Kb2;;second line\r\n");
}

}  // namespace
}  // namespace zw::db::test
