/*
 * Checks that a book stores and finds moves by board position. Hand-built book files, keyed the
 * way each header revision expects, test whether the castle part of a key uses the raw castle byte
 * or the castling rights. Whole opening lines are then added through addLine and read back
 * position by position, compared with a model built by replaying the same lines, so transpositions
 * must merge into one position. Other tests store castling, en passant and promotion moves and
 * read back their encoding. The last test parses line texts in several notations, including
 * bad-move marks and illegal moves, and adds only the last plies of a line.
 */
#include "zw/book/book_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "book_test_util.h"
#include "zw/chess/notation.h"

namespace zw::book {
namespace {

// key32 from the snapshot alone (no incremental updates), by either castling rule.
std::uint32_t scratchKey32(const CHSBRD& p, bool castleRights) {
    // The 32-bit key is the XOR of one table value per occupied square and one castle term, with a
    // final complement for the side to move.
    std::uint32_t k = 0;
    // Squares are scanned 0..63 and converted to the 0x88 layout the piece index takes: sq 12 is
    // rank 1, file 4, giving (1 << 4) | 4 = 0x14.
    for (int sq = 0; sq < 64; ++sq)
        if (p.board[sq])
            k ^= chess::kKeyTable32[chess::pieceKeyIndex(((sq / 8) << 4) | (sq % 8), p.board[sq])];
    // With the rights rule the castle term comes from castleRights(p.castle); otherwise the raw
    // byte is read as signed, so 0xBB gives 1024 - 69 = 955 as the table index below.
    const int castle =
        castleRights ? chess::castleRights(p.castle) : static_cast<std::int8_t>(p.castle);
    k ^= chess::kKeyTable32[1024 + castle];
    // A nonzero color complements every bit, so the two sides to move of one placement never share
    // a key32.
    return p.color ? ~k : k;
}

// Only key32 depends on the castle rule; key16 comes from keysOf either way, so keys built by the
// two rules differ in their 32-bit part alone.
PositionKey scratchKey(const chess::ChessPosition& board, bool castleRights) {
    CHSBRD p{};
    board.getPosition(p);
    return {scratchKey32(p, castleRights), chess::keysOf(p).key16};
}

// One position of a hand-built book and the single move stored for it.
struct HandBlock {
    PositionKey key;
    std::uint16_t move;
};

// A standard book of 512-byte records and 1024 slots, one chain record per used slot.
std::vector<std::uint8_t> handBuiltBook(const char revision[2],
                                        const std::vector<HandBlock>& blocks) {
    // Record 0 holds the header, record 1 the description, records 2 to 5 the index of 1024
    // two-byte slots (2048 bytes), so chain records start at 6; with three used slots the file has
    // 9 records of 512 bytes.
    constexpr int kSize = 512, kFirstChain = 6;
    std::map<std::uint32_t, std::vector<HandBlock>> bySlot;
    // The slot is the low ten bits of key32; the ordered map hands out chain records in increasing
    // slot order, and all blocks of a slot must fit in one record, which holds at most 50 ten-byte
    // blocks in the 508 bytes after its 4 link bytes.
    for (const auto& b : blocks) bySlot[b.key.key32 & 1023].push_back(b);
    const int records = kFirstChain + static_cast<int>(bySlot.size());
    std::vector<std::uint8_t> file(static_cast<std::size_t>(records) * kSize, 0);
    BOOKHEADER h{};
    std::memcpy(h.magic, "BK", 2);
    std::memcpy(h.revision, revision, 2);
    h.recordSize = kSize;
    h.recordCount = static_cast<std::uint16_t>(records);
    h.descriptionRecord = 1;
    h.reserved12 = 1;
    h.firstIndexRecord = 2;
    h.indexEntries = 1024;
    h.indexMask = 1023;
    // Each block carries exactly one move, so the position and move counts are equal.
    h.positionCount = static_cast<std::uint32_t>(blocks.size());
    h.moveCount = static_cast<std::uint32_t>(blocks.size());
    std::memcpy(file.data(), &h, sizeof h);
    // The description text begins 4 bytes into record 1 and is copied with its terminating zero.
    std::memcpy(file.data() + kSize + 4, "No comment", 11);
    int record = kFirstChain;
    for (const auto& [slot, list] : bySlot) {
        // The index entry of a slot, in record 2 at two bytes per slot, names its chain record;
        // the record's next and previous links in its first 4 bytes stay zero, so the chain ends
        // there.
        putU16(file.data() + 2 * kSize + slot * 2, static_cast<std::uint16_t>(record));
        std::uint8_t* p = file.data() + static_cast<std::size_t>(record) * kSize + 4;
        for (const auto& b : list) {
            // Each 10-byte block is key16, key32, the stored move, a zero byte at offset 8 and the
            // flags at offset 9, where kFlagLast marks the position's only move as its last.
            putU16(p, b.key.key16);
            putU32(p + 2, b.key.key32);
            putU16(p + 6, b.move);
            p[9] = kFlagLast;
            p += 10;
        }
        ++record;
    }
    return file;
}

// A position reached by the moves and the move stored there; the list only holds castle bytes
// whose raw and rights values differ, so a key built by the wrong rule cannot match.
struct KeyedPosition {
    const char* moves;  // from the initial position
    const char* stored;
};
// Every castle byte here differs from its rights number; the last two are
// negative as signed bytes.
const KeyedPosition kKeyedPositions[] = {
    {"", "e4"},                                           // castle 0x00, rights 15
    {"e4 e5 Ke2 Ke7", "Ke1"},                             // 0x22, rights 0
    {"e4 e5 Nf3 Nc6 Bc4 Bc5 O-O", "Nf6"},                 // 0x0B, rights 12
    {"e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6 d3 O-O", "Bg5"},      // 0xBB, rights 0
    {"d4 d5 Nc3 Nc6 Bf4 Bf5 Qd2 Qd7 O-O-O O-O-O", "e3"},  // 0xEE, rights 0
};

// For each revision and each way of building keys, the book must report which rule it uses and
// find a stored move only when the build rule matches the revision's rule.
TEST(BookBoard, OldRevisionKeysUseTheRawCastleByte) {
    struct Revision {
        char bytes[2];
        bool castleRights;
    };
    // Revisions "20" and "15" take the raw castle byte; "30" and the last one take castling
    // rights.
    const Revision revisions[] = {
        {{'2', '0'}, false}, {{'1', '5'}, false}, {{'3', '0'}, true}, {{'\xB0', '0'}, true}};
    test::TempDir dir;
    const std::string path = dir.file("old.bk");
    for (const auto& rev : revisions) {
        for (const bool builtWithRights : {false, true}) {
            SCOPED_TRACE(std::string(rev.bytes, 2) + (builtWithRights ? " rights" : " raw"));
            std::vector<HandBlock> blocks;
            for (const auto& kp : kKeyedPositions) {
                BookLine line;
                ASSERT_EQ(line.playMoves(kp.moves), S_OK) << kp.moves;
                const auto& b = line.board();
                // Guards the premise of the test: if both castle values were equal, a book built
                // by the wrong rule would still match.
                ASSERT_NE(chess::castleRights(b.castleByte()),
                          static_cast<std::int8_t>(b.castleByte()));
                BookLine next = line;
                ASSERT_EQ(next.play(kp.stored), S_OK);
                blocks.push_back(
                    {scratchKey(b, builtWithRights), storedMoveOf(next.moves().back())});
            }
            test::writeFile(path, handBuiltBook(rev.bytes, blocks));
            CBook book;
            ASSERT_EQ(book.open(path, kOpenRead), kOpenOk);
            EXPECT_EQ(book.usesCastleRights(), rev.castleRights);
            // With mismatched rules every castle term differs, so every lookup must come back
            // empty instead of finding a wrong move.
            const bool match = builtWithRights == rev.castleRights;
            for (const auto& kp : kKeyedPositions) {
                BookLine line;
                ASSERT_EQ(line.playMoves(kp.moves), S_OK);
                const auto found = readBoardMoves(book, line.board());
                if (!match) {
                    EXPECT_TRUE(found.empty()) << kp.moves;
                    continue;
                }
                ASSERT_EQ(found.size(), 1u) << kp.moves;
                ASSERT_EQ(line.play(kp.stored), S_OK);
                EXPECT_TRUE(chess::sameMove(found[0].move, line.moves().back())) << kp.moves;
                // The hand-built flags byte holds only kFlagLast, and the reader reports priority
                // 3 for such an entry.
                EXPECT_EQ(found[0].priority, 3);
            }
        }
    }
}

// The position as a book tells positions apart: placement, side and the castle
// value of its key (no en passant, no clocks).
std::string bookPositionId(const chess::ChessPosition& board, bool castleRights) {
    // En passant and clocks never enter the id: the FEN is cut after its second field, leaving
    // placement and side to move, and the castle value by the chosen rule is appended, as in
    // "<placement> w 15".
    CHSBRD p{};
    board.getPosition(p);
    p.castle = 0xFF;
    p.ep_flag = 0;
    const std::string fen = chess::writeFen(p);
    const int castle = castleRights ? chess::castleRights(board.castleByte()) : board.castleByte();
    return fen.substr(0, fen.find(' ', fen.find(' ') + 1)) + " " + std::to_string(castle);
}

// Patches the revision of a freshly created, closed book.
void setRevision(const std::string& path, const char* revision) {
    // Bytes 2 and 3 of the file are the header's revision, right after the two magic bytes; the
    // book must be closed so the patched file is what the next open reads.
    auto bytes = test::readFile(path);
    std::memcpy(bytes.data() + 2, revision, 2);
    test::writeFile(path, bytes);
}

// Lines sharing positions must give one position per distinct id, holding the union of the moves
// played from it, in each format and revision, opened directly or in memory.
TEST(BookBoard, LinesWithTranspositionsReadBackPerPosition) {
    const char* const lines[] = {
        "1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 4. e3 O-O 5. Bd3 d5",
        "1. c4 e6 2. Nc3 Nf6 3. d4 Bb4 4. Qc2",
        "1. Nf3 Nf6 2. c4 e6 3. Nc3 d5 4. d4 Be7",
        "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6",
        "1. Nf3 c5 2. e4 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 g6",
        "1. e4 e5 2. Ke2 Ke7 3. Ke1 Ke8 4. Nf3 Nc6 5. Bb5",
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 O-O",
    };
    struct Config {
        const char* format;
        const char* revision;
        std::uint32_t mode;
    };
    const Config configs[] = {{"ZWSTD", "30", 0},
                              {"ZWSTD2", "30", kOpenMemory},
                              {"ZWSTD", "20", kOpenMemory},
                              {"ZWSTD2", "20", 0}};
    test::TempDir dir;
    for (const auto& c : configs) {
        SCOPED_TRACE(std::string(c.format) + " revision " + c.revision);
        // Revisions from '3' up key positions by castling rights, as in the first test, so the
        // model's ids follow the same rule.
        const bool rights = c.revision[0] >= '3';
        // Expected moves per position, from replaying the lines on the core.
        std::map<std::string, std::set<std::uint16_t>> model;
        // modelMoves counts only first insertions, so a move reached again adds nothing: 1.d4 Nf6
        // 2.c4 e6 3.Nc3 and 1.c4 e6 2.Nc3 Nf6 3.d4 reach one position with Black to move.
        std::size_t modelMoves = 0;
        for (const char* text : lines) {
            BookLine line;
            ASSERT_EQ(line.playMoves(text), S_OK) << text;
            BookLine replay;
            for (const EVAR& m : line.moves()) {
                const std::string id = bookPositionId(replay.board(), rights);
                modelMoves += model[id].insert(storedMoveOf(m)).second;
                ASSERT_EQ(replay.play(m), S_OK);
            }
        }
        const std::string path = dir.file("t.bk");
        {
            CBook b;
            ASSERT_EQ(b.create(path, c.format), S_OK);
            ASSERT_EQ(b.close(), S_OK);
        }
        // The empty book is created with its default revision and rewritten to the configured one
        // before any position is added.
        setRevision(path, c.revision);
        CBook b;
        ASSERT_EQ(b.open(path, c.mode), kOpenOk);
        for (const char* text : lines) {
            BookLine line;
            ASSERT_EQ(line.playMoves(text), S_OK);
            // Each line is added with the result bits 1 << kLineResultShift; the counts checked
            // below depend only on which positions and moves exist.
            ASSERT_EQ(addLine(b, line, 0, 1u << kLineResultShift), S_OK) << text;
        }
        ASSERT_EQ(b.close(), S_OK);
        // Reopening read-only checks what actually reached the file, in memory mode as well.
        ASSERT_EQ(b.open(path, kOpenRead), kOpenOk);
        EXPECT_EQ(b.positionCount(), model.size());
        EXPECT_EQ(b.moveCount(), modelMoves);
        for (const char* text : lines) {
            BookLine line;
            ASSERT_EQ(line.playMoves(text), S_OK);
            const std::vector<EVAR> moves = line.moves();
            BookLine replay;
            for (const EVAR& m : moves) {
                std::set<std::uint16_t> read;
                // Before each ply, the moves read for the current board must equal the model's set
                // for its id, so a move added by one line shows up in every line that transposes
                // into that position.
                for (const BookMove& bm : readBoardMoves(b, replay.board()))
                    read.insert(storedMoveOf(bm.move));
                EXPECT_EQ(read, model[bookPositionId(replay.board(), rights)])
                    << text << " before ply " << replay.size() + 1;
                ASSERT_EQ(replay.play(m), S_OK);
            }
        }
    }
}

// Castling both ways, en passant for each side, and promotions with and without capture must be
// stored as the given 16-bit value and read back with the given flags and squares.
TEST(BookBoard, SpecialMovesAreStoredAndReadBack) {
    struct Case {
        const char* fen;  // nullptr: initial position
        const char* moves;
        const char* last;  // the move stored
        std::uint16_t stored;
        std::uint8_t flags;  // flags of the move read back
    };
    const Case cases[] = {
        {nullptr, "e4 e5 Nf3 Nc6 Bc4 Bc5", "O-O", 0x0604, 0x86},
        {nullptr, "d4 d5 Nc3 Nc6 Bf4 Bf5 Qd2 Qd7", "O-O-O", 0x0204, 0x86},
        {nullptr, "d4 d5 Nc3 Nc6 Bf4 Bf5 Qd2 Qd7 O-O-O", "O-O-O", 0x7274, 0x86},
        {nullptr, "e4 a6 e5 d5", "exd6", 0x5344, 0x09},
        {nullptr, "d4 Nf6 d5 e5", "dxe6", 0x5443, 0x09},
        {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "", "bxa1=N", 0xA011, 0x21},
        {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "", "b1=Q", 0xD111, 0x51},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "", "e8=R", 0xC464, 0x41},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "", "axb8=B", 0xB160, 0x31},
    };
    test::TempDir dir;
    for (const char* format : {"ZWSTD", "ZWSTD2"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format) + " " + c.moves + " " + c.last);
            CBook b;
            // Creating over the same file name starts each case on an empty book.
            ASSERT_EQ(b.create(dir.file("s.bk"), format), S_OK);
            BookLine line;
            if (c.fen) {
                ASSERT_EQ(line.setFen(c.fen), S_OK);
            }
            ASSERT_EQ(line.playMoves(c.moves), S_OK);
            BookLine before = line;
            ASSERT_EQ(line.play(c.last), S_OK);
            // The ply count 1 adds only the last move, so the book holds a single entry, at the
            // position before it.
            ASSERT_EQ(addLine(b, line, 0, 0, 1), S_OK);
            const PositionKey key = bookKeyOf(b, before.board());
            const auto entries = b.readMoves(key.key32, key.key16);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].move, c.stored);
            const auto read = readBoardMoves(b, before.board());
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0].move.flags, c.flags);
            EXPECT_EQ(read[0].move.from & 0x77, line.moves().back().from);
            EXPECT_EQ(read[0].move.to & 0x77, line.moves().back().to);
        }
    }
}

