/*
 * Exercises the book manager object directly: books opened and created through a fixed set of
 * handles, book info read and written, moves listed and selected across several books, move text
 * added, updated and deleted, learning from finished games, ECO names with comments, and the
 * dispatch ids of the members. The Service fixture gives each test an emptied directory named
 * after it, points XDG_DATA_HOME into it, makes a fresh object with a fixed random seed and clears
 * the ECO file name, so tests share no state. Its helpers create books by file name and read a
 * position's move list, and byMove keys that list by each line's first word.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "test_support.h"
#include "zw/book/book.h"
#include "zw/folianto/eco.h"
#include "zw/folianto/folianto.h"

namespace zw::folianto {
namespace {

using test::kStartFen;

// Positions after 1.e4 and after 1.e4 e5, used to read the replies stored for them.
constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr const char* kAfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";

// First word of each line -> the whole line.
std::map<std::string, std::string> byMove(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto lf = text.find('\n', pos);
        // When no newline is left, lf is npos and lf - pos wraps to a huge count, so substr takes
        // the rest of the text.
        const std::string line = text.substr(pos, lf - pos);
        // Key is the text before the first space, e.g. "e4 priority=3" gives "e4"; a line without
        // a space is keyed by the whole line, and a later line with the same key overwrites the
        // earlier one.
        out[line.substr(0, line.find(' '))] = line;
        // A text ending in a newline stops right after its last line, so no empty key is added; an
        // empty text gives an empty map.
        pos = lf == std::string::npos ? text.size() : lf + 1;
    }
    return out;
}

class Service : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory is named after the running test, so each test starts from an emptied
        // folder of its own.
        dir = test::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The data directory sits inside the scratch folder; the ECO compilation test later looks
        // for its compiled file beneath it.
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        f = makeObject<CZWFolianto>();
        // A fixed seed makes random move selection repeat between runs.
        f->seedRandom(77);
        // Handle -1 addresses object-wide settings; an empty ECO file name keeps ECO data off
        // until a test sets a file.
        ASSERT_EQ(f->PutBookInfo(-1, "ECOCodeFileName", ""), S_OK);
    }
    std::string path(const std::string& name) { return (dir / name).string(); }
    // Returns the new handle, or -1 if creation fails; the failure is a non-fatal expectation, so
    // the test goes on.
    int create(const std::string& name, const char* format = "ZWSTD2") {
        int h = -1;
        EXPECT_EQ(f->CreateBook(path(name), format, &h), S_OK) << name;
        return h;
    }
    std::string moves(const char* fen) {
        std::string t;
        // Accepts any success status, not only S_OK.
        EXPECT_TRUE(succeeded(f->GetBookMoves(fen, &t)));
        return t;
    }

    std::filesystem::path dir;
    ComPtr<CZWFolianto> f;
};

TEST_F(Service, HandlesTheNinthBookReuseAndPriority) {
    int handles[8];
    // Eight books fill handles 0 to 7 in creation order, as the next loop checks.
    for (int i = 0; i < 8; ++i) handles[i] = create("b" + std::to_string(i) + ".bk");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(handles[i], i);
    int h = -1;
    // With all eight handles taken, opening a ninth book fails with FOLIANTO_E_NOHANDLE and
    // creating one with E_FAIL.
    EXPECT_EQ(f->OpenBook(path("b0.bk"), 0, &h), FOLIANTO_E_NOHANDLE);
    EXPECT_EQ(f->CreateBook(path("b9.bk"), "ZWSTD", &h), E_FAIL);
    ASSERT_EQ(f->CloseBook(3), S_OK);
    // Handle 3 is free after the first close, so closing it again fails.
    EXPECT_EQ(f->CloseBook(3), E_FAIL);
    int count = 0;
    ASSERT_EQ(f->GetBookCount(&count), S_OK);
    EXPECT_EQ(count, 7);
    // The reopened book takes the freed handle 3 and goes first in the open-book list, as
    // GetBookHandles(0) shows.
    ASSERT_EQ(f->OpenBook(path("b3.bk"), 0, &h), S_OK);
    EXPECT_EQ(h, 3);
    int first = -1;
    ASSERT_EQ(f->GetBookHandles(0, &first), S_OK);
    EXPECT_EQ(first, 3);
    // Index 8 lies past the eight slots and fails; a null out-pointer gives E_POINTER.
    EXPECT_EQ(f->GetBookHandles(8, &first), E_FAIL);
    EXPECT_EQ(f->GetBookHandles(0, nullptr), E_POINTER);
}

TEST_F(Service, PriorityReordersTheOpenBookList) {
    const int a = create("a.bk");
    const int b = create("b.bk");
    int first = -1;
    ASSERT_EQ(f->GetBookHandles(0, &first), S_OK);
    // A newly created book goes to the front: b, made second, is listed first, and a then reports
    // priority 1.
    EXPECT_EQ(first, b);
    std::string v;
    ASSERT_EQ(f->GetBookInfo(a, "Priority", &v), S_OK);
    EXPECT_EQ(v, "1");
    // Setting a's priority to 0 moves it to the front and pushes b to priority 1.
    ASSERT_EQ(f->PutBookInfo(a, "Priority", "0"), S_OK);
    ASSERT_EQ(f->GetBookHandles(0, &first), S_OK);
    EXPECT_EQ(first, a);
    ASSERT_EQ(f->GetBookInfo(b, "Priority", &v), S_OK);
    EXPECT_EQ(v, "1");
    // Handle 5 holds no book here, so the lookup fails, as does an unknown key.
    EXPECT_EQ(f->GetBookInfo(5, "Priority", &v), E_FAIL);
    EXPECT_EQ(f->GetBookInfo(a, "NoSuchKey", &v), E_FAIL);
    ASSERT_EQ(f->GetBookInfo(a, "FileName", &v), S_OK);
    EXPECT_EQ(v, path("a.bk"));
    ASSERT_EQ(f->GetBookInfo(a, "Description", &v), S_OK);
    EXPECT_EQ(v, "No comment");
    ASSERT_EQ(f->PutBookInfo(a, "Description", "Openings"), S_OK);
    // The summary is read by file path; b is still empty and keeps the default description.
    ASSERT_EQ(f->GetBookInfoSummary(path("b.bk"), &v), S_OK);
    EXPECT_EQ(v, "Description=No comment\nNumberOfPositions=0\nNumberOfMoves=0");
    // Description belongs to a book, so the object-wide handle -1 rejects it.
    EXPECT_EQ(f->PutBookInfo(-1, "Description", "x"), E_FAIL);
    EXPECT_EQ(f->GetBookInfoSummary(path("missing.bk"), &v), E_FAIL);
}

TEST_F(Service, GrayMovesGiveWayToPlayableOnes) {
    const int second = create("second.bk");
    const int front = create("front.bk");
    // front is created last and so is listed first; Play=2 grays its White moves, here e4.
    ASSERT_EQ(f->AddBookMoves(front, "{Play=2} 1. e4 e5", -1), S_OK);  // White's moves gray
    ASSERT_EQ(f->AddBookMoves(second, "1. e4 c5", -1), S_OK);
    ASSERT_EQ(f->AddBookMoves(second, "1. d4", -1), S_OK);
    const auto m = byMove(moves(kStartFen));
    // Both books hold e4 and only second holds d4, so the start position lists two moves.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.at("e4").find("gray"), std::string::npos) << m.at("e4");
    // The merged e4 is not gray: second's playable e4 wins, and its list position gives
    // bookpriority 1.
    EXPECT_NE(m.at("e4").find("bookpriority=1 "), std::string::npos) << m.at("e4");

    // Front book only: the gray move is listed gray with priority 0.
    ASSERT_EQ(f->CloseBook(second), S_OK);
    // With second closed only the gray e4 of front is left, shown with priority 0 and gray=1.
    EXPECT_NE(moves(kStartFen).find("e4 bookpriority=0 priority=0 gray=1"), std::string::npos);
}

TEST_F(Service, EmptyListsAndMissingPointers) {
    std::string t = "old";
    // With no book open the list is emptied and the call still returns S_OK.
    EXPECT_EQ(f->GetBookMoves(kStartFen, &t), S_OK);
    EXPECT_EQ(t, "");
    create("e.bk");
    EXPECT_EQ(f->GetBookMoves(kStartFen, &t), S_OK);
    EXPECT_EQ(t, "");
    // An empty book yields nothing to select: S_FALSE with an empty text.
    EXPECT_EQ(f->SelectBookMove(kStartFen, &t), S_FALSE);
    EXPECT_EQ(t, "");
    EXPECT_EQ(f->GetBookMoves(kStartFen, nullptr), E_POINTER);
    EXPECT_EQ(f->SelectBookMove(kStartFen, nullptr), E_POINTER);
    // PutBookMoves returns E_NOTIMPL; moves are written through UpdateBookMoves instead.
    EXPECT_EQ(f->PutBookMoves(kStartFen, "e4"), E_NOTIMPL);
}

TEST_F(Service, DeletingATextEndingInAResultFailsAndKeepsTheBook) {
    const int h = create("d.bk");
    ASSERT_EQ(f->AddBookMoves(h, "1. e4 e5 2. Nf3", -1), S_OK);
    // The text with the result token is refused and the three moves stay in the book.
    EXPECT_EQ(f->DeleteBookMoves(h, "1. e4 e5 2. Nf3 1-0"), E_FAIL);
    std::string v;
    ASSERT_EQ(f->GetBookInfo(h, "NumberOfMoves", &v), S_OK);
    EXPECT_EQ(v, "3");
    // The same moves without a result delete all three, leaving zero.
    EXPECT_EQ(f->DeleteBookMoves(h, "1. e4 e5 2. Nf3"), S_OK);
    ASSERT_EQ(f->GetBookInfo(h, "NumberOfMoves", &v), S_OK);
    EXPECT_EQ(v, "0");
}

TEST_F(Service, LineOptionsScoreByNegamaxAndGrayBlacksMoves) {
    const int h = create("s.bk", "ZWSTD");
    // Score=30 counts for White, the side to move at the root; Play=1 grays Black's moves only.
    ASSERT_EQ(f->AddBookMoves(h, "{Score=30 Play=1} 1. e4 e5 2. Nf3", -1), S_OK);
    EXPECT_EQ(byMove(moves(kStartFen))["e4"], "e4 bookpriority=0 priority=3 score=30");
    // Negamax turns the score for Black's reply e5 to -30, and Play=1 grays it with priority 0,
    // while e4 and Nf3 keep priority 3 and score 30.
    EXPECT_EQ(byMove(moves(kAfterE4))["e5"], "e5 bookpriority=0 priority=0 gray=1 score=-30");
    EXPECT_EQ(byMove(moves(kAfterE4E5))["Nf3"], "Nf3 bookpriority=0 priority=3 score=30");
}

TEST_F(Service, AddBookMovesReadsTagsResultsAndMarks) {
    const int h = create("t.bk");
    struct Case {
        const char* text;
        Status status;
    };
    const Case cases[] = {
        {"[Event \"x\"]", FOLIANTO_E_TAGLINE},
        {"[FEN \"nonsense\"]\n1. e4", FOLIANTO_E_FENTAG},
        // Adding it would count a third d4 below.
        {"[Variant \"Chess960\"]\n\n1. d4 d5 1-0", FOLIANTO_E_VARIANT},
        {"[Result \"0-1\"]\n\n1. d4 d5 2. c4 {??} e6", S_OK},
        {"1. d4 Nf6 1-0", S_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(f->AddBookMoves(h, c.text, -1), c.status) << c.text;
    const auto m = byMove(moves(kStartFen));
    // The two d4 games, one with a 0-1 tag and one ending 1-0, give one win each and
    // TimesPlayed=2; the text from sscore on is not compared.
    EXPECT_EQ(m.at("d4").substr(0, m.at("d4").find(" sscore")),
              "d4 bookpriority=0 priority=3 flag=0 WhiteWins=1 BlackWins=1 TimesPlayed=2");
    const char* afterD4D5 = "rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq d6 0 2";
    EXPECT_NE(byMove(moves(afterD4D5))["c4"].find("gray=1"), std::string::npos);
    // Plies are limited.
    const int g = create("limited.bk");
    // A limit of 2 plies keeps only e4 e5, so NumberOfMoves is 2.
    ASSERT_EQ(f->AddBookMoves(g, "1. e4 e5 2. Nf3 Nc6", 2), S_OK);
    std::string v;
    ASSERT_EQ(f->GetBookInfo(g, "NumberOfMoves", &v), S_OK);
    EXPECT_EQ(v, "2");
    ASSERT_EQ(f->PutBookInfo(g, "ReadOnly", "1"), S_OK);
    // Once ReadOnly is set, both adding and updating return E_ACCESSDENIED.
    EXPECT_EQ(f->AddBookMoves(g, "1. d4", -1), E_ACCESSDENIED);
    EXPECT_EQ(f->UpdateBookMoves(g, kStartFen, "d4"), E_ACCESSDENIED);
}

TEST_F(Service, UpdateBookMovesPutsAndDeletes) {
    const int h = create("u.bk");
    // Each line is a move with optional key=value pairs; xx9 is no move and is skipped while the
    // call succeeds, so three moves are stored.
    ASSERT_EQ(f->UpdateBookMoves(h, kStartFen, "e4 priority=5 score=12\nd4\nxx9\nNf3 priority=1"),
              S_OK);
    auto m = byMove(moves(kStartFen));
    ASSERT_EQ(m.size(), 3u);
    // 42 characters reach just past "score=", pinning the field order; the score value itself is
    // checked on the next line.
    EXPECT_EQ(m["e4"].substr(0, 42), "e4 bookpriority=0 priority=5 flag=0 score=");
    EXPECT_NE(m["e4"].find("score=12"), std::string::npos);
    EXPECT_NE(m["Nf3"].find("priority=1"), std::string::npos);
    // A leading minus removes that move from the position.
    ASSERT_EQ(f->UpdateBookMoves(h, kStartFen, "-d4"), S_OK);
    m = byMove(moves(kStartFen));
    EXPECT_EQ(m.count("d4"), 0u);
    // An unreadable FEN or a handle with no book fails.
    EXPECT_EQ(f->UpdateBookMoves(h, "not a fen", "e4"), E_FAIL);
    EXPECT_EQ(f->UpdateBookMoves(6, kStartFen, "e4"), E_FAIL);
}

TEST_F(Service, SelectionFollowsBookOrderAndPriority) {
    const int second = create("second.bk");
    const int first = create("first.bk");
    ASSERT_EQ(f->UpdateBookMoves(first, kStartFen, "e4 priority=2\nd4 priority=2"), S_OK);
    ASSERT_EQ(f->UpdateBookMoves(second, kStartFen, "c4 priority=3"), S_OK);
    // first, created last, is listed first, yet c4, the only priority-3 move, is chosen in all 20
    // draws over its priority-2 moves.
    for (int i = 0; i < 20; ++i) {
        std::string t;
        ASSERT_EQ(f->SelectBookMove(kStartFen, &t), S_OK);
        EXPECT_EQ(t, "c4");
    }
    // Variation 0 takes the best by priority, then score.
    ASSERT_EQ(f->UpdateBookMoves(first, kStartFen, "Nf3 priority=5"), S_OK);
    // With Variation 0 the best by priority, Nf3 at 5, is taken every time.
    ASSERT_EQ(f->PutMoveSelectionParameters("Variation", "0"), S_OK);
    std::string t;
    ASSERT_EQ(f->SelectBookMove(kStartFen, &t), S_OK);
    EXPECT_EQ(t, "Nf3");
}

// A Chess960 game whose board matches a normal one gets no normal-chess move from
// the own books or the learning books, and its end teaches the learning books
// nothing, quietly.
TEST_F(Service, Chess960QueriesGetNoNormalChessMoves) {
    const int h = create("rep.bk");
    ASSERT_EQ(f->UpdateBookMoves(h, kStartFen, "e4\nd4"), S_OK);
    // Setting the learning file name makes the learning books take part in listing and selection.
    ASSERT_EQ(f->PutMoveSelectionParameters("LearningBookFile", path("learn")), S_OK);
    for (auto [k, val] :
         {std::pair{"Distribution", "1"}, {"Variation", "100"}, {"LearningStrength", "100"}})
        ASSERT_EQ(f->PutMoveSelectionParameters(k, val), S_OK);
    const std::string start = kStartFen;
    const std::string c960 = "\n[Event \"e\"]\n[Variant \"Chess960\"]\n\n";
    // A Chess960 game is refused quietly with S_FALSE, while the normal 1-0 game after it puts d4
    // into the White learning book.
    EXPECT_EQ(f->UpdateLearning("[Variant \"Chess960\"]\n[Result \"1-0\"]\n1. e4 e5 1-0",
                                kLearnWhite | kLearnBlack),
              S_FALSE);
    ASSERT_EQ(f->UpdateLearning("[Result \"1-0\"]\n1. d4 d5 2. c4 1-0", kLearnWhite), S_OK);
    const struct {
        std::string query;
        bool moves;
    } cases[] = {
        {start + "\n", true},
        {start + c960 + "*", false},
        {start + c960 + "1. e4 e5 *", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::string text;
        ASSERT_EQ(f->GetBookMoves(c.query, &text), S_OK);
        EXPECT_EQ(text.empty(), !c.moves) << text;
        if (c.moves) {
            // learning= in the list shows the learning books joined the answer.
            EXPECT_NE(text.find("learning="), std::string::npos) << text;
        }
        EXPECT_EQ(f->SelectBookMove(c.query, &text), c.moves ? S_OK : S_FALSE);
    }
    // Nothing of the Chess960 game reached the learning book.
    f.reset();
    ComPtr<CZWFolianto> g = makeObject<CZWFolianto>();
    int lh = -1;
    ASSERT_EQ(g->OpenBook(path("learn.wht.bkl"), 0, &lh), S_OK);
    std::string learned;
    ASSERT_EQ(g->GetBookMoves(kStartFen, &learned), S_OK);
    EXPECT_EQ(byMove(learned).count("e4"), 0u) << learned;
    EXPECT_EQ(byMove(learned).count("d4"), 1u) << learned;
}

TEST_F(Service, LearningFromWonAndLostGamesChangesTheChoice) {
    const int h = create("rep.bk");
    ASSERT_EQ(f->UpdateBookMoves(h, kStartFen, "e4\nd4"), S_OK);
    std::string v;
    // An empty name returns S_FALSE; a real name makes the White and Black learning files beside
    // it.
    EXPECT_EQ(f->PutMoveSelectionParameters("LearningBookFile", ""), S_FALSE);
    ASSERT_EQ(f->PutMoveSelectionParameters("LearningBookFile", path("learn")), S_OK);
    ASSERT_EQ(f->GetMoveSelectionParameters("LearningBookFile", &v), S_OK);
    EXPECT_EQ(v, path("learn"));
    EXPECT_TRUE(std::filesystem::exists(path("learn.wht.bkl")));
    EXPECT_TRUE(std::filesystem::exists(path("learn.blk.bkl")));
    for (auto [k, val] :
         {std::pair{"Distribution", "1"}, {"Variation", "100"}, {"LearningStrength", "100"}})
        ASSERT_EQ(f->PutMoveSelectionParameters(k, val), S_OK);

    // Runs 1000 selections and returns the share whose first line is the given move.
    auto share = [&](const char* move) {
        int n = 0;
        for (int i = 0; i < 1000; ++i) {
            std::string t;
            EXPECT_EQ(f->SelectBookMove(kStartFen, &t), S_OK);
            n += t.substr(0, t.find('\n')) == move;
        }
        return n / 1000.0;
    };
    // Equal weights 10 and 10: the walk keeps the first for t <= 10 of 0..20.
    EXPECT_NEAR(share("e4"), 11.0 / 20.0, 0.05);
    // Five lost games after 1.e4 and five won after 1.d4, all learned for White only.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(f->UpdateLearning("[Result \"0-1\"]\n1. e4 e5 2. Qh5 Nc6 0-1", kLearnWhite),
                  S_OK);
        ASSERT_EQ(f->UpdateLearning("[Result \"1-0\"]\n1. d4 d5 2. c4 1-0", kLearnWhite), S_OK);
    }
    // e4: -50 learning, d4: +50 -> weights 10 and 110, d4 first.
    EXPECT_NEAR(share("d4"), 111.0 / 120.0, 0.04);
    const auto m = byMove(moves(kStartFen));
    EXPECT_NE(m.at("e4").find("learning=-50"), std::string::npos) << m.at("e4");
    EXPECT_NE(m.at("d4").find("learning=50"), std::string::npos) << m.at("d4");
    // A lost game enters a move gray; a later game returns it to priority 3.
    ASSERT_EQ(f->PutMoveSelectionParameters("LearningBookFile", path("fresh")), S_OK);
    // This 0-1 game is learned for both colours.
    ASSERT_EQ(f->UpdateLearning("1. e4 e5 2. Qh5 Nc6 0-1", kLearnWhite | kLearnBlack), S_OK);
    f.reset();  // closes the learning books
    // In the fresh book the lost e4 enters gray with priority 0; in the older book the earlier
    // games keep e4 at priority 3 with BlackWins=5. Only the expected prefix is compared.
    for (auto [file, expected] : {std::pair{"fresh.wht.bkl",
                                            "e4 bookpriority=0 priority=0 gray=1 "
                                            "flag=0 WhiteWins=0 BlackWins=1"},
                                  {"learn.wht.bkl",
                                   "e4 bookpriority=0 priority=3 flag=0 "
                                   "WhiteWins=0 BlackWins=5"}}) {
        ComPtr<CZWFolianto> g = makeObject<CZWFolianto>();
        int lh = -1;
        ASSERT_EQ(g->OpenBook(path(file), 0, &lh), S_OK);
        std::string learned;
        ASSERT_EQ(g->GetBookMoves(kStartFen, &learned), S_OK);
        EXPECT_EQ(byMove(learned)["e4"].substr(0, std::strlen(expected)), expected) << file;
    }
    // Black won that game: its moves are not marked in the Black book.
    ComPtr<CZWFolianto> g = makeObject<CZWFolianto>();
    int lh = -1;
    ASSERT_EQ(g->OpenBook(path("fresh.blk.bkl"), 0, &lh), S_OK);
    std::string learned;
    ASSERT_EQ(g->GetBookMoves(kAfterE4, &learned), S_OK);
    // e5 stays at priority 3 with no gray mark; the 29 characters end after "priority=3 ".
    EXPECT_EQ(learned.substr(0, 29), "e5 bookpriority=0 priority=3 ");
}

TEST_F(Service, EcoNamesFirstEntryWinsAndCommentsShowWithThem) {
    // Quoted names and a brace comment name the position after the moves that follow; the first
    // name for a position wins, so "Late name" is never shown, and ECO with Opening tags join as
    // "D00 Queen pawn game".
    std::ofstream(path("mini.txt"))
        << "\"King pawn\"\n1. e4\n\n"
        << "\"Open game\"\n1. e4 e5\n\n"
        << "\"Late name\"\n1. e4 e5\n\n"
        << "{Queen pawn} 1. d4\n"
        << "[ECO \"D00\"]\n[Opening \"Queen pawn game\"]\n\n1. d4 d5 *\n\n";
    ASSERT_EQ(f->PutBookInfo(-1, "ECOCodeFileName", path("mini.txt")), S_OK);
    std::string list = "e4 priority=3\nd4\nnonsense words\n";
    // The list is rewritten in place: ECO= is appended to each named move, and a line that is no
    // move stays as it was.
    ASSERT_EQ(f->GetECOCodes(kStartFen, &list), S_OK);
    EXPECT_EQ(list, "e4 priority=3 ECO=\"King pawn\"\nd4 ECO=\"Queen pawn\"\nnonsense words\n");
    list = "e5";
    ASSERT_EQ(f->GetECOCodes(kAfterE4, &list), S_OK);
    EXPECT_EQ(list, "e5 ECO=\"Open game\"\n");
    const char* afterD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1";
    list = "d5";
    ASSERT_EQ(f->GetECOCodes(afterD4, &list), S_OK);
    EXPECT_EQ(list, "d5 ECO=\"D00 Queen pawn game\"\n");

    // Comments: none before a comment file is set.
    EXPECT_EQ(f->UpdateBookMoves(-1, kStartFen, "e4 Comment=\"best by test\""), S_FALSE);
    ASSERT_EQ(f->PutBookInfo(-1, "CommentFileName", path("c.bkc")), S_OK);
    ASSERT_EQ(f->UpdateBookMoves(-1, kStartFen, "e4 Comment=\"best by test\"\n- Comment=\"start"),
              S_OK);
    const int h = create("c.bk");
    ASSERT_EQ(f->AddBookMoves(h, "1. e4", -1), S_OK);
    EXPECT_EQ(moves(kStartFen).substr(0, 3), "e4 ");
    // Both the ECO name and the comment are appended to the listed e4.
    EXPECT_NE(moves(kStartFen).find(" ECO=\"King pawn\" Comment=\"best by test\"\n"),
              std::string::npos);
    // Written back when the name changes, and read again.
    ASSERT_EQ(f->PutBookInfo(-1, "CommentFileName", path("c2.bkc")), S_OK);
    book::CPositionTextFile c;
    ASSERT_EQ(c.openRead(path("c.bkc")), S_OK);
    // The file written back holds the two entries added above.
    EXPECT_EQ(c.size(), 2u);

    // A name change closes the ECO data for good.
    ASSERT_EQ(f->PutBookInfo(-1, "ECOCodeFileName", path("mini.txt")), S_OK);
    list = "e4";
    EXPECT_EQ(f->GetECOCodes(kStartFen, &list), S_FALSE);
    EXPECT_EQ(list, "e4");
    // Comments still show without ECO data.
    EXPECT_NE(moves(kStartFen).find("e4 "), std::string::npos);
    // Switching back to c.bkc reads its comments again, shown without ECO data.
    ASSERT_EQ(f->PutBookInfo(-1, "CommentFileName", path("c.bkc")), S_OK);
    EXPECT_NE(moves(kStartFen).find(" Comment=\"best by test\"\n"), std::string::npos)
        << moves(kStartFen);
    EXPECT_EQ(moves(kStartFen).find("ECO="), std::string::npos);
}

TEST_F(Service, CompilesTheEcoTableOfPgnExtract) {
    const char* source = "/usr/share/pgn-extract/eco.pgn";
    // Skipped when the source table is not installed.
    if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " absent (package pgn-extract)";
    ASSERT_EQ(f->PutBookInfo(-1, "ImportECO", source), S_OK);
    struct Case {
        const char* fen;
        const char* move;
        const char* name;
    };
    const Case cases[] = {
        {kAfterE4, "c5", "Sicilian"},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "Bb5", "Ruy Lopez"},
        {"rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq d6 0 2", "c4", "Queen's Gambit"},
        {kAfterE4, "e6", "French"},
    };
    for (const Case& c : cases) {
        std::string list = c.move;
        ASSERT_EQ(f->GetECOCodes(c.fen, &list), S_OK);
        EXPECT_NE(list.find(c.name), std::string::npos) << c.move << ": " << list;
    }
    // The compiled file is reused while the source is unchanged.
    std::filesystem::path compiled =
        dir / "data" / "Velmora" / "Zugwerk 6.0" / "folianto" / "eco.bkx";
    ASSERT_TRUE(std::filesystem::exists(compiled));
    book::TEXTFILEHEADER h{};
    std::ifstream(compiled, std::ios::binary).read(reinterpret_cast<char*>(&h), sizeof h);
    EXPECT_EQ(h.magic, 1999);
    // The header's checksum must match that of the source file it was compiled from.
    EXPECT_EQ(static_cast<std::uint32_t>(h.checksum), ecoSourceChecksum(source));
}

TEST_F(Service, DispatchMembersKeepTheirIds) {
    // Fixed dispatch ids 1 to 15; property-style names such as BookInfo and BookMoves stand for
    // their Get and Put pairs.
    const std::pair<const char*, DispId> ids[] = {
        {"GetBookInfoSummary", 1}, {"BookInfo", 2},     {"OpenBook", 3},
        {"CloseBook", 4},          {"CreateBook", 5},   {"BookMoves", 6},
        {"UpdateLearning", 7},     {"AddBookMoves", 8}, {"DeleteBookMoves", 9},
        {"BookHandles", 10},       {"BookCount", 11},   {"MoveSelectionParameters", 12},
        {"SelectBookMove", 13},    {"GetECOCodes", 14}, {"UpdateBookMoves", 15}};
    for (auto [name, id] : ids) {
        DispId got = -1;
        ASSERT_EQ(f->getIdsOfNames(name, &got), S_OK) << name;
        EXPECT_EQ(got, id) << name;
    }
    Variant r;
    // The created book's handle comes back in r and is passed to AddBookMoves.
    ASSERT_EQ(invokeByName(*f, "CreateBook", InvokeKind::Method,
                           {Variant(path("x.bk")), Variant("ZWSTD")}, &r),
              S_OK);
    ASSERT_EQ(invokeByName(*f, "AddBookMoves", InvokeKind::Method,
                           {Variant(r.as<std::int32_t>()), Variant("1. e4"), Variant(-1)}, nullptr),
              S_OK);
    ASSERT_EQ(invokeByName(*f, "SelectBookMove", InvokeKind::PropertyGet, {Variant(kStartFen)}, &r),
              S_OK);
    EXPECT_EQ(r.as<std::string>(), "e4");
    ASSERT_EQ(invokeByName(*f, "MoveSelectionParameters", InvokeKind::PropertyPut,
                           {Variant("Variation"), Variant("10")}, nullptr),
              S_OK);
    // "variation" in lower case still reads the value put as "Variation".
    ASSERT_EQ(invokeByName(*f, "MoveSelectionParameters", InvokeKind::PropertyGet,
                           {Variant("variation")}, &r),
              S_OK);
    EXPECT_EQ(r.as<std::string>(), "10");
    EXPECT_EQ(invokeByName(*f, "BookCount", InvokeKind::PropertyGet, {}, &r), S_OK);
    // One book, the one just created, is open.
    EXPECT_EQ(r.as<std::int32_t>(), 1);
}

}  // namespace
}  // namespace zw::folianto
