// The program's side of the book manager on books built by transfol: the moves
// of a position, edits that survive a reopen, hostile texts, settings, and
// books that cannot be opened or written.
#include <sys/stat.h>

#include "books_fixture.h"
#include "zw/books/book_variation.h"
#include "zw/books/match_book_check.h"
#include "zw/controller/game_record_io.h"
#include "zw/settings/settings_root.h"

namespace zw::books::test {
namespace {

const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// Sorted, without game text or engine text, so only the book's own moves count and their order in
// the book does not matter.
std::vector<std::string> movesOf(BookSession& s, const std::string& fen) {
    std::vector<std::string> out;
    for (const auto& r : parseBookText(s.windowText(fen + "\n", {})))
        if (!r.separator) out.push_back(r.move);
    std::sort(out.begin(), out.end());
    return out;
}

// Records a test failure and returns an empty row when the move is missing, so the test goes on.
BookMoveRow rowOf(BookSession& s, const std::string& fen, const std::string& move) {
    for (auto& r : parseBookText(s.windowText(fen + "\n", {})))
        if (r.move == move) return r;
    ADD_FAILURE() << move << " is not in the book";
    return {};
}

TEST_F(BooksTest, ABookBuiltByTransfolShowsItsMoves) {
    const fs::path book = buildBook("three");
    auto s = session();
    ASSERT_NE(s, nullptr);
    // A book that opened under a session holds its moves for both the start position and the reply
    // position.
    ASSERT_EQ(s->openBook(book), S_OK);
    EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"d4", "e4"}));
    EXPECT_EQ(movesOf(*s, kAfterE4), (std::vector<std::string>{"c5", "e5"}));
    EXPECT_EQ(rowOf(*s, kStartFen, "e4").number("TimesPlayed"), 2);
    const auto open = s->books();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].file, book.string());
    EXPECT_FALSE(open[0].readOnly);
    EXPECT_FALSE(open[0].summary.empty());
    // Without GUI books the window shows none of them.
    // Both kinds: the engine's moves below the line; the engine's alone without GUI books.
    const std::string start = std::string(kStartFen) + "\n";
    s->setUseFlags(kUseGuiBooks | kUseEngineBooks);
    // Four rows: the two book moves, the separator, then the engine's move.
    const auto both = parseBookText(s->windowText(start, "Nf3 priority=3 score=0\n"));
    ASSERT_EQ(both.size(), 4u);
    EXPECT_TRUE(both[2].separator);
    EXPECT_EQ(both[3].move, "Nf3");
    s->setUseFlags(kUseEngineBooks);
    const auto engine = parseBookText(s->windowText(start, "Nf3 priority=3 score=0\n"));
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(engine[0].move, "Nf3");
    // With engine books only, the session picks no book move itself; with GUI books it does.
    EXPECT_TRUE(s->selectBookMove(start).empty());
    s->setUseFlags(kUseGuiBooks);
    EXPECT_FALSE(s->selectBookMove(start).empty());
}

TEST_F(BooksTest, EditsSurviveAReopenAndAHostileCommentChangesNothingElse) {
    const fs::path book = buildBook("edits");
    const fs::path comments = dir_ / "BookComments.bcx";
    {
        auto s = session();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->setCommentFile(comments), S_OK);
        int h = -1;
        ASSERT_EQ(s->openBook(book, &h), S_OK);
        const BookMoveRow e4 = rowOf(*s, kStartFen, "e4");
        // setPriority keeps e4's playable priority in the flag when it goes orange.
        const PriorityFlag orange = setPriority({e4.number("priority", 3), e4.number("flag")}, 1);
        ASSERT_EQ(s->updateMove(h, kStartFen, "e4", orange, std::nullopt), S_OK);
        ASSERT_EQ(s->setComment(kStartFen, "d4", "Queen's pawn"), S_OK);
        // A comment that tries to end its quote and its line, and to set d4's priority.
        ASSERT_EQ(s->setComment(kStartFen, "e4", "x\" priority=0\nd4 priority=0 Comment=\"y"),
                  S_OK);
        // A move that is not a move is refused before the book sees it.
        EXPECT_EQ(s->updateMove(h, kStartFen, "e4\nd4", {0, 0}, std::nullopt), E_INVALIDARG);
        EXPECT_EQ(s->deleteMove(h, kStartFen, "e4 d4"), E_INVALIDARG);
    }
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->setCommentFile(comments), S_OK);
    ASSERT_EQ(s->openBook(book), S_OK);
    const BookMoveRow e4 = rowOf(*s, kStartFen, "e4");
    const BookMoveRow d4 = rowOf(*s, kStartFen, "d4");
    EXPECT_EQ(e4.number("priority"), 1);
    EXPECT_EQ(e4.number("flag"), 1);  // transfol's priority 3, less 2
    ASSERT_NE(e4.find("Comment"), nullptr);
    // Quotes became apostrophes and the line break a space, so the text stays one attribute and d4
    // keeps its own priority.
    EXPECT_EQ(*e4.find("Comment"), "x' priority=0 d4 priority=0 Comment='y");
    EXPECT_EQ(d4.number("priority"), 3);
    ASSERT_NE(d4.find("Comment"), nullptr);
    EXPECT_EQ(*d4.find("Comment"), "Queen's pawn");
    EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"d4", "e4"}));
}

