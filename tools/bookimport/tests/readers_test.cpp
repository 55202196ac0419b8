// Each reader on a small real or built file, and the pieces they share.
#include "zw/transfol/readers.h"

#include <gtest/gtest.h>

#include "import_test_support.h"
#include "tag_records.h"
#include "zw/folianto/foreign_handlers.h"
#include "zw/pgn/pgn_split.h"
#include "zw/tavxbase/tavxbase.h"
#include "zw/testdata/shared_data.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {
namespace {

using namespace testing;

using Fixture = ImportFixture;

// The book import reads PGN files with the game library's splitter; what it relies on.
TEST(PgnSplitterTest, SplitsGamesAtTagsAndAfterResults) {
    // Each case pairs an input with the exact slices the splitter must yield, so the blank lines
    // after a game stay with that game. A leading byte-order mark and blank lines before the first
    // tag belong to no game, and input of only whitespace yields no game at all.
    struct Case {
        const char* text;
        std::vector<std::string> games;
    } cases[] = {
        {"[A \"1\"]\n\n1. e4 *\n\n[A \"2\"]\n\n1. d4 *\n",
         {"[A \"1\"]\n\n1. e4 *\n\n", "[A \"2\"]\n\n1. d4 *\n"}},
        // Games without tags split at the blank line after a result.
        {"1. e4 e5 1-0\n\n1. d4 d5 0-1\n", {"1. e4 e5 1-0\n\n", "1. d4 d5 0-1\n"}},
        // A tag-like line inside a comment stays in its game.
        {"[A \"1\"]\n\n1. e4 {see\n[this]} e5 *\n", {"[A \"1\"]\n\n1. e4 {see\n[this]} e5 *\n"}},
        // Tags without movetext end before the next game's tags only after movetext.
        {"\xEF\xBB\xBF\n\n[A \"1\"]\n[B \"2\"]\n\n1. c4\n[A \"3\"]\n",
         {"[A \"1\"]\n[B \"2\"]\n\n1. c4\n", "[A \"3\"]\n"}},
        {"  \n\n", {}},
    };
    for (const auto& c : cases) {
        pgn::PgnSplitter s(c.text);
        std::vector<std::string> got;
        std::string_view g;
        while (s.next(g)) got.emplace_back(g);
        // The input text is streamed into the failure message so a failing case can be told apart
        // from the others.
        EXPECT_EQ(got, c.games) << c.text;
    }
}

// The movetext of a book text (from the leading comment behind the tags on),
// blanks collapsed.
std::string movetextOf(const std::string& t) {
    // Built one character at a time: a space or newline becomes a single space, and only when
    // something other than a blank came before it.
    std::string out;
    // The first comment that starts a line marks where the movetext begins. Without one, substr
    // gets t.size() and the result is empty.
    const auto lead = t.find("\n{");
    for (char c : t.substr(lead == std::string::npos ? t.size() : lead + 1)) {
        const bool blank = c == ' ' || c == '\n';
        // Skips leading blanks and any blank that follows a blank, so "{P}\n1.  e4" becomes "{P}
        // 1. e4".
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    // One trailing blank can remain from the input's last newline; it is dropped here.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What the game object hands to the book manager: the main line up to the cut,
// without annotations the book manager would stop at.
TEST(PartiturGameTest, BookTextKeepsTheMainLineOnly) {
    // atMost goes to plyCount, count is the ply number expected back, and text is the collapsed
    // movetext expected from bookText at that count.
    struct Case {
        const char* pgn;
        int atMost;
        int count;
        const char* text;
    } cases[] = {
        {"[Result \"1-0\"]\n\n1. e4 {c} e5 (1... c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4) 2. Nf3! $1 "
         "Nc6?! $146 3. Bb5 1-0",
         99, 5, "{P} 1. e4 {c} 1... e5 2. Nf3 Nc6 3. Bb5 1-0"},
        {"1.e4 e5 2.Nf3 ; rest\n2...Nc6 3.O-O *", 3, 3, "{P} 1. e4 e5 2. Nf3 *"},
        {"[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. Rh7 Kd8 2. Kd2 *", 9, 3,
         "{P} 1. Rh7 Kd8 2. Kd2 *"},
        // Black moves first: its first ply is the first of the cut.
        {"[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 1\"]\n\n1... Kd8 2. Rh7 Kc8 *", 2, 2,
         "{P} 1... Kd8 2. Rh7 *"},
        // Variations longer than the main line do not count.
        {"1. e4 e5 (1... c5 2. Nf3 (2. c3 d5 3. exd5 Qxd5 4. d4)) *", 9, 2, "{P} 1. e4 e5 *"},
        {"1. e4 -- 2. d4 *", 9, 1, "{P} 1. e4 *"},
        {"1. e4 { $1 stays } e5 $2 *", 9, 2, "{P} 1. e4 { $1 stays } 1... e5 *"},
    };
    // One game object serves every case, so each loadPgn must replace all of the previous game,
    // its start position included.
    auto g = makePartiturGame();
    for (const auto& c : cases) {
        ASSERT_EQ(g->loadPgn(c.pgn), S_OK) << c.pgn;
        // The first case has five main-line plies and a limit of 99, so 5 comes back. The second
        // has five plies and a limit of 3, so 3 comes back.
        EXPECT_EQ(g->plyCount(c.atMost), c.count) << c.pgn;
        std::string t;
        // The count itself is passed on, so the text ends right after the last ply the limit
        // allows.
        ASSERT_EQ(g->bookText(g->plyCount(c.atMost), "P", &t), S_OK) << c.pgn;
        EXPECT_EQ(movetextOf(t), c.text) << t;
    }
    // Bad marks follow their move and do not count as plies.
    ASSERT_EQ(g->loadMoveText("e2-e4 {??} e7-e5 g1-f3 "), S_OK);
    EXPECT_EQ(g->plyCount(9), 3);
    std::string t;
    ASSERT_EQ(g->bookText(1, "P", &t), S_OK);
    EXPECT_EQ(movetextOf(t), "{P} 1. e4 {??} *");
    // An empty text is accepted and clears the previous game, leaving zero plies.
    ASSERT_EQ(g->loadPgn(""), S_OK);
    EXPECT_EQ(g->plyCount(9), 0);
}

// A game read only up to its cut gives the book what the whole game gives.
TEST(PartiturGameTest, GamesReadUpToTheCutGiveTheSameBookText) {
    // The inputs cover variations, ";" and "%" comments, moves after a result, an unclosed
    // comment, a stray ")" and a position where Black starts.
    const char* games[] = {
        "[Result \"1-0\"]\n\n1. e4 {c} e5 (1... c5 2. Nf3 (2. c3) d6) 2. Nf3! $1 $14 Nc6?! {??} "
        "3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 1-0",
        "1.d4 d5 2.c4 ; to the end of the line 3. e3\n%3. Nc3 escaped\n2...e6 3.Nc3 Nf6 "
        "4.Bg5 $0 Be7 {??} (4... c6) 5.e3 O-O *",
        "[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 1\"]\n\n1... Kd8 2. Rh7 Kc8 3. Kd2 Kb8 4. Ke3 *",
        "1. e4 e5 2. Nf3 Nc6 3. Bc4 1-0 4. d4",
        "1. e4 e5 2. Qh5 Ke7?? 3. Qxe5# 1-0",
        "1. e4 e5 2. Nf3 {an open comment",
        "1. e4 e5) 2. Nf3 Nc6 *",
    };
    // Two separate objects, so the full read and the limited read share no state.
    auto whole = makePartiturGame();
    auto cut = makePartiturGame();
    for (const char* game : games) {
        // Limits run past the length of every game, which checks that a cut beyond the end matches
        // the whole game.
        for (int plies = 0; plies <= 10; ++plies) {
            ASSERT_EQ(whole->loadPgn(game), S_OK);
            // The second argument stops the read at that many main-line plies; the ply count and
            // the book text must not tell the two reads apart.
            ASSERT_EQ(cut->loadPgn(game, plies), S_OK);
            const int n = whole->plyCount(plies);
            ASSERT_EQ(cut->plyCount(plies), n) << game << "\n" << plies;
            // No book text is requested when the cut holds no ply.
            if (n == 0) continue;
            std::string a, b;
            ASSERT_EQ(whole->bookText(n, "P", &a), S_OK);
            ASSERT_EQ(cut->bookText(n, "P", &b), S_OK);
            // The full strings are compared, tags and leading comment included, not just the
            // movetext.
            EXPECT_EQ(b, a) << game << "\n" << plies;
        }
    }
    // The cut lies before the next main-line move, behind what belongs to the last.
    const std::string g = "[A \"b\"]\n\n1. e4 {x} (1. d4) 1... e5 $2 (1... c5) 2. Nf3 *";
    // Cut 1 falls after everything tied to ply 1: its comment {x}, its variation (1. d4) and the
    // move number "1...". So the rest begins at the SAN of ply 2, with its NAG and variation after
    // it.
    EXPECT_EQ(g.substr(mainLineCut(g, 1)), "e5 $2 (1... c5) 2. Nf3 *");
    EXPECT_EQ(g.substr(mainLineCut(g, 2)), "Nf3 *");
    // Past the last main-line ply, and for a negative count, the cut is the text's full length.
    EXPECT_EQ(mainLineCut(g, 3), g.size());
    EXPECT_EQ(mainLineCut(g, -1), g.size());
}

TEST(ReadersTest, MoveListLinesBecomeCoordinateMoves) {
    EXPECT_EQ(moveListLineText("e2e4 e7e5-g1f3"), "e2-e4 e7-e5 {??} g1-f3 ");
    EXPECT_EQ(moveListLineText("d2d4-"), "d2-d4 {??} ");
    EXPECT_EQ(moveListLineText("e2e"), "");
}

TEST(ReadersTest, PgnFileFeedsEveryGame) {
    const auto file = zw::testdata::sharedData("pgn/human/misc/pychess-world_matches.pgn");
    ZW_NEED_SHARED_DATA(file);
    const std::string text = readFile(file);
    std::size_t games = 0;
    // Only "[Event " at the start of the file or of a line counts as a game, so the same text
    // inside another line adds nothing.
    for (std::size_t p = 0; (p = text.find("[Event ", p)) != std::string::npos; ++p)
        if (p == 0 || text[p - 1] == '\n') ++games;
    Fixture f("pgn");
    // The run must feed every game to the book, so the games read equal the Event tags counted
    // above.
    ASSERT_TRUE(f.run({file}, 4)) << f.im.message();
    EXPECT_EQ(f.im.gamesRead(), games);
    // Both common first moves must be found among the book's moves from the start position.
    const auto first = sanOf(bookMovesAfter(f.book, ""));
    EXPECT_NE(std::find(first.begin(), first.end(), "e4"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "d4"), first.end());
}

TEST(ReadersTest, EpdFileAddsEachBestMove) {
    const auto file = zw::testdata::sharedData("epd/sarona-EPD-sets/bratko-kopec.epd");
    ZW_NEED_SHARED_DATA(file);
    Fixture f("epd");
    // Lines beginning with ";" are no records.
    const std::string built =
        "; %DESC: built\n"
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - bm c5; id \"x\";\n"
        ";rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm d4;\n";
    writeFile(f.dir / "built.epd", built);
    ASSERT_TRUE(f.run({file, f.dir / "built.epd"})) << f.im.message();
    // The shared file's records plus the one built record. The two lines starting with ";" add
    // none.
    EXPECT_EQ(f.im.gamesRead(), 25u);
    EXPECT_EQ(bookInfo(f.book, "NumberOfMoves"), "25");
    EXPECT_EQ(sanOf(bookMovesAfter(f.book, "e4")), std::vector<std::string>{"c5"});
    // The start-position record is commented out, so the start position gets no move.
    EXPECT_EQ(bookMovesAfter(f.book, ""), "");
}

TEST(ReadersTest, MoveListFileMarksBadMovesGray) {
    Fixture f("rbm");
    // A CRLF line end and a trailing space show that both are tolerated; the two lines give two
    // games.
    writeFile(f.dir / "lines.rbm", "e2e4 e7e5-g1f3\r\nd2d4 d7d5 \n");
    ASSERT_TRUE(f.run({f.dir / "lines.rbm"})) << f.im.message();
    EXPECT_EQ(f.im.gamesRead(), 2u);
    const auto start = sanOf(bookMovesAfter(f.book, ""));
    EXPECT_EQ(std::set<std::string>(start.begin(), start.end()),
              (std::set<std::string>{"e4", "d4"}));
    const auto e5 = bookMovesAfter(f.book, "e4");
    EXPECT_EQ(sanOf(e5), std::vector<std::string>{"e5"});
    // The "-" after e7e5 marks e5 bad, and it is stored gray.
    EXPECT_NE(e5.find("gray=1"), std::string::npos) << e5;
    // The line continues through the gray move, so Nf3 is still stored after it.
    EXPECT_EQ(sanOf(bookMovesAfter(f.book, "e4 e5")), std::vector<std::string>{"Nf3"});
}

// Square index with a1 = 0 and h8 = 63. For example, "e4" gives (4 - 1) * 8 + 4 = 28.
std::uint8_t sq(const char* s) {
    return static_cast<std::uint8_t>((s[1] - '1') * 8 + (s[0] - 'a'));
}

// A move-tree file: codes of origin (bit 7 ends a line, bit 6 last sibling) and
// destination (bit 6 or 7: playable).
std::string moveTree(std::initializer_list<std::tuple<const char*, const char*, int>> codes) {
    // The codes follow a header of "Bookmoves" and 140 spaces.
    std::string out = "Bookmoves" + std::string(140, ' ');
    for (const auto& [from, to, bits] : codes) {
        // Bit 0 of the case value asks for a gray move: the playable bit 0x40 goes on the
        // destination only when bit 0 is clear.
        const int playable = bits & 1 ? 0 : 0x40;
        // Bits 7 and 6 are copied onto the origin square as given, and bit 0 stays out of it.
        const int origin = sq(from) | (bits & 0x80) | (bits & 0x40);
        // Both bytes of every move are XOR-ed with the format's mask.
        out += static_cast<char>(origin ^ folianto::kMoveTreeMask);
        out += static_cast<char>((sq(to) | playable) ^ folianto::kMoveTreeMask);
    }
    return out;
}

// g1f3 ends the first line. c7c5 is the last reply to e4 and ends the second line. d2d4 is the
// last root move, and d7d5 ends the third line. That makes three lines, so three games.
TEST(ReadersTest, MoveTreeFileWalksEveryLine) {
    Fixture f("mvs");
    // 1.e4 e5 (1...c5 gray) 2.Nf3 ; 1.d4 d5
    writeFile(f.dir / "tree.mvs", moveTree({{"e2", "e4", 0},
                                            {"e7", "e5", 0},
                                            {"g1", "f3", 0x80 | 0x40},
                                            {"c7", "c5", 0x80 | 0x40 | 1},
                                            {"d2", "d4", 0x40},
                                            {"d7", "d5", 0x80 | 0x40}}));
    ASSERT_TRUE(f.run({f.dir / "tree.mvs"})) << f.im.message();
    EXPECT_EQ(f.im.gamesRead(), 3u);
    const auto start = sanOf(bookMovesAfter(f.book, ""));
    EXPECT_EQ(std::set<std::string>(start.begin(), start.end()),
              (std::set<std::string>{"e4", "d4"}));
    const auto reply = bookMovesAfter(f.book, "e4");
    ASSERT_EQ(sanOf(reply).size(), 2u) << reply;
    // The playable e5 is listed before the gray c5.
    EXPECT_EQ(sanOf(reply)[0], "e5");  // playable first, c5 gray after it
    // Only the text from "c5" on is searched, so the gray mark must belong to c5.
    EXPECT_NE(reply.substr(reply.find("c5")).find("gray=1"), std::string::npos) << reply;
    EXPECT_EQ(sanOf(bookMovesAfter(f.book, "e4 e5")), std::vector<std::string>{"Nf3"});
    EXPECT_EQ(sanOf(bookMovesAfter(f.book, "d4")), std::vector<std::string>{"d5"});
}

// The book manager reads Polyglot books itself: the imported tree answers the same.
TEST(ReadersTest, PolyglotBookGivesEveryLineOfItsTree) {
    const auto file = zw::testdata::sharedData("books/python-chess/performance.bin");
    ZW_NEED_SHARED_DATA(file);
    Fixture f("polyglot");
    // With a limit of 2, the line of four plies checked below expects no reply.
    ASSERT_TRUE(f.run({file}, 2)) << f.im.message();
    EXPECT_GE(f.im.gamesRead(), 10u);
    // A second book manager opens the same .bin directly, and its answers are the reference.
    auto direct = newBookManager();
    int h = -1;
    ASSERT_EQ(direct->OpenBook(file.string(), 0, &h), S_OK);
    for (const char* line : {"", "e4", "d4", "e4 e5", "d4 Nf6 c4", "d4 Nf6 c4 e6"}) {
        std::string expected;
        direct->GetBookMoves(fenAfter(line), &expected);
        auto want = sanOf(expected), got = sanOf(bookMovesAfter(f.book, line));
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        // That position comes after four plies, so its replies would be the fifth ply and lie
        // beyond the limit.
        if (std::string(line) == "d4 Nf6 c4 e6") want.clear();  // beyond four plies
        EXPECT_EQ(got, want) << "after " << line;
    }
    direct->CloseBook(h);
}

TEST(ReadersTest, PolyglotWeightZeroIsGrayAndTranspositionsAreWalkedOnce) {
    // Built with the book manager's own key: 1.e4 (weight 1) and 1.d4 (weight 0);
    // after both 1.e4 d5 2.d4 and 1.d4 d5 2.e4 the same position answers Nf6.
    chess::ChessPosition b;
    b.reset();
    // Plays the SAN moves from the start position and returns the Polyglot key of the position
    // reached.
    const auto keyAfter = [](const std::string& moves) {
        chess::ChessPosition p;
        p.reset();
        std::istringstream in(moves);
        std::string w;
        while (in >> w) folianto::playMove(p, *folianto::moveOfText(p, w));
        return folianto::polyglotKey(p);
    };
    // Polyglot move code: origin in bits 6 to 11, destination in bits 0 to 5. For example, e2e4
    // gives 12 * 64 + 28 = 796.
    const auto code = [](const char* from, const char* to) {
        return static_cast<std::uint16_t>((sq(from) << 6) | sq(to));
    };
    std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint16_t>> entries = {
        {keyAfter(""), code("e2", "e4"), 1},         {keyAfter(""), code("d2", "d4"), 0},
        {keyAfter("e4"), code("d7", "d5"), 5},       {keyAfter("d4"), code("d7", "d5"), 5},
        {keyAfter("e4 d5"), code("d2", "d4"), 5},    {keyAfter("d4 d5"), code("e2", "e4"), 5},
        {keyAfter("e4 d5 d4"), code("g8", "f6"), 5},
    };
    // Polyglot entries must be sorted by key. Sorting the tuples orders them by key, then by move.
    std::sort(entries.begin(), entries.end());
    std::string bin;
    for (const auto& [key, move, weight] : entries) {
        // The key is written big-endian in eight bytes, followed by the move, the weight and four
        // zero bytes, for 16 bytes per entry.
        for (int i = 7; i >= 0; --i) bin += static_cast<char>(key >> (8 * i));
        bin += static_cast<char>(move >> 8);
        bin += static_cast<char>(move);
        bin += static_cast<char>(weight >> 8);
        bin += static_cast<char>(weight);
        bin += std::string(4, '\0');
    }
    Fixture f("polyglot-built");
    writeFile(f.dir / "built.bin", bin);
    ASSERT_TRUE(f.run({f.dir / "built.bin"})) << f.im.message();
    // Seven entries give seven moves. The position after 1.e4 d5 2.d4 is reached along both paths,
    // and its Nf6 still counts once.
    EXPECT_EQ(bookInfo(f.book, "NumberOfMoves"), "7");
    const auto start = bookMovesAfter(f.book, "");
    EXPECT_NE(start.find("d4"), std::string::npos);
    // d4 has weight 0, so it must be gray.
    EXPECT_NE(start.substr(start.find("d4")).find("gray=1"), std::string::npos) << start;
    // The first listed move must not be gray; of the two start moves only d4 has weight 0.
    EXPECT_EQ(start.substr(0, start.find('\n')).find("gray=1"), std::string::npos) << start;
    // Asking along the other order of moves finds the same Nf6.
    EXPECT_EQ(sanOf(bookMovesAfter(f.book, "d4 d5 e4")), std::vector<std::string>{"Nf6"});
}

// The database reader hands each record to the game; one it cannot read is passed over.
TEST(ReadersTest, DatabaseRecordsReachTheGame) {
    // A game that records the raw bytes of every record it receives. It fails the second record
    // and gives two plies for the first and one for the third.
    class Recorder final : public ImportGame {
      public:
        Status loadPgn(std::string_view, int) override { return E_NOTIMPL; }
        Status loadEpd(std::string_view) override { return E_NOTIMPL; }
        Status loadRecord(std::span<const std::uint8_t> r) override {
            records.emplace_back(r.begin(), r.end());
            // The failed record has already been recorded, so the test sees that it arrived even
            // though the importer passes over it.
            if (records.size() == 2) return E_FAIL;
            moves = records.size() == 1 ? "e4 e5" : "d4";
            return S_OK;
        }
        Status loadMoveText(std::string_view) override { return E_NOTIMPL; }
        // The plies are capped by the importer's limit, in the same way as the real game object.
        int plyCount(int atMost) override { return std::min(atMost, moves == "d4" ? 1 : 2); }
        Status bookText(int, std::string_view comment, std::string* t) override {
            *t = "{" + std::string(comment) + "} " + moves;
            return S_OK;
        }
        std::vector<std::vector<std::uint8_t>> records;
        std::string moves;
    } recorder;

    // The database library must be initialised before a base is created; ExitDataBase closes it at
    // the end.
    ASSERT_EQ(InitDataBase(0, 0), TAVX_OK);
    Fixture f("tdb");
    const auto path = (f.dir / "games.tdb").string();
    const TAVXHANDLE db = CreateDataBase(path.c_str(), "test", 0);
    ASSERT_NE(db, 0);
    std::vector<std::vector<std::uint8_t>> records;
    // Only White's name differs, which keeps the three records distinct.
    for (const char* white : {"Anna", "Bo", "Carl"}) {
        tavx::testsupport::RecordSpec spec;
        spec.white = white;
        records.push_back(tavx::testsupport::makeRecord(spec));
    }
    for (const auto& r : records)
        ASSERT_EQ(AddGame(db, r.data(), static_cast<std::uint32_t>(r.size())), TAVX_OK);
    CloseDataBase(db);

    Importer im(f.books.get(), &recorder);
    ASSERT_TRUE(im.run(f.book.string(), {path})) << im.message();
    // All three records arrive in file order, the failing one included.
    EXPECT_EQ(recorder.records, records);
    EXPECT_EQ(im.gamesRead(), 2u);
    // e4 and e5 from the first record plus d4 from the third; the failed record adds nothing.
    EXPECT_EQ(bookInfo(f.book, "NumberOfMoves"), "3");
    ExitDataBase();
}

}  // namespace
}  // namespace zw::transfol
