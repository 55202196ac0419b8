// Chess960 games through PGN and the binary record: the variant decides how the
// FEN reads wherever its tag stands, castling is written O-O, and the record
// carries the castling files in a chunk that older readers pass over.
#include <gtest/gtest.h>

#include "text_helpers.h"
#include "zw/pgn/game_record.h"

namespace zw::test {
namespace {

// King b1, rooks a1 and f1: White's O-O-O moves both pieces one file, Black's
// O-O leaves the rook where it stands.
constexpr const char* kFen = "rk3r2/pppppppp/8/8/8/8/PPPPPPPP/RK3R2 w KQkq - 0 1";
constexpr const char* kMoves = "1. O-O-O O-O 2. Rde1 Rfd8 *";

std::string game(const std::string& tags) {
    return tags + "\n" + kMoves + "\n";
}

TEST(Chess960Game, VariantTagDecidesHowTheFenReads) {
    const std::string fen = std::string("[FEN \"") + kFen + "\"]\n";
    const struct {
        const char* name;
        std::string tags;
        const char* list;
    } cases[] = {
        {"variant first", "[Variant \"Chess960\"]\n[SetUp \"1\"]\n" + fen, "O-O-O O-O Rde1 Rfd8"},
        {"variant after the FEN", "[SetUp \"1\"]\n" + fen + "[Variant \"fischerandom\"]\n",
         "O-O-O O-O Rde1 Rfd8"},
        {"Shredder letters alone",
         "[SetUp \"1\"]\n[FEN \"rk3r2/pppppppp/8/8/8/8/PPPPPPPP/RK3R2 w FAfa - 0 1\"]\n",
         "O-O-O O-O Rde1 Rfd8"},
        // Read as a standard game the rights fall away and the first move fails.
        {"no variant", "[SetUp \"1\"]\n" + fen, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPartitur g;
        g.put_PGN(game(c.tags));
        EXPECT_EQ(listText(g), c.list);
        if (!*c.list) continue;
        std::string position;
        g.get_Position(&position);
        EXPECT_EQ(position, "r2r2k1/pppppppp/8/8/8/8/PPPPPPPP/2K1RR2 w - - 4 3");
        // The written game says Chess960 and reads back the same.
        const std::string text = pgnOf(g);
        EXPECT_NE(text.find("[Variant "), std::string::npos);
        EXPECT_NE(text.find("1. O-O-O O-O 2. Rde1 Rfd8"), std::string::npos) << text;
        CPartitur h;
        h.put_PGN(text);
        EXPECT_EQ(pgnOf(h), text);
    }
}

TEST(Chess960Game, RecordCarriesTheCastlingFiles) {
    CPartitur g;
    g.put_PGN(game(std::string("[Variant \"Chess960\"]\n[FEN \"") + kFen + "\"]\n"));
    ASSERT_EQ(listText(g), "O-O-O O-O Rde1 Rfd8");
    for (std::int16_t format : {1, 2}) {
        SCOPED_TRACE(format);
        g.put_GameFormat(format);
        const std::string rec = saved(g);
        CPartitur k;
        k.loadRecord(rec);
        EXPECT_EQ(elementDump(k), elementDump(g));
        EXPECT_EQ(pgnOf(k), pgnOf(g));
        EXPECT_EQ(saved(k), rec);

        // A reader that does not know the variant chunk still reads the rest.
        pgn::SpanInput in(rec);
        const pgn::RecordChunks chunks = pgn::readRecordChunks(in);
        EXPECT_TRUE(chunks.chess960);
        EXPECT_EQ(chunks.files.rook[0][0], 0);
        EXPECT_EQ(chunks.files.rook[0][1], 5);
        EXPECT_EQ(chunks.files.king[1], 1);
        EXPECT_EQ(in.consumed(), rec.size());
    }
}

TEST(Chess960Game, StandardStartInAChess960Game) {
    // No FEN: the usual start, but castling is the king taking its rook.
    CPartitur g;
    g.put_PGN("[Variant \"Chess960\"]\n\n1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. O-O O-O *\n");
    EXPECT_EQ(listText(g), "Nf3 Nf6 g3 g6 Bg2 Bg7 O-O O-O");
    const std::string text = pgnOf(g);
    EXPECT_EQ(text.find("[FEN"), std::string::npos) << text;
    CPartitur k;
    k.loadRecord(saved(g));
    EXPECT_EQ(listText(k), "Nf3 Nf6 g3 g6 Bg2 Bg7 O-O O-O");
    std::string position;
    k.put_CurrentMoveIndex(7);
    k.get_Position(&position);
    EXPECT_EQ(position, "rnbq1rk1/ppppppbp/5np1/8/8/5NP1/PPPPPPBP/RNBQ1RK1 w - - 4 5");
}

TEST(Chess960Game, StandardGamesKeepTheirRecord) {
    // No variant chunk, and king-to-g1 castling, as before.
    CPartitur g;
    g.put_PGN("1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. O-O *\n");
    const std::string rec = saved(g);
    pgn::SpanInput in(rec);
    EXPECT_FALSE(pgn::readRecordChunks(in).chess960);
    const MoveElements el = g.elementsSnapshot();
    ASSERT_EQ(el.size(), 7u);
    EXPECT_EQ(el[6].move.to & 0x77, 0x06);
}

}  // namespace
}  // namespace zw::test