// playMoves accepts move numbers, a result inside the text and coordinate notation; on an illegal
// or unparsable move it returns E_INVALIDARG but keeps the plies played before it, and that
// partial line is added and deleted like any other.
TEST(BookBoard, LineTextsAndPartialLines) {
    struct Case {
        const char* text;
        Status status;
        std::size_t plies;
        int bad;  // index of the ply marked bad, -1 none
    };
    const Case cases[] = {
        {"1. e4 e5 2. Nf3", S_OK, 3, -1},
        {"1.e4 e5 2.Nf3 Nc6 1-0 3. Bb5", S_OK, 4, -1},
        {"e2e4 e7e5 g1f3 {??} b8c6", S_OK, 4, 2},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb6", E_INVALIDARG, 4, -1},
        {"1. e4 e5 2. N3", E_INVALIDARG, 2, -1},
        {"1. e4 e5 2. e8=Q", E_INVALIDARG, 2, -1},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BookLine line;
        EXPECT_EQ(line.playMoves(c.text), c.status);
        ASSERT_EQ(line.size(), c.plies);
        CBook b;
        ASSERT_EQ(b.create(dir.file("l.bk"), "ZWSTD"), S_OK);
        ASSERT_EQ(addLine(b, line, 0, 0), S_OK);
        // plies(b) gives each ply's key, side to move and bad mark; ply 0 is White's because every
        // case starts from the initial position, and a bad ply's single entry must be stored gray.
        const auto plies = line.plies(b);
        for (std::size_t i = 0; i < plies.size(); ++i) {
            EXPECT_EQ(plies[i].badMove, static_cast<int>(i) == c.bad);
            EXPECT_EQ(plies[i].whiteMoves, i % 2 == 0);
            const auto entries = b.readMoves(plies[i].key.key32, plies[i].key.key16);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(isGray(entries[0].flags), static_cast<int>(i) == c.bad);
        }
        // Every ply of these lines reaches a new position, so positions equal plies, and deleting
        // the line must bring both counters back to zero.
        EXPECT_EQ(b.positionCount(), c.plies);
        ASSERT_EQ(deleteLine(b, line), S_OK);
        EXPECT_EQ(b.positionCount(), 0u);
        EXPECT_EQ(b.moveCount(), 0u);
        ASSERT_EQ(b.close(), S_OK);
    }
    // Only the last plies of a line, as the ply count asks.
    BookLine line;
    // With a ply count of 2 only Nc6 and Bb5 are added, from the positions after e4 e5 Nf3 and
    // after e4 e5 Nf3 Nc6.
    ASSERT_EQ(line.playMoves("e4 e5 Nf3 Nc6 Bb5"), S_OK);
    CBook b;
    ASSERT_EQ(b.create(dir.file("p.bk"), "ZWSTD"), S_OK);
    ASSERT_EQ(addLine(b, line, 0, 0, 2), S_OK);
    EXPECT_EQ(b.positionCount(), 2u);
    BookLine replay;
    ASSERT_EQ(replay.playMoves("e4 e5 Nf3"), S_OK);
    ASSERT_EQ(readBoardMoves(b, replay.board()).size(), 1u);
    // One ply back, before Nf3, nothing was stored.
    ASSERT_TRUE(replay.undo());
    EXPECT_TRUE(readBoardMoves(b, replay.board()).empty());
}

}  // namespace
}  // namespace zw::book
