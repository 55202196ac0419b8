// The views' text and data models over real game objects read from PGN.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "private_home.h"
#include "zw/controller/game_record_io.h"
#include "zw/views/engine_output.h"
#include "zw/views/histogram_data.h"
#include "zw/views/moves_text.h"
#include "zw/views/stats_model.h"
#include "zw/views/view_text.h"

namespace zw::views {
namespace {

// Registered as a global environment, so every case in this binary runs with the private home
// already set.
struct PrivateHomeEnv : ::testing::Environment {
    void SetUp() override {
        // One folder per process: CTest runs the cases of this binary side by side.
        test::usePrivateHome(std::filesystem::path(ZW_TEST_BIN_DIR) / "views" /
                             ("model-" + std::to_string(::getpid())));
    }
};
// gtest takes ownership of the environment; the pointer is kept only so that registration runs at
// static initialisation.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new PrivateHomeEnv);

// A non-fatal check: a PGN that fails to load is reported with its text, and the case goes on with
// the game.
ComPtr<IPartitur4> gameOf(const std::string& pgn) {
    auto game = createGame();
    EXPECT_EQ(game->put_PGN(pgn), S_OK) << pgn;
    return game;
}

// 300 plies of knights going out and back.
std::string longGame() {
    // Each of the 75 rounds plays four plies that return to the start position, so move numbers
    // run from 1 to 150.
    std::string pgn = "[Result \"*\"]\n\n";
    for (int i = 0; i < 75; ++i) {
        pgn += std::to_string(2 * i + 1) + ". Nf3 Nf6 " + std::to_string(2 * i + 2) + ". Ng1 Ng8 ";
    }
    return pgn + "*\n";
}

TEST(MovesText, NestedVariationsCommentsSymbolsAndResult) {
    auto game = gameOf(
        "[Result \"1-0\"]\n\n{Opening words} 1. e4 e5 2. Nf3 $1 (2. Bc4 Nf6 (2... Bc5 $18) 3. d3) "
        "2... Nc6 {A comment longer than twenty characters} 3. Bb5 a6 $22 1-0\n");
    MovesOptions options;
    // Move symbols stick to the move, while $18 follows a space as +-. Each variation starts a new
    // line, and the main line resumes with 2... after it.
    const std::string expected =
        "Opening words\n"
        "1. e4 e5 2. Nf3! \n"
        "( 2. Bc4 Nf6 \n"
        "( 2... Bc5 +- )\n"
        "3. d3 )\n"
        "2... Nc6 A comment longer than twenty characters 3. Bb5 a6⊙ \n1-0";
    EXPECT_EQ(plainText(movesText(game.get(), options)), expected);

    // Without annotations the comments go, and so does the number they forced.
    options.annotations = false;
    const std::string bare = plainText(movesText(game.get(), options));
    EXPECT_EQ(bare.find("Opening"), std::string::npos);
    EXPECT_NE(bare.find(")\n2... Nc6 3. Bb5 a6"), std::string::npos) << bare;
}

TEST(MovesText, RunsNameTheirEntryAndLevel) {
    auto game = gameOf("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *\n");
    const auto runs = movesText(game.get(), MovesOptions{});
    struct Want {
        const char* san;
        int entry, level;
    };
    // Entries count the variation markers too: 2 opens the variation and 5 closes it, so the main
    // line's Nf3 is entry 6.
    const Want wants[] = {{"e4", 0, 0}, {"e5", 1, 0}, {"c5", 3, 1}, {"Nf3", 4, 1}, {"Nf3", 6, 0}};
    std::vector<const TextRun*> moves;
    for (const auto& r : runs)
        if (r.move) moves.push_back(&r);
    ASSERT_EQ(moves.size(), std::size(wants));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i]->text, wants[i].san);
        EXPECT_EQ(moves[i]->entry, wants[i].entry) << wants[i].san;
        EXPECT_EQ(moves[i]->level, wants[i].level) << wants[i].san;
        // Main-line moves take the Moves style, and moves inside a variation take the Variation
        // style.
        EXPECT_EQ(moves[i]->style, wants[i].level ? RunStyle::Variation : RunStyle::Moves);
    }
}

TEST(MovesText, ScoresAndClockTimesFollowTheMove) {
    auto game = gameOf("1. e4 e5 *\n");
    ASSERT_EQ(game->put_Scores(0, 35), S_OK);
    ASSERT_EQ(game->put_ClockTimes(0, 3723000), S_OK);
    ASSERT_EQ(game->put_Scores(1, mateScore(-3)), S_OK);
    // A score of 35 prints as +0.35, 3723000 ms as 1:02:03, and mateScore(-3) as -#3.
    EXPECT_EQ(plainText(movesText(game.get(), MovesOptions{})), "1. e4 [+0.35 1:02:03] e5 [-#3] ");
}

