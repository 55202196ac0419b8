// The program's side of the book manager on books built by transfol: the moves
// of a position, edits that survive a reopen, hostile texts, settings, and
// books that cannot be opened or written.
#include <sys/stat.h>

#include "books_fixture.h"
#include "zw/books/book_import.h"
#include "zw/books/book_update.h"
#include "zw/books/book_variation.h"
#include "zw/controller/game_record_io.h"
#include "zw/settings/settings_root.h"

namespace zw::books::test {
namespace {

const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

std::vector<std::string> movesOf(BookSession& s, const std::string& fen) {
    std::vector<std::string> out;
    for (const auto& r : parseBookText(s.windowText(fen + "\n", {})))
        if (!r.separator) out.push_back(r.move);
    std::sort(out.begin(), out.end());
    return out;
}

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
    const auto both = parseBookText(s->windowText(start, "Nf3 priority=3 score=0\n"));
    ASSERT_EQ(both.size(), 4u);
    EXPECT_TRUE(both[2].separator);
    EXPECT_EQ(both[3].move, "Nf3");
    s->setUseFlags(kUseEngineBooks);
    const auto engine = parseBookText(s->windowText(start, "Nf3 priority=3 score=0\n"));
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(engine[0].move, "Nf3");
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
        ASSERT_EQ(s->saveSettings(root, section), S_OK);
    }
    std::string v;
    ASSERT_EQ(root.readString(section, "UserBook1", v), S_OK);
    EXPECT_EQ(v, a.string());
    ASSERT_EQ(root.readString(section, "UserBook2", v), S_OK);
    EXPECT_EQ(v, b.string());
    ASSERT_EQ(root.readString(section, "UserBook3", v), S_OK);
    EXPECT_EQ(v, "");
    // A third book that is gone: reported, the two others still open in order.
    ASSERT_EQ(root.writeString(section, "UserBook3", (dir_ / "gone.bk").string()), S_OK);
    auto s = session();
    ASSERT_NE(s, nullptr);
    const auto failures = s->loadSettings(root, section);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, (dir_ / "gone.bk").string());
    EXPECT_TRUE(failed(failures[0].status));
    const auto open = s->books();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].file, a.string());
    EXPECT_EQ(open[1].file, b.string());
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
    const GameLine line = currentLine(game.get());
    EXPECT_EQ(line.moves, (std::vector<std::string>{"e4", "c5", "Nf3"}));
    EXPECT_TRUE(line.startFen.empty());
    const VariationText t = variationText(line, 0, 0, false);
    ASSERT_EQ(s->addVariation(h, t.text, t.plies), S_OK);
    EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"e4"}));
    EXPECT_EQ(movesOf(*s, kAfterE4), (std::vector<std::string>{"c5"}));
    const std::string afterC5 = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2";
    EXPECT_EQ(movesOf(*s, afterC5), (std::vector<std::string>{"Nf3"}));
    EXPECT_EQ(movesText(line).text, "1. e4, c5 2. Nf3");
    ASSERT_EQ(s->deleteVariation(h, movesText(line).text), S_OK);
    EXPECT_EQ(movesOf(*s, afterC5), (std::vector<std::string>{}));
}

TEST_F(BooksTest, UpdatedMovesReachTheChosenBookAndBadLinesNothing) {
    const fs::path book = buildBook("update");
    {
        auto s = session();
        ASSERT_NE(s, nullptr);
        int h = -1;
        ASSERT_EQ(s->openBook(book, &h), S_OK);
        const auto before = s->guiMovesText(std::string(kStartFen) + "\n");
        std::string error;
        EXPECT_EQ(s->updateMoves(h, kStartFen, "e4 priority=5 score=40\nc4 priority=9\n", &error),
                  E_INVALIDARG);
        EXPECT_TRUE(error.starts_with("Line 2:")) << error;
        EXPECT_EQ(s->guiMovesText(std::string(kStartFen) + "\n"), before);
        ASSERT_EQ(s->updateMoves(h, kStartFen, "e4 priority=5 score=40\nc4 priority=4 score=7\n"),
                  S_OK);
    }
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->openBook(book), S_OK);
    EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"c4", "d4", "e4"}));
    EXPECT_EQ(rowOf(*s, kStartFen, "e4").number("priority"), 5);
    EXPECT_EQ(rowOf(*s, kStartFen, "e4").number("score"), 40);
    EXPECT_EQ(rowOf(*s, kStartFen, "c4").number("score"), 7);
    EXPECT_EQ(rowOf(*s, kStartFen, "d4").number("TimesPlayed"), 1);
}