TEST_F(BooksTest, SettingsKeepTheOrderAndABadBookDoesNotStopTheOthers) {
    const fs::path a = buildBook("a"), b = buildBook("b");
    const SettingsRoot root(currentUser(), "Velmora", "BooksTest");
    const std::string section = "{BFC01AD1-3A62-4D31-9888-117614D509AE}\\sf";
    {
        auto s = session();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->openBook(b), S_OK);
        ASSERT_EQ(s->openBook(a), S_OK);  // a newly opened book comes first
        SelectionSettings sel;
        sel.variation = 15;
        sel.learningStrength = 100;
        sel.distribution = 1;
        ASSERT_EQ(s->setSelection(sel), S_OK);
        // saveSettings writes the books in the session's order, UserBook1 first.
        ASSERT_EQ(s->saveSettings(root, section), S_OK);
    }
    std::string v;
    ASSERT_EQ(root.readString(section, "UserBook1", v), S_OK);
    EXPECT_EQ(v, a.string());
    ASSERT_EQ(root.readString(section, "UserBook2", v), S_OK);
    EXPECT_EQ(v, b.string());
    ASSERT_EQ(root.readString(section, "UserBook3", v), S_OK);
    // An empty entry follows the last book.
    EXPECT_EQ(v, "");
    // A third book that is gone: reported, the two others still open in order.
    ASSERT_EQ(root.writeString(section, "UserBook3", (dir_ / "gone.bk").string()), S_OK);
    auto s = session();
    ASSERT_NE(s, nullptr);
    // One failure is returned per file that could not be opened; the rest of the list still loads.
    const auto failures = s->loadSettings(root, section);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, (dir_ / "gone.bk").string());
    EXPECT_TRUE(failed(failures[0].status));
    const auto open = s->books();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].file, a.string());
    EXPECT_EQ(open[1].file, b.string());
    // The selection values come back from the same section.
    EXPECT_EQ(s->selection().variation, 15);
    EXPECT_EQ(s->selection().distribution, 1);
    // A profile without books of its own reads "Settings".
    ASSERT_EQ(root.writeString(SETTINGS_SECTION, "UserBook1", a.string()), S_OK);
    EXPECT_TRUE(s->loadSettings(root, "{00000000-0000-0000-0000-000000000000}").empty());
    ASSERT_EQ(s->books().size(), 1u);
    EXPECT_EQ(s->books()[0].file, a.string());
}

TEST_F(BooksTest, ABookWithoutWritePermissionOpensReadOnly) {
    const fs::path book = buildBook("ro");
    // Permission bits count even for root, who could write the file anyway.
    fs::permissions(book, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // isReadOnlyFile follows the permission bits just set.
    EXPECT_TRUE(isReadOnlyFile(book));
    EXPECT_FALSE(isReadOnlyFile(dir_ / "ro.pgn"));
    const auto sizeBefore = fs::file_size(book);
    auto s = session();
    ASSERT_NE(s, nullptr);
    int h = -1;
    ASSERT_EQ(s->openBook(book, &h), S_OK);
    ASSERT_EQ(s->books().size(), 1u);
    EXPECT_TRUE(s->books()[0].readOnly);
    EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"d4", "e4"}));
    // The update is refused, and the size checked after the session closes shows the file was not
    // rewritten.
    EXPECT_TRUE(failed(s->updateMove(h, kStartFen, "e4", {0, 0}, std::nullopt)));
    s.reset();
    EXPECT_EQ(fs::file_size(book), sizeBefore);
}