TEST(MovesText, EveryTenthMoveStartsALine) {
    auto game = gameOf(longGame());
    const std::string text = plainText(movesText(game.get(), MovesOptions{}));
    EXPECT_EQ(text.rfind("1. Nf3 Nf6 2. Ng1 Ng8 3. ", 0), 0u) << text.substr(0, 40);
    // Move 11 opens the second line and move 141 a later one, so the break repeats every tenth
    // move; move 12 never starts a line.
    EXPECT_NE(text.find(" Ng8 \n11. Nf3 "), std::string::npos);
    EXPECT_NE(text.find(" Ng8 \n141. Nf3 "), std::string::npos);
    EXPECT_EQ(text.find("\n12. "), std::string::npos);
}

TEST(EvaluationSymbols, MenuSymbolsAreStandardNags) {
    struct Case {
        int symbol, nag;
        const char* text;
    } const cases[] = {{1, 1, "!"},    {2, 2, "?"},    {3, 3, "!!"},   {4, 4, "??"},
                       {5, 5, "!?"},   {6, 6, "?!"},   {7, 22, "⊙"},   {14, 14, "+="},
                       {15, 15, "=+"}, {16, 18, "+-"}, {17, 19, "-+"}, {18, 16, "±"},
                       {19, 17, "∓"}};
    // Symbols 16 to 19 are not in NAG order: 16 and 17 give $18 and $19, while 18 and 19 give $16
    // and $17.
    for (const auto& c : cases) {
        EXPECT_EQ(nagOfSymbol(c.symbol), c.nag) << c.symbol;
        EXPECT_EQ(nagText(c.nag), c.text) << c.nag;
    }
    // Symbol 0 and anything from 20 up give no NAG; a NAG without a symbol prints as $ and its
    // number.
    EXPECT_EQ(nagOfSymbol(0), 0);
    EXPECT_EQ(nagOfSymbol(20), 0);
    EXPECT_EQ(nagText(140), "$140");
}

TEST(EvaluationSymbols, ChoosingAndClearingKeepsTheOtherKind) {
    struct Case {
        std::uint32_t before;
        int symbol;  // 0: clear move symbols, -1: clear position symbols
        std::uint32_t after;
    } const cases[] = {
        {0, 1, 0x01},          // "!"
        {0x01, 16, 0x1201},    // "+-" joins as $18
        {0x1201, 3, 0x1203},   // "!!" replaces "!", "+-" stays
        {0x0E, 2, 0x0E02},     // the move judgement comes first
        {0x0E01, 18, 0x1001},  // "+/-" replaces "+="
        {0x0E01, -1, 0x01},    // position "(none)" keeps "!", drops "+="
        {0x0E01, 0, 0x0E},     // move "(none)" keeps "+="
        {0x1216, 0, 0x12},     // zugzwang is a move judgement
    };
    // Each word holds the first NAG in its lowest byte, so 0x1201 reads $1 then $18.
    for (const auto& c : cases) {
        std::uint32_t got = c.symbol == 0    ? clearSymbols(c.before, SymbolKind::Move)
                            : c.symbol == -1 ? clearSymbols(c.before, SymbolKind::Position)
                                             : applySymbol(c.before, c.symbol);
        EXPECT_EQ(got, c.after) << std::hex << c.before << " symbol " << std::dec << c.symbol;
    }
}

TEST(EvaluationSymbols, SurviveWritingAndReadingTheGame) {
    auto game = gameOf("1. e4 e5 *\n");
    // applySymbol(0x01, 16) gives 0x1201, which the PGN writes as $1 $18 and which reading brings
    // back unchanged.
    ASSERT_EQ(game->put_Nag(0, static_cast<std::int32_t>(applySymbol(0x01, 16))), S_OK);
    std::string pgn;
    ASSERT_EQ(game->get_PGN(&pgn), S_OK);
    EXPECT_NE(pgn.find("e4 $1 $18"), std::string::npos) << pgn;
    auto again = gameOf(pgn);
    std::int32_t nags = 0;
    ASSERT_EQ(again->get_Nag(0, &nags), S_OK);
    EXPECT_EQ(nags, 0x1201);
}

