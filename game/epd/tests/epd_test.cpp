// EPD records in the forms real suites use, written back, and whole suites read.
#include "zw/epd/epd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "zw/epd/epd_moves.h"
#include "zw/testdata/shared_data.h"

namespace zw::epd {
namespace {

struct Case {
    const char* line;
    const char* fen;      // the whole FEN the record stands for
    const char* id;       // "id" operand
    const char* best;     // bm moves as squares, blank-separated
    const char* avoid;    // am moves
    const char* written;  // writeRecord
};

const Case kCases[] = {
    // quoted id, final ";"
    {R"(2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id "WAC.001";)",
     "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "WAC.001", "g3g6", "",
     R"(2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id "WAC.001";)"},
    // leading empty operation, unquoted id, check mark written apart, no final ";"
    {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - ; bm Qd1 + ; id BK.01 ",
     "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1", "BK.01", "d6d1", "",
     "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - bm Qd1 +; id BK.01;"},
    // move counters and a coordinate move
    {"1R6/1brk2p1/4p2p/p1P1Pp2/P7/6P1/1P4P1/2R3K1 w - - 0 1 bm b8b7",
     "1R6/1brk2p1/4p2p/p1P1Pp2/P7/6P1/1P4P1/2R3K1 w - - 0 1", "", "b8b7", "",
     "1R6/1brk2p1/4p2p/p1P1Pp2/P7/6P1/1P4P1/2R3K1 w - - 0 1 bm b8b7;"},
    // avoid move with its marks apart, an operand with "="
    {"2k5/2p5/1q1p4/pPpPp1p1/N1P1Pp1p/P4PbP/KQ4P1/8 w - -; am Nxb6 + ? ; c1 diff=10 ",
     "2k5/2p5/1q1p4/pPpPp1p1/N1P1Pp1p/P4PbP/KQ4P1/8 w - - 0 1", "", "", "a4b6",
     "2k5/2p5/1q1p4/pPpPp1p1/N1P1Pp1p/P4PbP/KQ4P1/8 w - - am Nxb6 + ?; c1 diff=10;"},
    // several best moves; hmvc gives the clock
    {R"(4r2k/p1r1b1pp/1p1pqn2/4p3/1PP4B/P4B1P/4QPP1/2RR2K1 w - - bm Bxf6 Qe3; hmvc 7; id "1_59, 35._?_666, 1";)",
     "4r2k/p1r1b1pp/1p1pqn2/4p3/1PP4B/P4B1P/4QPP1/2RR2K1 w - - 7 1", "1_59, 35._?_666, 1",
     "h4f6 e2e3", "",
     R"(4r2k/p1r1b1pp/1p1pqn2/4p3/1PP4B/P4B1P/4QPP1/2RR2K1 w - - bm Bxf6 Qe3; hmvc 7; id "1_59, 35._?_666, 1";)"},
    // escapes inside strings, a repeated opcode replaces the first
    {R"(4k3/8/8/8/8/8/8/4K3 w - - a "foo\"bar";; ; b "foo\\\\"; a "x y";)",
     "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "", "", "",
     R"(4k3/8/8/8/8/8/8/4K3 w - - a "x y"; b "foo\\\\";)"},
    // castling written as SAN and as a king move
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O e1c1;", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "",
     "e1g1 e1c1", "", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O e1c1;"},
    // one operand that needs quotes quotes the whole operation (found by the fuzzer)
    {R"(4k3/8/8/8/8/8/8/4K3 w - - c0 a;b plain;)", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "", "", "",
     R"(4k3/8/8/8/8/8/8/4K3 w - - c0 a; b plain;)"},
    {"4k3/8/8/8/8/8/8/4K3 w - - c0 \"x;y\" plain;", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "", "", "",
     R"(4k3/8/8/8/8/8/8/4K3 w - - c0 "x;y" "plain";)"},
    // the bare start position
    {"startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", "", "",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
};

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

TEST(EpdRecord, FormsOfRealSuitesReadAndWriteBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string error;
        const auto r = parseRecord(c.line, &error);
        ASSERT_TRUE(r) << error;
        EXPECT_EQ(r->fen(), c.fen);
        EXPECT_EQ(r->id(), c.id);
        const ScoredMoves moves = scoredMoves(*r);
        EXPECT_EQ(joined(moves.best), c.best);
        EXPECT_EQ(joined(moves.avoid), c.avoid);
        EXPECT_TRUE(moves.unreadable.empty()) << joined(moves.unreadable);
        EXPECT_EQ(r->scored(), *c.best || *c.avoid);
        EXPECT_EQ(writeRecord(*r), c.written);
        // What is written reads back to the same record.
        const auto again = parseRecord(writeRecord(*r));
        ASSERT_TRUE(again);
        EXPECT_EQ(writeRecord(*again), c.written);
    }
}

TEST(EpdRecord, MalformedLinesAreReportedWithTheirNumberAndSkipped) {
    std::istringstream in(
        "# comment\n"
        "\n"
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6;\n"
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P w - - bm Qg6;\n"  // seven ranks
        "8/8/8/8/8/8/8/4K3 w - - id \"open;\n"                         // no closing quote
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n"       // rank too long
        "4k3/8/8/8/8/8/8/4K3 x - - bm Kd2;\n"                          // side to move
        "4k3/8/8/8 w\n"                                                // fields missing
        "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2\n"
        "startpos ;4 3; bm e4;\n");  // opcode no letter
    const Suite s = readSuite(in);
    ASSERT_EQ(s.records.size(), 2u);
    EXPECT_EQ(s.lines, (std::vector<int>{3, 9}));
    std::vector<int> bad;
    for (const auto& e : s.errors) bad.push_back(e.line);
    EXPECT_EQ(bad, (std::vector<int>{4, 5, 6, 7, 8, 10}));
}

TEST(EpdRecord, SetReplacesAndUnscoredRecordsAreTold) {
    auto r = parseRecord("4k3/8/8/8/8/8/8/4K3 w - - id \"k\"; acs 3;");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->scored());
    r->set("acs", {"5"});
    r->set("ce", {"32764"});
    r->set("acs", {"7"});
    EXPECT_EQ(writeRecord(*r), "4k3/8/8/8/8/8/8/4K3 w - - id \"k\"; acs 7; ce 32764;");
    r->remove("id");
    EXPECT_EQ(writeRecord(*r), "4k3/8/8/8/8/8/8/4K3 w - - acs 7; ce 32764;");
}

