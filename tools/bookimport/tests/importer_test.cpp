// The import run: ply limits, line options, failures and stopping.
#include <gtest/gtest.h>

#include <set>

#include "import_test_support.h"
#include "zw/tavxbase/tavxbase.h"
#include "zw/transfol/messages.h"
#include "zw/transfol/readers.h"

namespace zw::transfol {
namespace {

using namespace testing;

// A game of `plies` SAN moves whose positions never repeat, chosen by a fixed
// pseudo-random walk so the test needs no data file.
std::string walkGame(int plies, std::uint32_t seed) {
    // At each ply the walk lists the legal moves, advances a linear congruential seed and tries
    // moves cyclically from index (seed >> 8) % count. A move is passed over if playMove refuses
    // it, if its position was seen before by key32, or if it leaves the side to move without legal
    // moves, so the walk can always continue. When no move is left, the result is empty.
    chess::ChessPosition board;
    board.reset();
    std::set<std::uint32_t> seen{board.key32()};
    std::string out;
    for (int ply = 0; ply < plies; ++ply) {
        std::vector<EVAR> moves;
        for (const chess::MoveNode* n = board.legalMoves().first; n; n = n->next)
            moves.push_back(n->move);
        if (moves.empty()) return {};
        seed = seed * 1103515245u + 12345u;
        bool played = false;
        for (std::size_t k = 0; k < moves.size() && !played; ++k) {
            EVAR m = moves[((seed >> 8) % moves.size() + k) % moves.size()];
            EVAR shown = m;
            // SAN is formed on a copy before the move is played, since disambiguation needs the
            // legal moves of the position before it.
            chess::markDisambiguation(board.legalMoves(), shown);
            const std::string san = chess::moveToSan(shown);
            if (!folianto::playMove(board, m)) continue;
            if (!seen.insert(board.key32()).second || board.legalMoves().count == 0) {
                board.undoMove();
                continue;
            }
            out += san + ' ';
            played = true;
        }
        if (!played) return {};
    }
    return out;
}

using Fixture = ImportFixture;

TEST(ImporterTest, LineCommentCarriesPlayPriorityAndOverwrite) {
    struct Case {
        ImportOptions o;
        const char* text;
    } cases[] = {
        {{20, 3, 0, false}, "Play=3 priority=3 overwrite=0"},
        {{20, 1, 2, true}, "Play=1 priority=5 overwrite=1"},
        {{20, 2, 1, false}, "Play=2 priority=4 overwrite=0"},
    };
    // In these cases the second option value is written as Play, third values 0, 1 and 2 come out
    // as priority 3, 4 and 5, and the flag is written as overwrite 0 or 1.
    for (const auto& c : cases) EXPECT_EQ(lineComment(c.o), c.text);
}

TEST(ImporterTest, AddFailuresHaveTheirTexts) {
    struct Case {
        std::uint32_t status;
        const char* text;
    } cases[] = {
        {0x8004000F, text::kInvalidParameter},
        {0x80040010, text::kNoUserBook},
        {0x80040063, text::kBookFull},
        {0x80040064, text::kTooManyBooks},
        {0x80070005, "Error!  Unknown [80070005]"},
    };
    // A status without its own text is shown as eight uppercase hex digits in brackets after the
    // "Unknown" text.
    for (const auto& c : cases) EXPECT_EQ(addFailureText(static_cast<Status>(c.status)), c.text);
}

TEST(ImporterTest, SourceKindFollowsTheLastExtension) {
    struct Case {
        const char* path;
        SourceKind kind;
    } cases[] = {
        {"a/b.PGN", SourceKind::Pgn},
        {"x.tar.epd", SourceKind::Epd},
        {"book.mvs", SourceKind::MoveTree},
        {"lines.rbm", SourceKind::MoveList},
        {"poly.bin", SourceKind::Polyglot},
        {"games.tdb", SourceKind::Database},
        {"dir.pgn/games", SourceKind::Database},
    };
    // The extension is matched without regard to case, and only the last one counts. A path with
    // no known extension, or with one only on a directory name, is read as a database.
    for (const auto& c : cases) EXPECT_EQ(sourceKindOf(c.path), c.kind) << c.path;
}

// "Nbr of moves" N takes at most 2 N plies of each game.
TEST(ImporterTest, GamesAreCutToTwiceTheMoveCount) {
    struct Case {
        int moves, plies, stored;
    } cases[] = {{10, 60, 20}, {10, 7, 7}, {3, 7, 6}, {1, 1, 1}};
    for (const auto& c : cases) {
        Fixture f("cut" + std::to_string(c.plies) + "-" + std::to_string(c.moves));
        const std::string game = walkGame(c.plies, 7);
        ASSERT_FALSE(game.empty());
        writeFile(f.dir / "g.pgn", "[Event \"t\"]\n\n" + game + "*\n");
        ImportOptions o;
        o.moves = c.moves;
        ASSERT_TRUE(f.run({f.dir / "g.pgn"}, o)) << f.im.message();
        EXPECT_EQ(f.im.gamesRead(), 1u);
        EXPECT_EQ(bookInfo(f.book, "NumberOfMoves"), std::to_string(c.stored))
            << c.moves << " moves of a " << c.plies << "-ply game";
        // The last ply stored is the stored-th: its position has a move, the next none.
        std::istringstream words(game);
        std::string w, before;
        // The variable before takes the first stored-1 plies and w takes the stored-th; with 3
        // moves, that is five plies and then the sixth.
        for (int i = 0; i + 1 < c.stored && words >> w; ++i) before += w + ' ';
        words >> w;
        EXPECT_EQ(sanOf(bookMovesAfter(f.book, before)), std::vector<std::string>{w});
        EXPECT_EQ(bookMovesAfter(f.book, before + w), "");
    }
}

// A Chess960 game would enter its moves as if from the normal start (its
// castling not even readable there): it is passed over, whatever its start.
TEST(ImporterTest, Chess960GamesStayOutOfTheBook) {
    Fixture f("chess960");
    // Both Chess960 games are dropped, the first by its Variant tag alone and the second even with
    // its own FEN. Only the standard game's two plies reach the book.
    writeFile(f.dir / "g.pgn",
              "[Event \"frc\"]\n[Variant \"Chess960\"]\n\n1. d4 d5 2. Nf3 *\n\n"
              "[Event \"frc\"]\n[Variant \"fischerandom\"]\n[SetUp \"1\"]\n"
              "[FEN \"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1\"]\n\n1. O-O-O *\n\n"
              "[Event \"std\"]\n\n1. e4 e5 *\n");
    ImportOptions o;
    o.moves = 10;
    ASSERT_TRUE(f.run({f.dir / "g.pgn"}, o)) << f.im.message();
    EXPECT_EQ(sanOf(bookMovesAfter(f.book, "")), std::vector<std::string>{"e4"});
    EXPECT_EQ(bookInfo(f.book, "NumberOfMoves"), "2");
}

// "Both" keeps every move playable; "White" stores Black's moves gray, "Black" White's.
TEST(ImporterTest, PlaySideMakesTheOtherSidesMovesGray) {
    struct Case {
        int play;
        bool whiteGray, blackGray;
    } cases[] = {{3, false, false}, {1, false, true}, {2, true, false}};
    // Play 3 stands for both sides, 1 for White only and 2 for Black only. After e4 e5 White is to
    // move (Nf3), and after Nf3 Black is to move (Nc6).
    for (const auto& c : cases) {
        Fixture f("play" + std::to_string(c.play));
        writeFile(f.dir / "g.pgn", "1. e4 e5 2. Nf3 Nc6 1-0\n");
        ImportOptions o;
        o.play = c.play;
        ASSERT_TRUE(f.run({f.dir / "g.pgn"}, o)) << f.im.message();
        const auto white = bookMovesAfter(f.book, "e4 e5");
        const auto black = bookMovesAfter(f.book, "e4 e5 Nf3");
        ASSERT_EQ(sanOf(white), std::vector<std::string>{"Nf3"}) << white;
        ASSERT_EQ(sanOf(black), std::vector<std::string>{"Nc6"}) << black;
        EXPECT_EQ(white.find("gray=1") != std::string::npos, c.whiteGray) << white;
        EXPECT_EQ(black.find("gray=1") != std::string::npos, c.blackGray) << black;
    }
}

TEST(ImporterTest, FailuresEndTheRunWithTheirTexts) {
    // The database library is initialised for the .tdb case and shut down before the open books
    // are counted.
    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    Fixture f("fail");
    writeFile(f.dir / "g.pgn", "1. e4 e5 *\n");
    writeFile(f.dir / "notabook.bk", "this is no book at all, just some text to fill it up");
    struct Case {
        fs::path book;
        std::vector<fs::path> sources;
        const char* text;
    } cases[] = {
        {f.book, {}, text::kNoSources},
        {f.dir / "missing.bk", {f.dir / "g.pgn"}, text::kBookOpenFailed},
        {f.dir / "notabook.bk", {f.dir / "g.pgn"}, text::kUnknownFormat},
        {f.book, {f.dir / "missing.pgn"}, text::kSourceFailed},
        {f.book, {f.dir / "missing.tdb"}, text::kSourceFailed},
    };
    // One importer runs every case in turn. Each run must fail with its own text and leave the
    // importer not running, so a failed run can be followed by another.
    for (const auto& c : cases) {
        std::vector<std::string> files;
        for (const auto& s : c.sources) files.push_back(s.string());
        EXPECT_FALSE(f.im.run(c.book.string(), files));
        EXPECT_EQ(f.im.message(), c.text) << c.book;
        EXPECT_FALSE(f.im.running());
    }
    ExitDataBase();
    // No handle was left open.
    int open = -1;
    // After all the failing runs, including those that opened the book, the book manager must hold
    // no open book.
    ASSERT_EQ(f.books->GetBookCount(&open), S_OK);
    EXPECT_EQ(open, 0);
}

// A move-tree file without its header is refused and ends the import there.
TEST(ImporterTest, MoveTreeWithoutHeaderIsRejected) {
    Fixture f("mvs");
    // Only eight header characters are written, so the first nine bytes can't spell the header.
    // The PGN listed after this file is never read.
    writeFile(f.dir / "bad.mvs", std::string("Notmoves") + std::string(160, '\0'));
    writeFile(f.dir / "g.pgn", "1. e4 e5 *\n");
    EXPECT_FALSE(f.run({f.dir / "bad.mvs", f.dir / "g.pgn"}));
    EXPECT_EQ(f.im.message(), text::kSourceFailed);
    EXPECT_EQ(f.im.gamesRead(), 0u);
    EXPECT_EQ(bookInfo(f.book, "NumberOfMoves"), "0");
}

TEST(ImporterTest, RefusedAddEndsTheImportAndClosesTheBook) {
    Fixture f("readonly");
    int h = -1;
    ASSERT_TRUE(succeeded(f.books->OpenBook(f.book.string(), 0, &h)));
    // The book is marked read-only through its info, so the first add is refused with access
    // denied. No game counts as read, and the flag survives the import's closing of the book.
    ASSERT_TRUE(succeeded(f.books->PutBookInfo(h, "ReadOnly", "1")));
    ASSERT_TRUE(succeeded(f.books->CloseBook(h)));
    writeFile(f.dir / "g.pgn", "1. e4 e5 *\n\n1. d4 d5 *\n");
    EXPECT_FALSE(f.run({f.dir / "g.pgn"}));
    EXPECT_EQ(f.im.message(), addFailureText(E_ACCESSDENIED));
    EXPECT_EQ(f.im.gamesRead(), 0u);
    EXPECT_EQ(bookInfo(f.book, "ReadOnly"), "1");
}

// Stopping between games closes the book normally: it holds exactly the games read.
TEST(ImporterTest, StoppingMidImportClosesTheBook) {
    Fixture f("stop");
    std::string pgn, first;
    // Forty 16-ply games come from different seeds; the first ten also go into a file of their own
    // for the reference book.
    for (int i = 0; i < 40; ++i) {
        const std::string g = "[Event \"" + std::to_string(i) + "\"]\n\n" +
                              walkGame(16, 100 + static_cast<std::uint32_t>(i)) + "*\n\n";
        pgn += g;
        if (i < 10) first += g;
    }
    writeFile(f.dir / "all.pgn", pgn);
    writeFile(f.dir / "first.pgn", first);
    // The pump is called during the run; once ten games are read it asks for a stop. The run still
    // returns true, and the second source is left unread.
    f.im.pump = [&] {
        if (f.im.gamesRead() == 10) f.im.requestStop();
    };
    EXPECT_TRUE(f.run({f.dir / "all.pgn", f.dir / "first.pgn"}));
    EXPECT_TRUE(f.im.stopped());
    EXPECT_EQ(f.im.gamesRead(), 10u);
    const std::string moves = bookInfo(f.book, "NumberOfMoves");

    // A book built from the first ten games alone must hold the same number of moves, and that
    // number must not be zero.
    Fixture ref("stop-ref");
    ASSERT_TRUE(ref.run({f.dir / "first.pgn"}));
    EXPECT_EQ(moves, bookInfo(ref.book, "NumberOfMoves"));
    EXPECT_NE(moves, "0");
}

}  // namespace
}  // namespace zw::transfol