TEST(Histogram, RangeWidensForLargeScores) {
    struct Case {
        std::int16_t largest;
        int range;
    } const cases[] = {{200, kNarrowRange},
                       {384, kNarrowRange},
                       {500, kWideRange},
                       {-500, kWideRange},
                       {mateScore(2), kWideRange}};
    // 200 and 384 fit the narrow range; 500, -500 and a mate score need the wide one.
    for (const auto& c : cases) {
        auto game = gameOf("1. e4 e5 2. Nf3 Nc6 *\n");
        game->put_Scores(0, 30);
        game->put_Scores(2, c.largest);
        HistogramData data;
        data.read(game.get());
        // Forty plies fit in view, which covers all four plies of the game.
        data.scroll(40);
        EXPECT_EQ(data.range(), c.range) << c.largest;
        // Drawn within the range, negated for Black's point of view.
        EXPECT_EQ(*data.drawn(2), std::clamp<int>(c.largest, -c.range, c.range));
        data.setBlackView(true);
        EXPECT_EQ(*data.drawn(0), -30);
        EXPECT_FALSE(data.drawn(1).has_value());  // no engine score
    }
}

TEST(Histogram, CurrentMoveStaysInViewInALongGame) {
    auto game = gameOf(longGame());
    std::int32_t count = 0;
    game->Count(&count);
    ASSERT_EQ(count, 300);
    HistogramData data;
    for (int fit : {12, 40, 96}) {
        // The indices jump forward and back, so the window has to follow in both directions.
        for (std::int32_t ix : {0, 37, 150, 151, 299, 120, 3}) {
            game->put_CurrentMoveIndex(ix);
            data.read(game.get());
            data.scroll(fit);
            // E.g. fit 12 and index 37: the first ply must lie from 26 to 37 and be a multiple of
            // ten, so it is 30.
            EXPECT_EQ(data.currentPly(), ix);
            EXPECT_GE(data.currentPly(), data.firstPly()) << "fit " << fit << " ix " << ix;
            EXPECT_LT(data.currentPly(), data.firstPly() + fit) << "fit " << fit << " ix " << ix;
            EXPECT_EQ(data.firstPly() % 10, 0);
        }
    }
}

// A one-move thinking line; squares are bytes such as 0x14 for e2 and 0x34 for e4.
HintMainVar lineHint(std::uint8_t from, std::uint8_t to, std::int16_t score, int depth) {
    MAINVAR l{};
    l.iCommand = MAINVAR_THINKING;
    l.vlen = 1;
    l.depth = static_cast<std::int16_t>(depth);
    l.score = score;
    l.bstvar[0] = EVAR{from, to, 0, 0};
    return HintMainVar(l, false);
}

TEST(StatsModel, OneRowPerFirstMoveAndABoundedHistory) {
    using namespace std::chrono;
    StatsModel m;
    const auto t0 = steady_clock::now();
    m.searchStarted(t0);
    m.setLineCount(2);
    m.add(lineHint(0x14, 0x34, 10, 1), t0 + milliseconds(100));  // e2e4
    m.add(lineHint(0x13, 0x33, 20, 1), t0 + milliseconds(200));  // d2d4
    m.add(lineHint(0x14, 0x34, 30, 2), t0 + milliseconds(3723400));
    // With two rows, e4's depth-2 line replaces its own earlier row rather than taking a new one.
    ASSERT_EQ(m.lines().size(), 2u);
    EXPECT_EQ(m.lines()[0].score, "+0.30");
    EXPECT_EQ(m.lines()[0].depth, 2);
    EXPECT_EQ(m.lines()[0].time, "01:02:03.4");
    EXPECT_EQ(m.lines()[1].score, "+0.20");
    // A third first move takes the worst row.
    m.add(lineHint(0x06, 0x25, 25, 2), t0);  // g1f3
    ASSERT_EQ(m.lines().size(), 2u);
    EXPECT_EQ(m.lines()[0].score, "+0.30");
    // d2d4 at +0.20 was the worst row, and it gives way to g1f3 at +0.25.
    EXPECT_EQ(m.lines()[1].score, "+0.25");

    // 600 more lines overflow the history, which holds kHistoryRows; the newest line, depth 599,
    // stays last.
    for (int i = 0; i < 600; ++i) m.add(lineHint(0x14, 0x34, static_cast<std::int16_t>(i), i), t0);
    EXPECT_EQ(m.history().size(), StatsModel::kHistoryRows);
    EXPECT_EQ(m.history().back().depth, 599);
    m.clear();
    EXPECT_TRUE(m.history().empty());
    EXPECT_TRUE(m.lines().empty());
}