TEST(EpdLine, EngineLinesBecomeSanUntilAnIllegalMove) {
    const auto line = readLine("2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
                               {"g3-g6", "h6h5", "Qh7", "a7a6", "a2a3"});
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].san, "Qg6");
    EXPECT_EQ(line[1].squares, "h6h5");
    EXPECT_EQ(line[2].san.substr(0, 3), "Qh7");
}

// Chess960 castling fields: rook files always, "KQkq" only when the king or rook
// stands where normal chess has none; a Chess960 line then castles king-takes-rook.
TEST(EpdLine, Chess960PositionsCastleAsTheKingTakingItsRook) {
    struct Case {
        const char* fen;
        bool chess960;  // what the castling field alone says
        bool asked;     // the caller knows it is a Chess960 game
        const char* move;
        const char* squares;  // "" when the move is no legal move there
        const char* san;
    } cases[] = {
        // King already on g1: the rook alone moves, named by file or as X-FEN.
        {"4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - 0 1", true, false, "O-O", "g1h1", "O-O"},
        {"4rkr1/4p1p1/8/8/8/8/6PP/6KR w K - 0 1", true, false, "g1h1", "g1h1", "O-O"},
        {"4rkr1/4p1p1/8/8/8/8/6PP/6KR w - - 0 1", false, false, "O-O", "", ""},
        // Inner rook on b1 named by its file, king on c1.
        {"1r1k4/8/8/8/8/8/8/RRK5 w B - 0 1", true, false, "O-O-O", "c1b1", "O-O-O"},
        // A normal board: only the caller can tell that it is Chess960.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, false, "e1g1", "e1g1", "O-O"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, true, "e1h1", "e1h1", "O-O"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, true, "e1g1", "", ""},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false, "e2e4", "e2e4",
         "e4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        EXPECT_EQ(chess960Fen(c.fen), c.chess960);
        const auto line = readLine(c.fen, {c.move}, c.asked);
        if (!*c.squares) {
            EXPECT_TRUE(line.empty());
            continue;
        }
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].squares, c.squares);
        EXPECT_EQ(line[0].san.substr(0, std::string(c.san).size()), c.san);
    }
}

TEST(EpdLine, Chess960RecordsReadWithTheirScoredMoves) {
    const auto r = parseRecord("4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - bm O-O; am Kf1; id \"c\";");
    ASSERT_TRUE(r);
    const ScoredMoves m = scoredMoves(*r);
    EXPECT_EQ(m.best, std::vector<std::string>{"g1h1"});
    EXPECT_EQ(m.avoid, std::vector<std::string>{"g1f1"});
    EXPECT_TRUE(m.unreadable.empty());
    EXPECT_FALSE(parseRecord("4rkr1/4p1p1/8/8/8/8/6PP/6KR w Z - id \"c\";"));
}

// Every suite of the shared collection reads without a crash; the deliberately broken
// ones report their faulty lines, the clean ones none, and every bm/am move of the
// classic suites is a legal move of its position.
TEST(EpdSuites, SharedCollectionReads) {
    const auto dir = testdata::sharedData("epd");
    ZW_NEED_SHARED_DATA(dir);
    std::size_t files = 0, records = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.path().extension() != ".epd") continue;
        ++files;
        const Suite s = readSuiteFile(e.path().string());
        records += s.records.size();
        for (const auto& err : s.errors) EXPECT_GT(err.line, 0) << e.path();
    }
    EXPECT_GT(files, 30u);
    EXPECT_GT(records, 10000u);
    for (const char* name :
         {"sarona-EPD-sets/wac.epd", "sarona-EPD-sets/bratko-kopec.epd", "arasan/eet.epd",
          "arasan/pet.epd", "ecm/ECM.epd", "python-chess/bratko-kopec.epd"}) {
        SCOPED_TRACE(name);
        const Suite s = readSuiteFile(testdata::sharedData("epd").string() + "/" + name);
        EXPECT_TRUE(s.errors.empty()) << s.errors.front().line << ": " << s.errors.front().message;
        ASSERT_FALSE(s.records.empty());
        for (const auto& r : s.records) {
            const ScoredMoves m = scoredMoves(r);
            EXPECT_TRUE(m.unreadable.empty()) << writeRecord(r) << " | " << joined(m.unreadable);
            EXPECT_FALSE(m.best.empty() && m.avoid.empty()) << writeRecord(r);
        }
    }
    const Suite broken = readSuiteFile(dir.string() + "/Chess-EPDs/destruction-test.epd");
    EXPECT_FALSE(broken.errors.empty());
}

}  // namespace
}  // namespace zw::epd
