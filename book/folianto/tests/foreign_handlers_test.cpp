/*
 * Tests the readers of foreign book formats on small books written byte by byte into scratch
 * directories: a Rebel move tree, a Rebel EOC set with its companion files, and one-entry Polyglot
 * books. Helpers build these inputs and turn returned records into their text form, so whole lists
 * compare at once. The cases cover move lists, properties and summaries, refusal of malformed
 * files, empty results for Chess960 positions, Polyglot keys and move words, and release of file
 * descriptors.
 */
#include "zw/folianto/foreign_handlers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "test_support.h"
#include "zw/chess/notation.h"
#include "zw/folianto/folianto.h"
#include "zw/folianto/game_text.h"

namespace zw::folianto {
namespace {

using test::kStartFen;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before a handler opens it.
void writeBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Each record in its recordText form, such as "e4 priority=3 score=0", in the handler's order.
std::vector<std::string> sans(const MoveRecords& m) {
    std::vector<std::string> out;
    for (const auto& r : m) out.push_back(recordText(r));
    return out;
}

// A move-tree file: "Bookmoves", 140 unused bytes, then the masked codes.
std::vector<std::uint8_t> moveTree(const std::vector<std::pair<int, int>>& codes) {
    // The name opens the header and zeros pad it to kMoveTreeHeaderSize; each origin and
    // destination byte is then masked with kMoveTreeMask.
    std::vector<std::uint8_t> b = {'B', 'o', 'o', 'k', 'm', 'o', 'v', 'e', 's'};
    b.resize(kMoveTreeHeaderSize, 0);
    for (auto [o, d] : codes) {
        b.push_back(static_cast<std::uint8_t>(o ^ kMoveTreeMask));
        b.push_back(static_cast<std::uint8_t>(d ^ kMoveTreeMask));
    }
    return b;
}

// Square index with a1 as 0 and h8 as 63: "e4" gives 3*8 + 4 = 28. Indices stay below 64, which
// leaves bits 6 and 7 free for the flags the tests OR in.
constexpr int sq(const char* s) {
    return (s[1] - '1') * 8 + (s[0] - 'a');
}

TEST(MoveTreeBook, ListsTheContinuationsOfTheGame) {
    const auto dir = test::scratchDir("movetree");
    // kLast and kPlay share one value but sit in different bytes: kLast in the origin, kPlay in
    // the destination.
    constexpr int kEnd = 0x80, kLast = 0x40, kPlay = 0x40;
    // 1.e4 e5 (playable), and 1.d4 (gray: destination byte below 64), 1.e4 c5.
    writeBytes(dir / "t.mvs", moveTree({{sq("e2"), sq("e4") | kPlay},
                                        {sq("e7") | kEnd, sq("e5") | kPlay},
                                        {sq("c7") | kEnd | kLast, sq("c5") | kPlay},
                                        {sq("d2") | kEnd | kLast, sq("d4")}}));
    CRebelBookHandler h;
    int index = -1;
    ASSERT_EQ(h.open((dir / "t.mvs").string(), 0, &index), S_OK);
    struct Case {
        std::string position;
        std::vector<std::string> expected;
    };
    // A position text is a FEN line followed by game text; each expected list holds the
    // continuations after the game's last move.
    const std::string fen = kStartFen;
    const Case cases[] = {
        {fen + "\n", {"e4 priority=3 score=0", "d4 priority=0 score=0"}},
        {fen + "\n1. e4", {"e5 priority=3 score=60", "c5 priority=3 score=40"}},
        {fen + "\n[Event \"x\"]\n1. e4 e5", {}},
        {fen + "\n[FEN \"" + fen + "\"]\n", {}},
        {fen + "\n1. d4", {}},
    };
    for (const Case& c : cases) {
        MoveRecords got;
        ASSERT_EQ(h.getMoves(index, c.position, 100, got), S_OK) << c.position;
        EXPECT_EQ(sans(got), c.expected) << c.position;
    }
    MoveRecords got;
    // A bare FEN with no line after it is refused with E_FAIL.
    EXPECT_EQ(h.getMoves(index, fen, 100, got), E_FAIL);
    std::string v;
    ASSERT_EQ(h.getProperty(index, "HandlerDLL", &v), S_OK);
    EXPECT_EQ(v, "book.exe");
    ASSERT_EQ(h.summary((dir / "t.mvs").string(), &v), S_OK);
    // Four moves are counted, one per code pair written.
    EXPECT_EQ(v, "Description=Rebel book\nNumberOfMoves=4");
    // The handler is read-only, so both writes report E_NOTIMPL.
    EXPECT_EQ(h.putProperty(index, "ReadOnly", "0"), E_NOTIMPL);
    EXPECT_EQ(h.addLine(index, "1. e4", -1, false), E_NOTIMPL);

    // Two hundred bytes of one letter lack the header, so open and summary both fail.
    writeBytes(dir / "bad.mvs", std::vector<std::uint8_t>(200, 'x'));
    EXPECT_EQ(h.open((dir / "bad.mvs").string(), 0, &index), E_FAIL);
    EXPECT_EQ(h.summary((dir / "bad.mvs").string(), &v), E_FAIL);
}

// Appends x as four little-endian bytes.
void putU32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// EOC key pair of the position after one White move from the start. If the move fails to parse or
// play, a failure is recorded and the keys of the untouched start board come back.
EocKeys keysAfter(const char* move) {
    chess::ChessPosition board;
    board.reset();
    const auto m = moveOfText(board, move);
    EXPECT_TRUE(m && playMove(board, *m));
    return eocKeysOf(board);
}

TEST(EocBook, ReadsRecordsExtendedRecordsAndTheirTexts) {
    // Spot checks of fixed key-table entries and of eocPerformance, which maps a percentage to a
    // rating offset, 50 giving 0.
    EXPECT_EQ(eocKeyTable()[600], 0xF8F8ACE3u);
    EXPECT_EQ(eocKeyTable()[1720], 0xEF21E267u);
    EXPECT_EQ(eocKeyTable()[201], 0x37BA2841u);
    EXPECT_EQ(eocPerformance(50), 0);
    EXPECT_EQ(eocPerformance(85), 296);
    EXPECT_EQ(eocPerformance(0), -736);

    const auto dir = test::scratchDir("eoc");
    // White's moves: e4 in the record file (30 games, 60 %), d4 and c4 extended.
    const EocKeys e4 = keysAfter("e4"), d4 = keysAfter("d4"), c4 = keysAfter("c4");
    std::vector<std::uint8_t> records;
    putU32(records, e4.first);
    putU32(records, e4.second);
    // An 11-byte record: two keys, then three count bytes. The expected text shows 15 White wins,
    // 9 Black wins and 30 games, that is 15 + 9 + 6.
    records.insert(records.end(), {15, 9, 6});
    std::vector<std::uint8_t> index;
    for (int i = 0; i < 65536; ++i) putU32(index, 0);
    std::vector<std::uint8_t> extended, elo, players(128, 0), best(128, 0);
    // Each extended record is the key pair and three 32-bit counts, with one rating per record in
    // the .wbe file: 0 for c4 and 2400 for d4.
    for (auto [k, w, l, d, rating] : {std::tuple{c4, 2u, 6u, 2u, 0u}, {d4, 8u, 1u, 1u, 2400u}}) {
        putU32(extended, k.first);
        putU32(extended, k.second);
        putU32(extended, w);
        putU32(extended, l);
        putU32(extended, d);
        putU32(elo, rating);
    }
    // The player and best-game texts start 64 bytes into their 128-byte files.
    std::memcpy(players.data() + 64, "Kasparov", 8);
    std::memcpy(best.data() + 64, "Kasparov-Karpov 1985", 20);
    // The companions use a lowercase stem beside the mixed-case Set.EOC, and the expected output
    // shows their data is still read.
    writeBytes(dir / "Set.EOC", records);
    writeBytes(dir / "set.wbi", index);
    writeBytes(dir / "set.wbx", extended);
    writeBytes(dir / "set.wbe", elo);
    writeBytes(dir / "set.wbp", players);
    writeBytes(dir / "set.wbo", best);
    // Black's companion files are empty, and open still succeeds.
    for (const char* ext : {".bal", ".bbi", ".bbx", ".bbe"})
        writeBytes(dir / ("set" + std::string(ext)), {});

    auto f = makeObject<CZWFolianto>();
    f->PutBookInfo(-1, "ECOCodeFileName", "");
    int h = -1;
    ASSERT_EQ(f->OpenBook((dir / "Set.EOC").string(), 0, &h), S_OK);
    std::string text;
    ASSERT_EQ(f->GetBookMoves(kStartFen, &text), S_OK);
    EXPECT_EQ(text, "");  // information books are left out by default
    ASSERT_EQ(f->PutBookInfo(-1, "RetrieveInfoBooks", "1"), S_OK);
    ASSERT_EQ(f->GetBookMoves(kStartFen, &text), S_OK);
    // 2696 is 2400 plus eocPerformance(85), and 85 is d4's 8 wins plus half of its 1 draw, out of
    // 10 games.
    EXPECT_EQ(text,
              "e4 bookpriority=0 priority=3 score=0 WhiteWins=15 BlackWins=9 TimesPlayed=30\n"
              "d4 bookpriority=0 priority=3 score=0 WhiteWins=8 BlackWins=1 TimesPlayed=10 "
              "AvgElo=2400 AvgEloPerf=2696 EocPlayer=\"Kasparov\" EocBestGame=\"Kasparov-Karpov "
              "1985\"\n"
              "c4 bookpriority=0 priority=0 score=0 WhiteWins=2 BlackWins=6 TimesPlayed=10\n");
    ASSERT_EQ(f->GetBookInfo(h, "NumberOfPositions", &text), S_OK);
    EXPECT_EQ(text, "1");
    ASSERT_EQ(f->GetBookInfoSummary((dir / "Set.EOC").string(), &text), S_OK);
    EXPECT_EQ(text, "Description=Rebel EOC book\nNumberOfPositions=1");
    // Selection ignores information books unless asked to use them.
    EXPECT_EQ(f->SelectBookMove(kStartFen, &text), S_FALSE);
    ASSERT_EQ(f->PutBookInfo(-1, "UseInfoBooks", "1"), S_OK);
    EXPECT_EQ(f->SelectBookMove(kStartFen, &text), S_OK);
    EXPECT_EQ(f->AddBookMoves(h, "1. e4", -1), E_NOTIMPL);

    records.push_back(0);  // 12 bytes: not a multiple of 11
    writeBytes(dir / "Set.EOC", records);
    int h2 = -1;
    // The record file must hold whole 11-byte records, so open fails.
    EXPECT_EQ(f->OpenBook((dir / "Set.EOC").string(), 0, &h2), E_FAIL);
}

// The move tree and the EOC statistics are normal chess: a Chess960 game gets
// nothing from them, named by its Variant tag or its rook-file castling.
TEST(ForeignBooks, Chess960PositionsGetNoMoves) {
    const auto dir = test::scratchDir("foreign960");
    // One playable e2-e4 entry: the origin carries the kEnd and kLast bits of the test above and
    // the destination the playable bit.
    writeBytes(dir / "t.mvs", moveTree({{sq("e2") | 0x80 | 0x40, sq("e4") | 0x40}}));
    const EocKeys e4 = keysAfter("e4");
    std::vector<std::uint8_t> records;
    putU32(records, e4.first);
    putU32(records, e4.second);
    records.insert(records.end(), {15, 9, 6});
    writeBytes(dir / "Set.EOC", records);
    // The EOC set is one 1.e4 record with a zeroed index and empty companions.
    writeBytes(dir / "set.wbi", std::vector<std::uint8_t>(65536 * 4, 0));
    for (const char* ext : {".wbx", ".wbe", ".wbp", ".wbo", ".bal", ".bbi", ".bbx", ".bbe"})
        writeBytes(dir / ("set" + std::string(ext)), {});
    CRebelBookHandler rebel;
    CRebelEOCHandler eoc;
    struct Handler {
        CBookHandler* h;
        std::filesystem::path file;
    };
    const std::string start = kStartFen;
    const std::string tags = "\n[Event \"e\"]\n[Variant \"Chess960\"]\n\n";
    // Both handlers are driven through the CBookHandler base, so the same rows test each format.
    for (const Handler& hd : {Handler{&rebel, dir / "t.mvs"}, Handler{&eoc, dir / "Set.EOC"}}) {
        SCOPED_TRACE(hd.file.string());
        int index = -1;
        ASSERT_EQ(hd.h->open(hd.file.string(), 0, &index), S_OK);
        // A Variant tag, or castling rights written as rook files such as HAha, turn the normal
        // start board into a Chess960 position. getMoves then still succeeds but returns an empty
        // list.
        const struct {
            std::string text;
            bool moves;
        } cases[] = {
            {start + "\n", true},
            {start + tags + "*", false},
            {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1\n", false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            MoveRecords moves;
            ASSERT_EQ(hd.h->getMoves(index, c.text, 10, moves), S_OK);
            EXPECT_EQ(moves.size(), c.moves ? 1u : 0u);
        }
    }
}

// An empty game text leaves the start position; each row plays its moves and compares the 64-bit
// key.
TEST(PolyglotBook, KeysMatchThePublishedExamples) {
    struct Case {
        const char* moves;
        std::uint64_t key;
    };
    const Case cases[] = {
        {"", 0x463b96181691fc9cULL},
        {"e4", 0x823c9b50fd114196ULL},
        {"e4 d5", 0x0756b94461c50fb0ULL},
        {"e4 d5 e5", 0x662fafb965db29d4ULL},
        {"e4 d5 e5 f5", 0x22a48b5a8e47ff78ULL},
        {"e4 d5 e5 f5 Ke2", 0x652a607ca3f242c1ULL},
        {"e4 d5 e5 f5 Ke2 Kf7", 0x00fdd303c946bdd9ULL},
        {"a4 b5 h4 b4 c4", 0x3c8123ea7b067637ULL},
        {"a4 b5 h4 b4 c4 bxc3 Ra3", 0x5c3f9b829b279560ULL},
    };
    for (const Case& c : cases) {
        chess::ChessPosition board;
        ASSERT_TRUE(setBoardFromGameText(board, c.moves));
        EXPECT_EQ(polyglotKey(board), c.key) << c.moves;
    }
}

// Destination in bits 0-5, origin in bits 6-11, promotion piece from bit 12; the rows show 4
// decoding to a queen and 1 to a knight.
constexpr unsigned polyglotWord(const char* from, const char* to, unsigned promo = 0) {
    return static_cast<unsigned>(sq(to) | sq(from) << 6) | promo << 12;
}

// Both the handler and the book import read moves through this decoder.
TEST(PolyglotBook, MoveWordsDecodeCastlingOnlyWhenTheKingTakesItsOwnRook) {
    struct Case {
        const char* fen;
        unsigned word;
        const char* san;  // empty: no legal move
    };
    const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    // Castling is written as the king moving onto its own rook, e1-h1 for O-O. A king onto a
    // corner holding the enemy's rook, or an illegal e2-e5, decodes to nothing.
    const Case cases[] = {
        {kStartFen, polyglotWord("e2", "e4"), "e4"},
        {kStartFen, polyglotWord("g1", "f3"), "Nf3"},
        {castles, polyglotWord("e1", "h1"), "O-O"},
        {castles, polyglotWord("e1", "a1"), "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", polyglotWord("e8", "h8"), "O-O"},
        {"8/P7/7k/8/8/8/8/K7 w - - 0 1", polyglotWord("a7", "a8", 4), "a8=Q"},
        {"8/P7/7k/8/8/8/8/K7 w - - 0 1", polyglotWord("a7", "a8", 1), "a8=N"},
        // A king beside the enemy's rook in the corner: no castling however the rights read.
        {"r3k3/8/8/8/8/8/8/4K2r w K - 0 1", polyglotWord("e1", "h1"), ""},
        {kStartFen, polyglotWord("e2", "e5"), ""},
    };
    for (const Case& c : cases) {
        chess::ChessPosition board;
        ASSERT_TRUE(setBoardFromFen(board, c.fen)) << c.fen;
        const auto move = polyglotMove(board, c.word);
        EXPECT_EQ(move ? chess::moveToSan(*move) : std::string(), c.san) << c.fen << " " << c.word;
    }
}

// Counts this process's open descriptors under /proc. The listing's own descriptor appears in
// every call, so the differences the test compares are still exact.
std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A book of one entry: the start position, e2-e4, weight 1.
std::filesystem::path oneEntryBook(const std::string& name) {
    const auto dir = test::scratchDir(name);
    chess::ChessPosition board;
    board.reset();
    std::vector<std::uint8_t> entry;
    const std::uint64_t key = polyglotKey(board);
    // A 16-byte entry: the key most significant byte first, then the move word the same way, a
    // weight of 1 in two bytes and four zero bytes.
    for (int i = 7; i >= 0; --i) entry.push_back(static_cast<std::uint8_t>(key >> (8 * i)));
    // e2 is row 1, file 4 and e4 is row 3, file 4; with destination in bits 0-5 and origin in bits
    // 6-11 this packs as (1<<9)|(4<<6)|(3<<3)|4.
    const std::uint16_t move = (1 << 9) | (4 << 6) | (3 << 3) | 4;
    entry.insert(entry.end(), {static_cast<std::uint8_t>(move >> 8),
                               static_cast<std::uint8_t>(move), 0, 1, 0, 0, 0, 0});
    const auto bin = dir / "one.bin";
    writeBytes(bin, entry);
    return bin;
}

// The normal start's board in a Chess960 game is another position: the book's
// moves and castling words are normal chess. The variant comes with the game.
TEST(PolyglotBook, Chess960PositionsGetNoMoves) {
    const auto bin = oneEntryBook("polyglot_960");
    CPolyglotHandler h;
    int index = -1;
    ASSERT_EQ(h.open(bin.string(), 0, &index), S_OK);
    const std::string start(kStartFen);
    // Variant Standard keeps the move, while Chess960 or fischerandom removes it. File-letter
    // castling rights remove it with no tag at all.
    const struct {
        std::string text;
        bool moves;
    } cases[] = {
        {start, true},
        {start + "\n[Event \"Club\"]\n[Variant \"Standard\"]\n\n*", true},
        {start + "\n[Event \"Club\"]\n[Variant \"Chess960\"]\n\n*", false},
        {start + "\n[Event \"Club\"]\n[Variant \"fischerandom\"]\n\n1. e4 e5 *", false},
        // A Variant word in the moves' comments is no tag.
        {start + "\n[Event \"Club\"]\n\n{[Variant \"Chess960\"]} *", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The detector and the handler must agree on every row.
        EXPECT_EQ(isChess960Position(c.text), !c.moves);
        MoveRecords moves;
        ASSERT_EQ(h.getMoves(index, c.text, 10, moves), S_OK);
        EXPECT_EQ(moves.size(), c.moves ? 1u : 0u);
    }
}

TEST(PolyglotBook, NoDescriptorOutlivesTheHandler) {
    const auto bin = oneEntryBook("polyglot_fds");

    struct Case {
        int opened;
        int closedFirst;
    };
    // Each case gives the number of opens and of early closes. Opening the same file again costs a
    // descriptor each time; early closes release theirs, and the destructor must release the rest.
    for (const Case c : {Case{1, 0}, Case{3, 0}, Case{3, 1}, Case{2, 2}}) {
        const std::size_t before = openDescriptors();
        {
            CPolyglotHandler h;
            std::vector<int> indexes;
            for (int i = 0; i < c.opened; ++i) {
                int index = -1;
                ASSERT_EQ(h.open(bin.string(), 0, &index), S_OK);
                indexes.push_back(index);
            }
            EXPECT_EQ(openDescriptors(), before + c.opened);
            MoveRecords moves;
            // The lookup uses the last index before any close, so that index is valid in every
            // case.
            ASSERT_EQ(h.getMoves(indexes.back(), kStartFen, 10, moves), S_OK);
            EXPECT_EQ(sans(moves), std::vector<std::string>{"e4 priority=3 TimesPlayed=1"});
            for (int i = 0; i < c.closedFirst; ++i) EXPECT_EQ(h.close(indexes[i]), S_OK);
            // The first index is already closed here, so closing it again fails.
            if (c.closedFirst) {
                EXPECT_EQ(h.close(indexes.front()), E_FAIL);
            }
        }
        // Leaving the block destroys the handler, after which the count must be back where it
        // started.
        EXPECT_EQ(openDescriptors(), before)
            << c.opened << " opened, " << c.closedFirst << " closed first";
    }
}

}  // namespace
}  // namespace zw::folianto