TEST(EngineOutputText, ClearsOnEscapeAndStaysBounded) {
    // Holds at most 16 characters. append returns true here only for the first call: the ESC [2J
    // clear drops everything before it, and overflow drops whole lines from the front.
    EngineOutputText out(16);
    EXPECT_TRUE(out.append("info one\n"));
    EXPECT_FALSE(out.append("old\x1b[2Jfresh\n"));
    EXPECT_EQ(out.text(), "fresh\n");
    EXPECT_FALSE(out.append("second line\nthird\n"));
    // fresh, second line and third come to 24 characters. Dropping fresh leaves 18, still too
    // many, so only third and its newline (6) stay.
    EXPECT_EQ(out.text(), "third\n");  // whole lines only
}

TEST(MovesText, LongNotationAndFigurines) {
    const auto game = gameOf(
        "1. e4 Nf6 2. e5 d5 3. exd6 Nc6 4. dxc7 Nb4 5. cxd8=Q+ Kxd8 6. Nf3 Bf5 7. Bc4 e6 8. O-O *");
    struct Case {
        bool longNotation, figurines;
        const char* expected;
    } cases[] = {
        {true, false,
         "1. e2-e4 Ng8-f6 2. e4-e5 d7-d5 3. e5xd6ep Nb8-c6 4. d6xc7 Nc6-b4 5. c7xd8=Q+ Ke8xd8 "
         "6. Ng1-f3 Bc8-f5 7. Bf1-c4 e7-e6 8. O-O"},
        {false, true,
         "1. e4 \u2658f6 2. e5 d5 3. exd6 \u2658c6 4. dxc7 \u2658b4 5. cxd8=\u2655+ \u2654xd8 "
         "6. \u2658f3 \u2657f5 7. \u2657c4 e6 8. O-O"},
        {true, true, "6. \u2658g1-f3 \u2657c8-f5"},
    };
    // Long notation adds the from-squares and ep, and keeps =Q+ and O-O. Figurines turn both
    // colours' pieces into the white glyphs.
    for (const Case& c : cases) {
        MovesOptions o;
        o.longNotation = c.longNotation;
        o.figurines = c.figurines;
        const std::string text = plainText(movesText(game.get(), o));
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

TEST(EngineOutputPanes, TextsGoToTheirPaneByPrefix) {
    EngineOutputPanes panes;
    // The empty and repeated names go, leaving Book, Eval and the catch-all *.
    panes.setTabs("Book|Eval||Book|\n*");
    ASSERT_EQ(panes.names(), (std::vector<std::string>{"Book", "Eval", "*"}));
    struct Case {
        const char* text;
        std::size_t pane;
        const char* body;
    } cases[] = {
        {"Book:e4 e5", 0, "e4 e5"},
        {"Eval:+0.3", 1, "+0.3"},
        {"Evaluation: none", 2, "Evaluation: none"},  // a name must be followed by ':'
        {"book:lower case", 2, "book:lower case"},
        {"Book", 2, "Book"},
        {"*:star", 2, "star"},
        {"plain", 2, "plain"},
    };
    // Only an exact name followed by ':' routes to its pane and loses the prefix. Anything else
    // goes to the catch-all, where a '*:' prefix is stripped.
    for (const Case& c : cases) {
        std::string body;
        EXPECT_EQ(panes.route(c.text, &body), c.pane) << c.text;
        EXPECT_EQ(body, c.body) << c.text;
    }
    // Text without a closing newline gets one, so first and second end up as two lines.
    panes.append("Book:first");
    panes.append("Book:second\n");
    panes.append("other");
    EXPECT_EQ(panes.text(0), "first\nsecond\n");
    EXPECT_EQ(panes.text(2), "other\n");
    // A clear reaches only its own pane; the rest of the text stays.
    const auto cleared = panes.append("Book:\x1b[2Jfresh");
    // kept reports false once a clear has dropped earlier text.
    EXPECT_FALSE(cleared.kept);
    EXPECT_EQ(panes.text(0), "fresh\n");
    panes.append("Book:\x1b[2J");
    EXPECT_EQ(panes.text(0), "");
    EXPECT_EQ(panes.text(2), "other\n");
    panes.setTabs("");
    EXPECT_EQ(panes.names(), (std::vector<std::string>{"*"}));
}

TEST(EngineOutputPanes, EachPaneStaysBounded) {
    EngineOutputPanes panes(64);
    panes.setTabs("A");
    for (int i = 0; i < 100; ++i) panes.append("A:line " + std::to_string(i));
    EXPECT_LE(panes.text(0).size(), 64u);
    EXPECT_EQ(panes.text(0).rfind("line 99\n"), panes.text(0).size() - 8);
    EXPECT_EQ(panes.text(0).find("line 0\n"), std::string::npos);
    EXPECT_EQ(panes.text(0).front(), 'l');  // whole lines only
}

}  // namespace
}  // namespace zw::views