TEST_F(BooksTest, TheControllerHearsTheMatchQuestionsOfTheSettingsInUse) {
    auto s = session();
    ASSERT_NE(s, nullptr);
    const BookMoves& link = *s;  // what the controller holds
    SelectionSettings sel;
    sel.variation = 15;
    sel.learningStrength = 100;
    sel.distribution = 1;
    ASSERT_EQ(s->setSelection(sel), S_OK);
    EXPECT_TRUE(link.matchStartQuestions().empty());
    sel.variation = 40;
    ASSERT_EQ(s->setSelection(sel), S_OK);
    EXPECT_EQ(link.matchStartQuestions().size(), 1u);
    s->setUseFlags(0);
    ASSERT_EQ(link.matchStartQuestions().size(), 1u);
    EXPECT_TRUE(link.matchStartQuestions()[0].starts_with("No books are selected"));
}

TEST_F(BooksTest, ABookReopenedAtItsPlaceKeepsTheOrder) {
    const fs::path a = buildBook("a"), b = buildBook("b"), c = buildBook("c");
    auto s = session();
    ASSERT_NE(s, nullptr);
    for (const fs::path& f : {c, b, a}) ASSERT_EQ(s->openBook(f), S_OK);
    auto files = [&] {
        std::vector<std::string> out;
        for (const OpenBook& o : s->books()) out.push_back(o.file);
        return out;
    };
    const std::vector<std::string> order{a.string(), b.string(), c.string()};
    ASSERT_EQ(files(), order);
    for (int place = 0; place < 3; ++place) {
        ASSERT_EQ(s->closeBook(s->books()[static_cast<std::size_t>(place)].handle), S_OK);
        ASSERT_EQ(s->openBookAt(order[static_cast<std::size_t>(place)], place), S_OK);
        EXPECT_EQ(files(), order) << "place " << place;
    }
}

TEST_F(BooksTest, ThePreviewReadsABookWithoutChangingIt) {
    const fs::path book = buildBook("preview");
    const auto size = fs::file_size(book);
    const auto time = fs::last_write_time(book);
    auto scratch = session();
    ASSERT_NE(scratch, nullptr);
    const BookPreview p = previewBook(scratch->manager(), book.string());
    EXPECT_TRUE(p.recognised);
    EXPECT_FALSE(p.summary.empty());
    auto first = p.firstMoves;
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"d4", "e4"}));
    EXPECT_NE(p.text().find("First moves:"), std::string::npos) << p.text();
    EXPECT_TRUE(scratch->books().empty());
    EXPECT_EQ(fs::file_size(book), size);
    EXPECT_EQ(fs::last_write_time(book), time);
    // Text is no book.
    const BookPreview text = previewBook(scratch->manager(), (dir_ / "preview.pgn").string());
    EXPECT_FALSE(text.recognised);
    EXPECT_EQ(text.text(), "Not a recognised book format !");
}

BookImportJob::Result runImport(const fs::path& book, const fs::path& pgn, int maxMoves,
                                bool cancelFirst = false) {
    BookImportJob job(book.string(), pgn.string(), maxMoves);
    BookImportJob::Result result;
    job.onFinished = [&](const BookImportJob::Result& r) { result = r; };
    if (cancelFirst) job.cancel();
    job.start();
    job.wait();
    return result;
}

TEST_F(BooksTest, AnImportOnItsOwnThreadAddsTheGamesUpToTheMoveLimit) {
    const fs::path book = buildBook("import");
    const fs::path pgn = dir_ / "more.pgn";
    std::ofstream(pgn) << "[Result \"1-0\"]\n\n1. c4 e5 2. Nc3 Nf6 1-0\n\n"
                          "[Result \"0-1\"]\n\n1. Nf3 d5 2. g3 c5 0-1\n";
    // Cancelled before it started: the book stays as it was.
    const auto size = fs::file_size(book);
    const auto stopped = runImport(book, pgn, 1, true);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.totals.games, 0u);
    EXPECT_EQ(fs::file_size(book), size);
    {
        auto s = session();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->openBook(book), S_OK);
        EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"d4", "e4"}));
    }

    const auto r = runImport(book, pgn, 1);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.totals.games, 2u);
    auto s = session();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->openBook(book), S_OK);
    EXPECT_EQ(movesOf(*s, kStartFen), (std::vector<std::string>{"Nf3", "c4", "d4", "e4"}));
    const std::string afterC4 = "rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq c3 0 1";
    EXPECT_EQ(movesOf(*s, afterC4), (std::vector<std::string>{"e5"}));
    const std::string afterC4E5 = "rnbqkbnr/pppp1ppp/8/4p3/2P5/8/PP1PPPPP/RNBQKBNR w KQkq e6 0 2";
    EXPECT_TRUE(movesOf(*s, afterC4E5).empty());  // one full move per game

    // A source that cannot be read is a failure with its reason, not a success.
    const auto bad = runImport(book, dir_ / "missing.pgn", 10);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.message.empty());
}

}  // namespace
}  // namespace zw::books::test
