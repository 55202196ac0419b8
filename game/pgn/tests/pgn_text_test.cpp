// PGN and movetext through the game object: reading, writing and their round trips.
#include <gtest/gtest.h>

#include <sstream>

#include "text_helpers.h"
#include "zw/pgn/pgn_reader.h"
#include "zw/pgn/pgn_split.h"
#include "zw/pgn/pgn_writer.h"

namespace zw::test {
namespace {

// Tag section the writer is expected to produce for a game with no tags read. The FEN test
// compares against it to show that a refused FEN adds neither a Setup nor a FEN tag.
constexpr const char* kBlankTags =
    "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
    "[Black \"?\"]\n[Result \"*\"]\n\n";

TEST(PgnText, MovetextReadingAndWriting) {
    // Each case has three parts: the input movetext, the element list expected after reading, and
    // the text that get_MoveText is expected to write back. In that list, brackets stand for the
    // variation markers.
    struct Case {
        const char* name;
        const char* in;
        const char* list;     // elements after reading
        const char* written;  // MoveText get
    };
    // The written text always ends in "*" and a blank line, because put_MoveText is given no
    // result tag. A result token in the input only ends the reading; it is never written into the
    // movetext.
    const Case cases[] = {
        {"variation round trip", "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *", "e4 e5 ( c5 Nf3 ) Nf3",
         "1. e4 e5 ( 1... c5 2. Nf3 ) 2. Nf3 *\n\n"},
        {"NAGs after the move", "1. e4 $1 $14 e5", "e4 e5", "1. e4 $1 $14  e5 *\n\n"},
        {"a % line is skipped", "1. e4\n%1. d4 junk Qxx9\ne5 2. Nf3", "e4 e5 Nf3",
         "1. e4 e5 2. Nf3 *\n\n"},
        {"% only counts at a line start", "1. e4 % e5", "e4 e5", "1. e4 e5 *\n\n"},
        {"comment numbers the next black move", "1. e4 {good} e5", "e4 e5",
         "1. e4 {good} 1... e5 *\n\n"},
        {"comment right after ( goes to the marker", "1. e4 ({or} 1. d4) 1... e5", "e4 ( d4 ) e5",
         "1. e4 ( {or} 1. d4 ) 1... e5 *\n\n"},
        {"sibling variations", "1. e4 e5 (1... c5) (1... e6) 2. Nf3", "e4 e5 ( c5 ) ( e6 ) Nf3",
         "1. e4 e5 ( 1... c5 ) ( 1... e6 ) 2. Nf3 *\n\n"},
        {"nested variation", "1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3",
         "e4 e5 ( c5 Nf3 ( c3 d5 ) d6 ) Nf3",
         "1. e4 e5 ( 1... c5 2. Nf3 ( 2. c3 d5 ) 2... d6 ) 2. Nf3 *\n\n"},
        {"stop at an unplayable move keeps what came before", "1. e4 e5 2. Ke3 Nc6", "e4 e5",
         "1. e4 e5 *\n\n"},
        {"stop at a result", "1. e4 1-0 e5", "e4", "1. e4 *\n\n"},
        {"0-1 stops as an unplayable move", "1. e4 0-1 e5", "e4", "1. e4 *\n\n"},
        {"stop at a stray )", "1. e4 ) e5", "e4", "1. e4 *\n\n"},
        {"stop at an open comment", "1. e4 {never closed e5", "e4", "1. e4 *\n\n"},
        {"annotations and other letters are skipped", "1.e4!? e5?! 2.Nf3!! Nc6 ; x",
         "e4 e5 Nf3 Nc6", "1. e4 e5 2. Nf3 Nc6 *\n\n"},
        {"a NAG after a variation closes back onto a marker is not written onto a move",
         "1. d4 h5 ((h3)) $3", "d4 ( h3 ) h5", "1. d4 ( 1. h3 ) 1... h5 *\n\n"},
        {"castling with zeros and mate marks", "1.e4 e5 2.Bc4 Nc6 3.Qh5 Nf6 4.Qxf7# ",
         "e4 e5 Bc4 Nc6 Qh5 Nf6 Qxf7#", "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# *\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPartitur g;
        // Every case, including those that stop at an unplayable move, an open comment or a stray
        // ")", expects S_OK. So a stop is reported through lastRead(), not through the return
        // code.
        EXPECT_EQ(g.put_MoveText(c.in), S_OK);
        EXPECT_EQ(listText(g), c.list);
        EXPECT_EQ(moveTextOf(g), c.written);
    }
}

// Movetext in the letters typed moves accept reads as those moves; a word of
// letters that is no move stops the game there instead of losing its letter.
TEST(PgnText, PieceLettersOfEveryNotationAndUnknownWords) {
    using R = pgn::StopReason;
    // For a complete read, reason is Result and stoppedAt is the closing "*" or "1-0". Otherwise
    // stoppedAt is the word that stopped the reading, and the moves before it stay in the list.
    const struct {
        const char* text;
        const char* list;
        R reason;
        const char* stoppedAt;
    } cases[] = {
        {"1. e4 e5 2. Sf3 Sc6 3. Lb5 a6 4. o-o *", "e4 e5 Nf3 Nc6 Bb5 a6 O-O", R::Result, "*"},
        {"1. e4 e5 2. Pf3 Pc6 3. Lb5 Pf6 4. Dxe5+ *", "e4 e5 Nf3 Nc6 Bb5 Nf6", R::Unplayable,
         "Dxe5+"},
        {"1. d4 d5 2. c4 e6 3. Sc3 Sf6 4. Lg5 Le7 5. e3 O-O 6. Tc1 *",
         "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Rc1", R::Result, "*"},
        {"1. e4 e5 2. Xf3 Nc6 *", "e4 e5", R::UnknownToken, "Xf3"},
        {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Zh5 *", "e4 e5 Nf3 Nc6 Bc4", R::UnknownToken, "Zh5"},
        {"1. e4 e5 2. \xE2\x99\x98"
         "f3 *",
         "e4 e5", R::UnknownToken,
         "\xE2\x99\x98"
         "f3"},
        {"1. e4 e5 2. Nf3 1-0", "e4 e5 Nf3", R::Result, "1-0"},
    };
    for (const auto& c : cases) {
        CPartitur g;
        g.put_MoveText(c.text);
        EXPECT_EQ(listText(g), c.list) << c.text;
        const pgn::ReadOutcome o = g.lastRead().outcome;
        EXPECT_EQ(o.reason, c.reason) << c.text;
        // The outcome's offset and tokenSize index into the text passed to put_MoveText. For "2.
        // Xf3", the substring is exactly "Xf3", three bytes.
        EXPECT_EQ(std::string_view(c.text).substr(o.offset, o.tokenSize), c.stoppedAt) << c.text;
    }
}

TEST(PgnText, TagsAndGameComment) {
    CPartitur g;
    const std::string in =
        "\xEF\xBB\xBF  \n[Event \"\"]\n[Site \"Bad \\\"Town\\\\\"]\n[Date \"2010.12.19\"]\n"
        "[Round \"3\"]\n[White \"O\\\"Neil, \xC3\x89mile\"]\n[Black \"Kasparov\"]\n"
        "[Result \"1/2-1/2\"]\n[WhiteElo \"2700\"]\n[BlackElo \"x\"]\n[ECO \"C20\"]\n"
        "[Unknown \"ignored\"]\n[NoValue]\n\n{Before the moves} 1. e4 e5 1/2-1/2\n";
    // The BOM is the file splitter's business: here it is skipped as movetext noise
    // only if it comes after the tags, so strip it as the tool does.
    g.put_PGN(in.substr(3));
    std::string white, site;
    g.get_White(&white);
    g.get_Site(&site);
    EXPECT_EQ(white, "O\"Neil, \xC3\x89mile");
    EXPECT_EQ(site, "Bad \"Town\\");
    // Expected output: the empty Event is written as "?", [NoValue] is dropped, and the unknown
    // tag is kept after the known ones. The comment before the first move gets a line of its own
    // ahead of the movetext.
    EXPECT_EQ(pgnOf(g),
              "[Event \"?\"]\n[Site \"Bad \\\"Town\\\\\"]\n[Date \"2010.12.19\"]\n[Round \"3\"]\n"
              "[White \"O\\\"Neil, \xC3\x89mile\"]\n[Black \"Kasparov\"]\n"
              "[Result \"1/2-1/2\"]\n[WhiteElo \"2700\"]\n[BlackElo \"x\"]\n[ECO \"C20\"]\n"
              "[Unknown \"ignored\"]\n\n"
              "{Before the moves}\n1. e4 e5 1/2-1/2\n\n");
    // The escaped values read back the same.
    CPartitur h;
    // Reading the written PGN into a second game and writing it again must give identical text,
    // escapes included.
    h.put_PGN(pgnOf(g));
    EXPECT_EQ(pgnOf(h), pgnOf(g));
}

TEST(PgnText, TimeAndSetupFromFenWithBlackToMove) {
    CPartitur g;
    // The FEN has black to move, so the movetext begins with "1... c5" and the list starts with
    // c5.
    g.put_PGN(
        "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"]\n\n1... c5 2. "
        "Nf3 *");
    // put_Time after put_PGN adds a Time tag. The writer places it right after Date, and adds
    // Setup "1" in front of the FEN it keeps.
    g.put_Time("12:34:56");
    EXPECT_EQ(listText(g), "c5 Nf3");
    EXPECT_EQ(pgnOf(g),
              "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Time \"12:34:56\"]\n"
              "[Round \"?\"]\n[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n[Setup \"1\"]\n"
              "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"]\n\n"
              "1... c5 2. Nf3 *\n\n");
    // An unreadable FEN leaves the standard start.
    CPartitur h;
    // After a refused FEN, the moves are played from the standard start, lastRead() sets
    // fenRefused, and no FEN or Setup tag is written.
    h.put_PGN("[FEN \"not a position\"]\n\n1. e4 *");
    EXPECT_EQ(listText(h), "e4");
    EXPECT_TRUE(h.lastRead().fenRefused);
    EXPECT_EQ(pgnOf(h), std::string(kBlankTags) + "1. e4 *\n\n");
}

// Movetext with `depth` variations, each nested in the one before: every level
// replaces the last move of the level above and adds one more move.
std::string nestedVariations(int depth) {
    // pos follows the text being built, so each SAN is made in the position where that move is
    // played.
    chess::ChessPosition pos;
    pos.reset();
    auto san = [&](const chess::MoveNode* n) {
        EVAR m = n->move;
        // Disambiguation is marked against all legal moves before the SAN is made, so moves like
        // two knights reaching one square read back unambiguously.
        chess::markDisambiguation(pos.legalMoves(), m);
        return chess::moveToSan(m);
    };
    auto playFirstBut = [&](const EVAR* not_) {
        const chess::MoveNode* n = pos.legalMoves().first;
        while (not_ && chess::sameMove(n->move, *not_)) n = n->next;
        std::string s = san(n);
        pos.makeMove(n);
        return s;
    };
    std::string text = playFirstBut(nullptr) + " ";
    text += playFirstBut(nullptr) + " ";
    // Each level undoes the last move, plays a different first legal move in its place after "(",
    // and adds one more move. Depth 1 gives "m1 m2 ( m2' m3 ) *", which is six elements, matching
    // 2 + 4 * 1.
    for (int d = 0; d < depth; ++d) {
        EVAR last = pos.lastUndo().move;
        pos.undoMove();
        text += "( " + playFirstBut(&last) + " ";
        text += playFirstBut(nullptr) + " ";
    }
    // All closing brackets come at the end, so the variations are nested rather than siblings.
    for (int d = 0; d < depth; ++d) text += ") ";
    return text + "*";
}

TEST(PgnText, VariationDepthLimit) {
    // The depths straddle pgn::kMaxVariationDepth: 29 and 30 are expected to read in full, 31 to
    // stop as too deep. This assumes the limit is 30.
    for (int depth : {1, 29, 30, 31}) {
        SCOPED_TRACE(depth);
        CPartitur g;
        g.put_MoveText(nestedVariations(depth));
        std::int32_t n = 0;
        g.Count(&n);
        PgnReadInfo info = g.lastRead();
        std::int32_t level = 0;
        // Even when the reading stops inside the nesting, the last element is expected at bracket
        // level 0. This means the kept list is closed back to the main line.
        g.BracketLevel(n - 1, &level);
        EXPECT_EQ(level, 0);
        if (depth <= pgn::kMaxVariationDepth) {
            EXPECT_TRUE(info.outcome.complete());
            // Two main-line moves plus four elements per level: "(", the replacing move, the added
            // move and ")".
            EXPECT_EQ(n, 2 + 4 * depth);
            std::int32_t deepest = 0;
            for (std::int32_t i = 0; i < n; ++i) {
                g.BracketLevel(i, &level);
                deepest = std::max(deepest, level);
            }
            EXPECT_EQ(deepest, depth);
            // Written and read again, the same list comes back.
            CPartitur h;
            h.put_MoveText(moveTextOf(g));
            EXPECT_EQ(listText(h), listText(g));
            EXPECT_EQ(elementDump(h), elementDump(g));
        } else {
            EXPECT_EQ(info.outcome.reason, pgn::StopReason::TooDeep);
            // The game keeps exactly the elements of the deepest allowed nesting; the level that
            // is too deep adds nothing.
            EXPECT_EQ(n, 2 + 4 * pgn::kMaxVariationDepth);  // what came before stays
        }
    }
}

TEST(PgnText, LinesBreakNearSeventyTwoColumns) {
    CPartitur g;
    // The comment holds a 30-letter word and a 90-letter word. The 90-letter one cannot fit any
    // line width, so it tests unbreakable words.
    std::string in =
        "1. e4 {" + std::string(30, 'x') + " " + std::string(90, 'y') + " tail words here} e5 ";
    // Nf3 Nf6 Ng1 Ng8 brings both knights home, so 20 repetitions stay legal and give 80 moves,
    // enough for several lines.
    for (int i = 0; i < 20; ++i) in += "2. Nf3 Nf6 3. Ng1 Ng8 ";
    g.put_MoveText(in);
    std::string text = moveTextOf(g);
    std::istringstream lines(text);
    std::string line;
    int longest = 0, count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Lines holding the 90-letter word are left out of the width check, since that word alone
        // is longer than the limit.
        if (line.find("yyy") == std::string::npos) longest = std::max<int>(longest, line.size());
    }
    // 80 rather than 72 leaves room for breaking near seventy-two columns without splitting a
    // word.
    EXPECT_LE(longest, 80);
    EXPECT_GT(count, 5);
    // A long word stays whole on its own line; the text reads back to the same game.
    EXPECT_EQ(text.find("1. e4 {" + std::string(30, 'x') + "\n" + std::string(90, 'y') + "\ntail"),
              0u);
    CPartitur h;
    h.put_MoveText(text);
    EXPECT_EQ(moveTextOf(h), text);
}

TEST(PgnText, SpecialFlags) {
    CPartitur g;
    g.put_PGN(
        "[White \"A\"]\n\n{gc} 1. e4 {c} $2 e5 (1... c5 2. Nf3 (2. c3) 2... d6) 2. Nf3 Nc6 *");
    // e4 e5 ( c5 Nf3 ( c3 ) d6 ) Nf3 Nc6, the cursor on c3.
    g.put_CurrentMoveIndex(6);
    std::int32_t cursor = 0;
    g.get_CurrentMoveIndex(&cursor);
    ASSERT_EQ(cursor, 6);
    struct Case {
        std::int32_t flags;
        const char* out;
    };
    // The rows add flag bits one at a time, so each expected string shows what a bit changes
    // compared with the row before. Row 0x01|0x02|0x04 keeps only the line that leads to c3.
    const Case cases[] = {
        {0x01, "{gc}\n1. e4 $2  {c} 1... e5 ( 1... c5 2. Nf3 ( 2. c3 ) 2... d6 ) 2. Nf3 Nc6 *\n\n"},
        {0x01 | 0x02, "1. e4 e5 ( 1... c5 2. Nf3 ( 2. c3 ) 2... d6 ) 2. Nf3 Nc6 *\n\n"},
        {0x01 | 0x02 | 0x04, "1. e4 c5 2. c3 *\n\n"},
        {0x01 | 0x02 | 0x08, "1. e4 e5 ( 1... c5 2. Nf3 ( 2. c3 *\n\n"},
        {0x01 | 0x02 | 0x04 | 0x08, "1. e4 c5 2. c3 *\n\n"},
        {0x01 | 0x10, "{gc}\n"},
        {0x01 | 0x02 | 0x10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::string out;
        EXPECT_EQ(g.GetPGNSpecial(c.flags, &out), S_OK);
        EXPECT_EQ(out, c.out);
    }
    std::string all, pgn;
    // Flags 0 must give exactly what get_PGN gives, tag section included.
    g.GetPGNSpecial(0, &all);
    g.get_PGN(&pgn);
    EXPECT_EQ(all, pgn);
    // The first 27 characters show Event and Site still leading, even though only White was given.
    EXPECT_EQ(pgn.substr(0, 27), "[Event \"?\"]\n[Site \"?\"]\n[Dat");
}

TEST(PgnText, NagRunsAndTagValues) {
    struct NagCase {
        const char* in;
        std::uint32_t nags;
        const char* rest;
    };
    const NagCase nags[] = {
        {"$1 $14 text", 0x0E01, "text"},
        {"$1\n$2  $3 $4 $5  x", 0x04030201, "x"},
        {"$300 $0 $7", 0x07, ""},
        {"no nag", 0, "no nag"},
    };
    for (const auto& c : nags) {
        pgn::NagPrefix p = pgn::splitNagPrefix(c.in);
        EXPECT_EQ(p.nags, c.nags) << c.in;
        EXPECT_EQ(p.rest, c.rest) << c.in;
    }
    struct DateCase {
        const char* in;
        unsigned y, m, d;
    };
    const DateCase dates[] = {
        {"2010.12.19", 2010, 12, 19},
        {"????.??.??", 0, 0, 0},
        {"1999.??.05", 1999, 0, 5},
        {"2001", 2001, 0, 0},
    };
    for (const auto& c : dates) {
        pgn::TagDate d = pgn::parseTagDate(c.in);
        EXPECT_EQ(d.year, c.y) << c.in;
        EXPECT_EQ(d.month, c.m) << c.in;
        EXPECT_EQ(d.day, c.d) << c.in;
    }
}

TEST(PgnSplit, GamesStartAtTagSections) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> games;
    };
    // Expected splits: a new game starts at a tag line after movetext, not at every blank line or
    // "[" inside a comment. A BOM and leading blank lines are dropped. Without tags, a result
    // followed by a blank line or a move number ends a game. "Rf1-0" and a result inside a comment
    // do not.
    const Case cases[] = {
        {"two games, LF",
         "[A \"1\"]\n\n1. e4 *\n\n[A \"2\"]\n\n1. d4 *\n",
         {"[A \"1\"]\n\n1. e4 *\n\n", "[A \"2\"]\n\n1. d4 *\n"}},
        {"CR LF and a BOM",
         "\xEF\xBB\xBF[A \"1\"]\r\n\r\n1. e4 *\r\n[A \"2\"]\r\n1. d4 *",
         {"[A \"1\"]\r\n\r\n1. e4 *\r\n", "[A \"2\"]\r\n1. d4 *"}},
        {"blank line inside the tags and the movetext",
         "\n\n[A \"1\"]\n\n[B \"2\"]\n1. e4\n\ne5 *\n[A \"3\"]\n1. d4",
         {"[A \"1\"]\n\n[B \"2\"]\n1. e4\n\ne5 *\n", "[A \"3\"]\n1. d4"}},
        {"a [ line inside a comment",
         "[A \"1\"]\n1. e4 {see\n[%clk 0:01]\n} e5\n[A \"2\"]\n*",
         {"[A \"1\"]\n1. e4 {see\n[%clk 0:01]\n} e5\n", "[A \"2\"]\n*"}},
        {"a tag line ends an unclosed comment",
         "[A \"1\"]\n1. e4 {oops\n[Event \"2\"]\n*",
         {"[A \"1\"]\n1. e4 {oops\n", "[Event \"2\"]\n*"}},
        {"movetext without tags", "1. e4 e5 *\n", {"1. e4 e5 *\n"}},
        {"the result on the last tag line",
         "[A \"1\"]\n[B \"x]\\\"\"] 0-1\n\n[A \"2\"] [B \"3\"]\n\n1. d4 *\n",
         {"[A \"1\"]\n[B \"x]\\\"\"] 0-1\n\n", "[A \"2\"] [B \"3\"]\n\n1. d4 *\n"}},
        {"games without tags: a result, a blank line, a move number",
         "1. e4 e5 1-0\n\n1. d4 d5 {x} 0-1\r\n\r\n12... Kf8 *\n",
         {"1. e4 e5 1-0\n\n", "1. d4 d5 {x} 0-1\r\n\r\n", "12... Kf8 *\n"}},
        {"no blank line, a comment or a word that only looks like a result",
         "1. e4 1-0\n2. d4 {a\n1-0\n\n3. c4} e5\n\n4. f4 Rf1-0\n\n5. g4 *\n",
         {"1. e4 1-0\n2. d4 {a\n1-0\n\n3. c4} e5\n\n4. f4 Rf1-0\n\n5. g4 *\n"}},
        {"what follows a result and is no game stays with it",
         "[A \"1\"]\n1. e4 1-0\n\n##game 2\n\x1a\n[A \"2\"]\n*",
         {"[A \"1\"]\n1. e4 1-0\n\n##game 2\n\x1a\n", "[A \"2\"]\n*"}},
        {"nothing", " \r\n\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // next() gives string_views into c.file, so the file must outlive them. got copies each
        // one into a string.
        pgn::PgnSplitter split(c.file);
        std::vector<std::string> got;
        std::string_view g;
        while (split.next(g)) got.emplace_back(g);
        EXPECT_EQ(got, c.games);
    }
}

TEST(PgnText, TagsAndMovetextSharingLines) {
    CPartitur g;
    // A "]" inside a quoted value does not end the tag. Tags may share a line, and movetext may
    // follow the last tag on the same line.
    g.put_PGN("[White \"A]\"] [Black \"B\"]\n[Result \"0-1\"] 1. e4 e5 0-1\n");
    std::string white, black;
    g.get_White(&white);
    g.get_Black(&black);
    EXPECT_EQ(white, "A]");
    EXPECT_EQ(black, "B");
    EXPECT_EQ(listText(g), "e4 e5");
    EXPECT_EQ(g.lastRead().outcome.reason, pgn::StopReason::Result);
}

}  // namespace
}  // namespace zw::test
