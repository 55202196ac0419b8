// The binary game record: Save and Load, the raw strings, the compact position and
// the checks that keep damaged records out.
#include "zw/pgn/game_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "text_helpers.h"
#include "zw/stream.h"

namespace zw::test {
namespace {

// One game with a game comment, NAGs, a nested variation and both ratings. Several tests use it
// for round trips through text and record.
constexpr const char* kAnnotated =
    "[Event \"E\"]\n[Site \"S\"]\n[Date \"2001.02.03\"]\n[Round \"4\"]\n[White \"W\"]\n"
    "[Black \"B\"]\n[Result \"0-1\"]\n[WhiteElo \"2100\"]\n[BlackElo \"2200\"]\n"
    "[Opening \"Open\"]\n\n{game} 1. e4 $1 {first} e5 (1... c5 {sicilian} 2. Nf3 $2 $3 (2. c3 "
    "d5) 2... d6) 2. Nf3 Nc6 3. Bb5 a6 0-1";

// Gives every element a score and a clock, and sets the clocks at indices -2 and -1. The scores
// run -20, -13, -6, 1, ..., so both negative and positive values are stored.
void annotate(CPartitur& g) {
    std::int32_t n = 0;
    g.Count(&n);
    for (std::int32_t i = 0; i < n; ++i) {
        g.put_Scores(i, static_cast<std::int16_t>(i * 7 - 20));
        g.put_ClockTimes(i, i * 1000);  // format 1 keeps whole seconds
    }
    g.put_ClockTimes(-2, 123456);
    g.put_ClockTimes(-1, -5);
}

std::vector<std::uint16_t> chunkIds(std::string_view rec) {
    std::vector<std::uint16_t> ids;
    std::size_t p = 0;
    // Walks the chunk chain. Each chunk starts with a little-endian 16-bit id and a 16-bit length
    // that includes the 4-byte header, so bytes E9 03 read as id 1001.
    while (p + 4 <= rec.size()) {
        std::uint16_t id = static_cast<std::uint8_t>(rec[p]) | static_cast<std::uint8_t>(rec[p + 1])
                                                                   << 8;
        std::uint16_t len =
            static_cast<std::uint8_t>(rec[p + 2]) | static_cast<std::uint8_t>(rec[p + 3]) << 8;
        ids.push_back(id);
        // Id 0 ends the chain and is still listed. A length under 4 would not move p past the
        // header, so the walk stops there too.
        if (id == 0 || len < 4) break;
        p += len;
    }
    return ids;
}

TEST(GameRecord, SaveLoadReproducesTheGame) {
    struct Case {
        const char* name;
        std::int16_t format;
        const char* fen;  // start position, or null
        const char* moves;
    };
    const Case cases[] = {
        {"format 2, standard start", 2, nullptr, nullptr},
        {"format 1, standard start", 1, nullptr, nullptr},
        {"format 2, compact start with Black to move", 2, "r3k2r/8/8/8/4P3/8/8/R3K2R b Qk e3 0 1",
         "1... Kf8 {k} (1... O-O $4) 2. Ke2 Kg8"},
        {"format 1, snapshot start", 1, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         "1. O-O-O Kd8 (1... Kf8 {k}) 2. Kb1 $1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPartitur g;
        // With a FEN, the game is built from text and its comment is set afterwards. Otherwise
        // kAnnotated brings its own "{game}" comment.
        if (c.fen) {
            std::string pgn = std::string("[FEN \"") + c.fen + "\"]\n\n";
            pgn += c.moves;
            g.put_PGN(pgn);
            g.put_Comment("game");
        } else {
            g.put_PGN(kAnnotated);
        }
        g.put_GameFormat(c.format);
        annotate(g);
        std::string first = saved(g);

        CPartitur h;
        EXPECT_EQ(h.loadRecord(first), S_OK);
        std::int16_t format = 0;
        h.get_GameFormat(&format);
        EXPECT_EQ(format, c.format);
        std::string a, b;
        g.get_StartPosition(&a);
        h.get_StartPosition(&b);
        // For "... b Qk e3 0 1", the two rfind calls find the blanks before the last two fields,
        // so both sides compare as "... b Qk e3".
        if (c.fen && c.format == 2) {
            // The compact form keeps no move counters.
            EXPECT_EQ(a.substr(0, a.rfind(' ', a.rfind(' ') - 1)),
                      b.substr(0, b.rfind(' ', b.rfind(' ') - 1)));
        } else {
            EXPECT_EQ(a, b);
        }
        if (c.format == 1) {
            EXPECT_EQ(elementDump(h), elementDump(g));
        } else {
            // Format 2 keeps no clocks.
            std::int32_t n = 0;
            g.Count(&n);
            // g's clocks are reset to kClockUnknown so that both dumps match once h comes back
            // without clocks.
            for (std::int32_t i = 0; i < n; ++i) g.put_ClockTimes(i, kClockUnknown);
            EXPECT_EQ(elementDump(h), elementDump(g));
        }
        EXPECT_EQ(pgnOf(h), pgnOf(g));
        std::string comment;
        h.get_Comment(&comment);
        EXPECT_EQ(comment, "game");
        std::int32_t clock = 0;
        h.get_ClockTimes(-2, &clock);
        // The clock at index -2 survives only in format 1.
        EXPECT_EQ(clock, c.format == 1 ? 123456 : kClockUnknown);
        // Save, Load, Save: the same bytes.
        EXPECT_EQ(saved(h), first);
    }
}

TEST(GameRecord, ChunkOrderAndRawStrings) {
    CPartitur g;
    g.put_PGN(kAnnotated);
    std::string rec = saved(g);
    // Ids in writing order, ending with the end chunk 0. The default move format writes its moves
    // as 1011; format 1 writes 1006 instead and adds 1016.
    EXPECT_EQ(chunkIds(rec),
              (std::vector<std::uint16_t>{1001, 1001, 1002, 1004, 1005, 1014, 1015, 1003, 1011,
                                          1007, 1007, 1007, 1009, 1013, 0}));
    g.put_GameFormat(1);
    EXPECT_EQ(chunkIds(saved(g)),
              (std::vector<std::uint16_t>{1001, 1001, 1002, 1004, 1005, 1014, 1015, 1003, 1006,
                                          1007, 1007, 1007, 1009, 1013, 1016, 0}));
    CPartitur empty;
    // An empty game writes no 1007 or 1013 chunks but still writes its 1011 move chunk.
    EXPECT_EQ(chunkIds(saved(empty)),
              (std::vector<std::uint16_t>{1001, 1001, 1002, 1004, 1005, 1014, 1015, 1003, 1011,
                                          1009, 0}));

    CPartitur v;
    v.put_MoveText("1. e4 e5 (1... c5) 2. Nf3 *");
    std::string raw;
    EXPECT_EQ(v.get_RawGameData(&raw), S_OK);
    // Six bytes per element, with each marker counting as an element just like a move.
    ASSERT_EQ(raw.size(), 6u * 6u);  // e4 e5 ( c5 ) Nf3
    // Markers start 0xFF 0xFF. The third byte is 0 for the '(' at element 2 and 1 for the ')' at
    // element 4; these are the flags writeMoveText reads.
    EXPECT_EQ(raw.substr(12, 6), std::string("\xFF\xFF\x00\x00\x00\x80", 6));
    EXPECT_EQ(raw.substr(24, 6), std::string("\xFF\xFF\x01\x00\x00\x80", 6));
    // Squares hold the rank in the high nibble and the file in the low one: 0x14 is rank index 1,
    // file 4.
    EXPECT_EQ(raw[0], 0x14);  // e2
    EXPECT_EQ(raw[1], 0x34);  // e4
    // Raw moves can be read but not set. A raw start position, even of a single byte, is taken
    // with S_OK.
    EXPECT_EQ(v.put_RawGameData(raw), E_NOTIMPL);
    std::string start;
    EXPECT_EQ(v.get_RawStartPosition(&start), S_OK);
    ASSERT_EQ(start.size(), 70u);
    EXPECT_EQ(start[67], 0);  // White to move
    EXPECT_EQ(v.put_RawStartPosition("x"), S_OK);
}

TEST(GameRecord, CompactPosition) {
    CHSBRD pos{};
    ASSERT_EQ(chess::readFen("r3k2r/pp6/8/8/8/8/6PP/R3K2R b KQq - 0 1", pos), 0);
    std::string c = pgn::encodeCompactPosition(pos);
    // Three bytes plus one per piece, and the FEN has ten pieces.
    EXPECT_EQ(c.size(), 3u + 10u);
    CHSBRD back{};
    // Board, castling rights and side to move come back; color 1 is Black, as in the FEN.
    ASSERT_TRUE(pgn::decodeCompactPosition(c, back));
    EXPECT_EQ(std::memcmp(back.board, pos.board, 64), 0);
    EXPECT_EQ(back.castle, pos.castle);
    EXPECT_EQ(back.color, 1);
    EXPECT_TRUE(pgn::plausibleSnapshot(back));

    struct Bad {
        const char* name;
        std::string bytes;
    };
    std::string full = c;
    const Bad bad[] = {
        {"41 bytes", std::string(3, '\0') + std::string(38, '\x01')},
        {"too short", c.substr(0, 4)},
        {"a type's squares run past the end", c.substr(0, c.size() - 1) + "\x01"},
        {"bytes after the last type", c + "\x05"},
        {"two pieces on a square", std::string("\x00\x00\x20\x04\x84", 5)},
        {"unknown type bits", std::string("\x00\x00\x60\x04\x84", 5)},
    };
    // Each damaged form must be refused rather than turned into a board.
    for (const auto& b : bad) {
        CHSBRD out{};
        EXPECT_FALSE(pgn::decodeCompactPosition(b.bytes, out)) << b.name;
    }
    // Castling rights need king and rook at home; one king a side.
    // Read without castling rights, then granted all four.
    const char* implausible[] = {"r3k3/8/8/8/8/8/8/R3K2R w - - 0 1",
                                 "r3k2r/8/8/8/8/8/8/R4K1R w - - 0 1",
                                 "r3k2r/8/8/8/8/8/8/R3KK1R w - - 0 1"};
    // Each FEN reads, yet with castle set to 0 the snapshot must still be refused.
    for (const char* fen : implausible) {
        CHSBRD p{};
        ASSERT_EQ(chess::readFen(fen, p), 0) << fen;
        p.castle = 0;
        EXPECT_FALSE(pgn::plausibleSnapshot(p)) << fen;
    }
}

// A record of one chunk followed by the end chunk.
std::string withMoveRecord(std::uint16_t id, const std::string& record) {
    std::string out;
    pgn::appendChunk(out, id, record);
    pgn::appendEndChunk(out);
    return out;
}

// Seven header bytes: the result, two zero bytes, the element count as 16-bit little endian, the
// start kind and the move format. For example, n = 9999 becomes 0x0F 0x27.
std::string recordHeader(int result, int n, int kind, int format) {
    std::string h;
    h += static_cast<char>(result);
    h += std::string(2, '\0');
    h += static_cast<char>(n & 0xFF);
    h += static_cast<char>(n >> 8);
    h += static_cast<char>(kind);
    h += static_cast<char>(format);
    return h;
}

TEST(GameRecord, DamagedRecordsLeaveNoMovesOrCutThem) {
    CHSBRD initial{};
    chess::readFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", initial);
    std::string compact = pgn::encodeCompactPosition(initial);
    struct Case {
        const char* name;
        std::string bytes;
        const char* list;
    };
    // Codes in the sorted legal list of the initial position: e4 is e2 (0x14) to e4;
    // the list sorts by origin, then destination.
    CPartitur ref;
    ref.put_MoveText("1. e4 e5 2. Nf3");
    std::string good;
    // Each element's code is its index in the sorted legal move list. These bytes stand for e4, e5
    // and Nf3 only when played from the initial position.
    for (const SLST_4X& e : ref.elementsSnapshot()) good += static_cast<char>(e.code);
    const Case cases[] = {
        {"good record", withMoveRecord(1011, recordHeader(0, 3, 0, 2) + good), "e4 e5 Nf3"},
        {"1010 reads as format 2", withMoveRecord(1010, recordHeader(0, 3, 0, 2) + good),
         "e4 e5 Nf3"},
        {"n = 9999 without its elements", withMoveRecord(1011, recordHeader(0, 9999, 0, 2) + good),
         ""},
        {"n = 9999 in format 1", withMoveRecord(1006, recordHeader(0, 9999, 0, 1) + good), ""},
        {"n above 9999",
         withMoveRecord(1011, recordHeader(0, 10000, 0, 2) + std::string(10000, '\0')), ""},
        {"start kind 3", withMoveRecord(1011, recordHeader(0, 3, 3, 2) + good), ""},
        {"move format 3", withMoveRecord(1011, recordHeader(0, 3, 0, 3) + good), ""},
        {"compact position of 41 bytes",
         withMoveRecord(1011, recordHeader(0, 3, 2, 2) + good + compact +
                                  std::string(41 - compact.size(), '\x01')),
         ""},
        {"compact position of 4 bytes",
         withMoveRecord(1011, recordHeader(0, 3, 2, 2) + good + "\x00\x00\x20\xA0"), ""},
        {"snapshot cut short",
         withMoveRecord(1006, recordHeader(0, 0, 1, 1) + std::string(70, '\0')), ""},
        {"snapshot without kings",
         withMoveRecord(1006, recordHeader(0, 0, 1, 1) + std::string(74, '\0')), ""},
        {"move record shorter than its header", withMoveRecord(1011, "\x00\x00\x00\x03"), ""},
        {"a code beyond the legal list cuts the game",
         withMoveRecord(1011, recordHeader(0, 3, 0, 2) + good.substr(0, 2) + "\xC8"), "e4 e5"},
        {"an open variation is closed",
         withMoveRecord(1011, recordHeader(0, 4, 0, 2) + good.substr(0, 2) + "\xFE" + good[1]),
         "e4 e5 ( e5 )"},
        {"an empty variation is dropped",
         withMoveRecord(1011, recordHeader(0, 4, 0, 2) + good.substr(0, 2) + "\xFE\xFF"), "e4 e5"},
        {"a ) without ( ends the game",
         withMoveRecord(1011, recordHeader(0, 3, 0, 2) + good.substr(0, 2) + "\xFF"), "e4 e5"},
        {"a ( first ends the game",
         withMoveRecord(1011, recordHeader(0, 2, 0, 2) + "\xFE" + good[0]), ""},
    };
    // loadRecord returns S_OK in every case. Damage shows only as fewer moves or none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPartitur g;
        EXPECT_EQ(g.loadRecord(c.bytes), S_OK);
        EXPECT_EQ(listText(g), c.list);
        std::string pgn = pgnOf(g);  // usable afterwards
        EXPECT_FALSE(pgn.empty());
    }
}

TEST(GameRecord, ChunksWhoseLengthsLie) {
    CPartitur src;
    src.put_PGN(kAnnotated);
    std::string rec = saved(src);
    // Every prefix loads without harm; lengths that lie stop the reading.
    for (std::size_t cut = 0; cut < rec.size(); cut += 3) {
        CPartitur g;
        EXPECT_EQ(g.loadRecord(std::string_view(rec).substr(0, cut)), S_OK);
        pgnOf(g);
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Id 1001 with length 0, which is below the 4-byte header.
    std::string lenZero("\xE9\x03\x00\x00", 4);
    // Length 0xFFFF, while only two bytes follow the header.
    std::string lenHuge("\xE9\x03\xFF\xFF\x00W", 6);
    std::string dateWrong;
    pgn::appendChunk(dateWrong, 1003, std::string(7, '\x01'));
    std::string scoresWrong;
    pgn::appendChunk(scoresWrong, 1013, std::string(1, '\x01'));
    std::string annotationFar;
    // The annotation names element 0xFFFF, beyond any element of the game.
    pgn::appendChunk(annotationFar, 1007, std::string("\xFF\xFF$1 far\0", 10));
    std::string longText;
    pgn::appendChunk(longText, 1005, std::string(1100, 'e') + '\0');
    const Case cases[] = {
        {"length below the header", lenZero + rec},
        {"length past the end", lenHuge},
        {"date of the wrong length", dateWrong + rec},
        {"scores of the wrong length", scoresWrong},
        {"annotation for a far element", annotationFar + rec},
        {"text over 1023 bytes", longText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPartitur g;
        EXPECT_EQ(g.loadRecord(c.bytes), S_OK);
        std::string event;
        g.get_Event(&event);
        // Whatever was read, the event stays under 1024 bytes.
        EXPECT_LT(event.size(), 1024u);
        pgnOf(g);
        saved(g);
    }
    // Long tag values are cut on saving so that they load again.
    CPartitur g;
    g.put_Event(std::string(2000, 'e'));
    CPartitur h;
    h.loadRecord(saved(g));
    std::string event;
    h.get_Event(&event);
    // 2000 characters are saved as 1022, and those load back whole.
    EXPECT_EQ(event, std::string(1022, 'e'));
}

// The record without the chunks of one id, as a reader that predates them wrote it.
std::string withoutChunk(std::string_view rec, std::uint16_t drop) {
    std::string out;
    std::size_t p = 0;
    while (p + 4 <= rec.size()) {
        const std::uint16_t id =
            static_cast<std::uint8_t>(rec[p]) | static_cast<std::uint8_t>(rec[p + 1]) << 8;
        const std::uint16_t len =
            static_cast<std::uint8_t>(rec[p + 2]) | static_cast<std::uint8_t>(rec[p + 3]) << 8;
        // The end chunk is copied as its 4-byte header whatever its length field says; every other
        // kept chunk is copied whole, by its length.
        if (id != drop) out.append(rec.substr(p, id == 0 ? 4 : len));
        if (id == 0 || len < 4) break;
        p += len;
    }
    return out;
}

TEST(GameRecord, FenStartKeepsItsMoveNumber) {
    const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 3 10";
    CPartitur g;
    g.put_PGN("[FEN \"" + fen + "\"]\n\n10... c5 11. Nf3 {n} Nc6 *");
    // Numbering starts from the FEN's move 10, and the Black move after a comment is numbered
    // again.
    EXPECT_EQ(moveTextOf(g), "10... c5 11. Nf3 {n} 11... Nc6 *\n\n");
    for (std::int16_t format : {1, 2}) {
        g.put_GameFormat(format);
        const std::string rec = saved(g);
        CPartitur h;
        ASSERT_EQ(h.loadRecord(rec), S_OK);
        std::string start, now;
        h.get_StartPosition(&start);
        EXPECT_EQ(start, fen) << "format " << format;
        h.put_CurrentMoveIndex(1);
        h.get_Position(&now);
        // The halfmove clock restarts at the pawn move c5 and Nf3 makes it 1. The move number is
        // 11 after Black's tenth move.
        EXPECT_EQ(now, "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 11")
            << "format " << format;
        EXPECT_EQ(moveTextOf(h), moveTextOf(g)) << "format " << format;
    }
    // A compact start saved without its counters starts at move 1, not 0.
    g.put_GameFormat(2);
    CPartitur old;
    // Without the counters chunk, the compact start gets counters 0 and 1, so the moves are
    // numbered from 1.
    ASSERT_EQ(old.loadRecord(withoutChunk(saved(g), pgn::kChunkStartCounters)), S_OK);
    std::string start;
    old.get_StartPosition(&start);
    EXPECT_EQ(start, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(moveTextOf(old), "1... c5 2. Nf3 {n} 2... Nc6 *\n\n");
}

// Every tag and comment comes back as given, through the text and through the
// record in either move format.
TEST(GameRecord, KeepsEveryTagAndComment) {
    const std::string in =
        "[Event \"E\"]\n[Site \"S\"]\n[Date \"2014.08.30\"]\n[Round \"9.9\"]\n[White \"W\"]\n"
        "[Black \"B\"]\n[Result \"0-1\"]\n[ECO \"A00\"]\n[WhiteElo \"1895\"]\n[BlackElo \"0\"]\n"
        "[TimeControl \"40/7200\"]\n[Time \"12:34:56\"]\n[Annotator \"Me \\\"x\\\"\"]\n"
        "[Opening \"Op\"]\n[Setup \"0\"]\n[ECO \"A01\"]\n\n"
        "{a} {b} 1. e4 {c} $1 {d} ( {p} {q} 1. d4 {e} {f} ) 1... e5 0-1\n";
    // The roster comes first with Time after Date, then WhiteElo and Opening, then the extra tags
    // in reading order. A repeated ECO keeps its first place with the last value. BlackElo "0"
    // returns among the extras because a zero rating writes no roster tag. Setup "0" is dropped,
    // and adjacent comments are joined as {a b}.
    const std::string out =
        "[Event \"E\"]\n[Site \"S\"]\n[Date \"2014.08.30\"]\n[Time \"12:34:56\"]\n"
        "[Round \"9.9\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"0-1\"]\n"
        "[WhiteElo \"1895\"]\n[Opening \"Op\"]\n[ECO \"A01\"]\n[BlackElo \"0\"]\n"
        "[TimeControl \"40/7200\"]\n"
        "[Annotator \"Me \\\"x\\\"\"]\n\n{a b}\n1. e4 $1  {c d} ( {p q} 1. d4 {e f} ) 1... e5 "
        "0-1\n\n";
    CPartitur g;
    g.put_PGN(in);
    EXPECT_EQ(pgnOf(g), out);
    std::string opening;
    g.get_Opening(&opening);
    EXPECT_EQ(opening, "Op");  // ECO stays a tag of its own
    for (std::int16_t format : {1, 2}) {
        g.put_GameFormat(format);
        CPartitur h;
        ASSERT_EQ(h.loadRecord(saved(g)), S_OK);
        EXPECT_EQ(pgnOf(h), out) << "format " << format;
        // Older readers skip the tag chunks and still find everything else.
        CPartitur old;
        // Dropping the tag chunks leaves no extra tags but the same moves.
        ASSERT_EQ(old.loadRecord(withoutChunk(saved(g), pgn::kChunkTag)), S_OK);
        EXPECT_TRUE(old.extraTags().empty());
        EXPECT_EQ(listText(old), listText(g));
    }
    // A time the packed form cannot hold (odd seconds) stays as written.
    CPartitur odd;
    odd.put_PGN("[Time \"12:34:57\"]\n\n1. e4 *");
    std::string time;
    odd.get_Time(&time);
    // The odd-second time is not kept in the Time field, which reads 0:00:00. It goes to the extra
    // tags instead and is written back from there.
    EXPECT_EQ(time, "0:00:00");
    EXPECT_EQ(odd.extraTags(), (pgn::TagList{{"Time", "12:34:57"}}));
    CPartitur back;
    back.loadRecord(saved(odd));
    EXPECT_EQ(pgnOf(back), pgnOf(odd));
    EXPECT_NE(pgnOf(odd).find("[Time \"12:34:57\"]"), std::string::npos);
}

TEST(GameRecord, StreamPersistence) {
    CPartitur g;
    g.put_PGN(kAnnotated);
    // A game just read from text is dirty, and saving with true clears that.
    EXPECT_EQ(g.IsDirty(), S_OK);
    auto stream = MemoryStream::create();
    EXPECT_EQ(g.Save(stream.get(), true), S_OK);
    EXPECT_EQ(g.IsDirty(), S_FALSE);
    const char tail[] = "after";
    std::size_t n = 0;
    stream->write(tail, 5, &n);
    // A null stream is refused with E_POINTER.
    EXPECT_EQ(g.Save(nullptr, false), E_POINTER);

    // Load reads the record and no further: what follows in the stream stays.
    stream->seek(0, SeekOrigin::Begin, nullptr);
    CPartitur h;
    // Load stops at the record's end chunk, leaving the bytes after it unread.
    EXPECT_EQ(h.Load(stream.get()), S_OK);
    char rest[8] = {};
    stream->read(rest, sizeof rest, &n);
    EXPECT_EQ(std::string(rest, n), "after");
    EXPECT_EQ(pgnOf(h), pgnOf(g));
    // InitNew empties the game, so no moves remain.
    EXPECT_EQ(h.InitNew(), S_OK);
    EXPECT_EQ(listText(h), "");
    EXPECT_EQ(h.Load(nullptr), E_POINTER);
}

}  // namespace
}  // namespace zw::test