TEST_F(BooksTest, TheGamesLineIsAddedAndDeletedAsAVariation) {
    auto s = session();
    ASSERT_NE(s, nullptr);
    int h = -1;
    ASSERT_EQ(s->createBook(dir_ / "mine.bk", true, false, "mine\nsecond line", &h), S_OK);
    // The current move inside a variation: the line runs through it, not the main line.
    auto game = createGame();
    ASSERT_EQ(game->put_PGN("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *"), S_OK);
    std::int32_t count = 0;
    ASSERT_EQ(game->Count(&count), S_OK);
    std::int32_t nf3InVariation = -1;
    // Looks for the first entry at ply 2 that passes the packed-move check; the assertions after
    // it confirm it can be made the current move.
    for (std::int32_t ix = 0; ix < count && nf3InVariation < 0; ++ix) {
        std::int32_t ply = 0, packed = 0;
        if (game->PlyNumber(ix, &ply) == S_OK && ply == 2 && game->Moves(ix, &packed) == S_OK &&
            (static_cast<std::uint32_t>(packed) & 0xFFFF) != 0xFFFF)
            nf3InVariation = ix;
    }
    ASSERT_GE(nf3InVariation, 0);
    game->put_CurrentMoveIndex(nf3InVariation);
    std::int32_t now = -1;
    ASSERT_EQ(game->get_CurrentMoveIndex(&now), S_OK);
    ASSERT_EQ(now, nf3InVariation);
    // The line follows the variation up to the current move. startFen is empty because the game
    // starts from the normal position.
    const GameLine line = currentLine(game.get());
    EXPECT_EQ(line.moves, (std::vector<std::string>{"e4", "c5", "Nf3"}));
    EXPECT_TRUE(line.startFen.empty());
    const VariationText t = variationText(line, 0, 0, false);
    ASSERT_EQ(s->addVariation(h, t.text, t.plies), S_OK);
    // Each position along the line now holds exactly the next move of that line.
    EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"e4"}));
    EXPECT_EQ(movesOf(*s, kAfterE4), (std::vector<std::string>{"c5"}));
    const std::string afterC5 = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2";
    EXPECT_EQ(movesOf(*s, afterC5), (std::vector<std::string>{"Nf3"}));
    // movesText numbers white's moves and separates the black reply with a comma.
    EXPECT_EQ(movesText(line).text, "1. e4, c5 2. Nf3");
    ASSERT_EQ(s->deleteVariation(h, movesText(line).text), S_OK);
    // After the variation is deleted, the position after c5 has no moves left.
    EXPECT_EQ(movesOf(*s, afterC5), (std::vector<std::string>{}));
}

// Before a match: no book at all is asked about, and so are GUI books that
// choose without learning; the stored settings of the engine's profile count.
TEST_F(BooksTest, AMatchStartAsksAboutMissingOrUnlearnedBooks) {
    // The rows test each limit from both sides: variation 24 against 25, learning 100 against 99,
    // and distribution 1 against 2.
    const struct {
        int flags, variation, learning, distribution;
        MatchBookCheck expected;
    } cases[] = {
        {0, 15, 100, 1, MatchBookCheck::NoBooks},
        {kUseEngineBooks, 50, 50, 0, MatchBookCheck::Fine},
        {kUseGuiBooks, 15, 100, 1, MatchBookCheck::Fine},
        {kUseGuiBooks | kUseEngineBooks, 24, 100, 1, MatchBookCheck::Fine},
        {kUseGuiBooks, 25, 100, 1, MatchBookCheck::WeakSelection},
        {kUseGuiBooks, 15, 99, 1, MatchBookCheck::WeakSelection},
        {kUseGuiBooks, 15, 100, 2, MatchBookCheck::WeakSelection},
    };
    for (const auto& c : cases) {
        SelectionSettings sel;
        sel.variation = c.variation;
        sel.learningStrength = c.learning;
        sel.distribution = c.distribution;
        EXPECT_EQ(checkBooksForMatch(c.flags, sel), c.expected)
            << c.flags << " " << c.variation << " " << c.learning << " " << c.distribution;
    }
    EXPECT_EQ(matchBookQuestion(MatchBookCheck::NoBooks),
              "No books are selected, are you sure you want to continue this match ?");
    EXPECT_EQ(matchBookQuestion(MatchBookCheck::Fine), "");

    const SettingsRoot root(currentUser(), "Velmora", "MatchBooks");
    const std::string section = "{BFC01AD1-3A62-4D31-9888-117614D509AE}\\sf";
    // Nothing stored: GUI books with the manager's defaults.
    EXPECT_EQ(checkBooksForMatch(root, section), MatchBookCheck::WeakSelection);
    const fs::path a = buildBook("a");
    {
        auto s = session();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->openBook(a), S_OK);
        SelectionSettings sel;
        sel.variation = 15;
        sel.learningStrength = 100;
        sel.distribution = 1;
        ASSERT_EQ(s->setSelection(sel), S_OK);
        ASSERT_EQ(s->saveSettings(root, section), S_OK);
        // The section now holds UserBook1, so it is read instead of the common one.
        EXPECT_EQ(checkBooksForMatch(root, section), MatchBookCheck::Fine);
        s->setUseFlags(0);
        ASSERT_EQ(s->saveSettings(root, section), S_OK);
    }
    // Saving with use flags 0 makes the stored profile report that no books are selected.
    EXPECT_EQ(checkBooksForMatch(root, section), MatchBookCheck::NoBooks);
    // Another profile without books of its own falls back to "Settings".
    EXPECT_EQ(checkBooksForMatch(root, "other"), MatchBookCheck::WeakSelection);
}

}  // namespace
}  // namespace zw::books::test
