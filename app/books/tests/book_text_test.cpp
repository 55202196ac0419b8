// The book window's texts: parsing the manager's lines, the lines written back,
// colours and learning file names.
#include "zw/books/book_text.h"

#include <gtest/gtest.h>

#include "zw/books/book_variation.h"

namespace zw::books {
namespace {

TEST(BookText, LinesAreReadWithStandardNamesAndQuotedValues) {
    // Names are matched without case and written in a standard case: SCORE becomes score and
    // whitewins becomes WhiteWins. A quoted value keeps its spaces, the blank line is dropped, and
    // \r\n ends a line.
    const auto rows = parseBookText(
        "e4 priority=3 SCORE=12 whitewins=5 Comment=\"a good start\" ECO=\"B00 King's pawn\"\n"
        "---\n"
        "\n"
        "d4 pri=1 lonely flag=2\r\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].move, "e4");
    EXPECT_EQ(rows[0].number("priority"), 3);
    EXPECT_EQ(rows[0].attributes[1].first, "score");
    EXPECT_EQ(rows[0].number("Score"), 12);
    EXPECT_EQ(rows[0].attributes[2].first, "WhiteWins");
    EXPECT_EQ(*rows[0].find("ECO"), "B00 King's pawn");
    EXPECT_TRUE(rows[1].separator);
    EXPECT_EQ(rows[2].move, "d4");
    // Names match on their full length only; a word without "=" is skipped.
    EXPECT_EQ(rows[2].find("priority"), nullptr);
    EXPECT_EQ(*rows[2].find("pri"), "1");
    EXPECT_EQ(rows[2].number("flag"), 2);
    EXPECT_EQ(rows[2].number("score", -99), -99);
}

TEST(BookText, WrittenLinesCannotTouchAnotherMove) {
    // The score is written only when one is given.
    EXPECT_EQ(updateLine("Nf3", 4, 0, 12), "Nf3 priority=4 flag=0 score=12\n");
    EXPECT_EQ(updateLine("O-O", 1, 2, std::nullopt), "O-O priority=1 flag=2\n");
    // Quotes become apostrophes and the line break a space, so the comment cannot start a new move
    // line.
    EXPECT_EQ(commentLine("e4", "say \"hi\"\nd4 priority=0"),
              "e4 Comment=\"say 'hi' d4 priority=0\"\n");
    struct Case {
        const char* move;
        bool ok;
    } cases[] = {{"e4", true},    {"exd8=Q+", true}, {"e2e4", true},   {"O-O-O", true},
                 {"", false},     {"-e4", false},    {"e4 d4", false}, {"e4\nd4", false},
                 {"e4\"", false}, {"Nf3=x", true}};
    // updateLine gives no line for exactly the strings isMoveToken refuses.
    for (const Case& c : cases) {
        EXPECT_EQ(isMoveToken(c.move), c.ok) << c.move;
        EXPECT_EQ(updateLine(c.move, 3, 0, std::nullopt).has_value(), c.ok) << c.move;
    }
    // What the written line reads back as: one move, its own attributes.
    const auto rows = parseBookText(*commentLine("e4", "x\" priority=0\r\nd4 priority=0"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].find("priority"), nullptr);
    // Each of \r and \n becomes its own space, which is why two spaces stand before d4.
    EXPECT_EQ(*rows[0].find("Comment"), "x' priority=0  d4 priority=0");
}

TEST(BookText, ColoursKeepThePlayablePriorityInTheFlag) {
    struct Case {
        PriorityFlag old;
        int to;
        PriorityFlag now;
    } cases[] = {
        {{4, 0}, 1, {1, 2}},  // Orange keeps 4 - 2
        {{5, 0}, 2, {2, 3}}, {{3, 0}, 0, {0, 0}},
        {{1, 2}, 2, {2, 2}},  // already a temporary no-play: the flag stays
        {{1, 2}, 5, {5, 0}}, {{0, 0}, 1, {1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setPriority(c.old, c.to), c.now) << c.old.priority << "->" << c.to;
    }
    // restoreColor adds 2 back to the flag, so 2 gives priority 4 with the flag cleared.
    EXPECT_EQ(restoreColor({1, 2}), (PriorityFlag{4, 0}));
    EXPECT_EQ(restoreColor({3, 0}), (PriorityFlag{3, 0}));
}

TEST(BookText, LearningFilesStayInTheirFolder) {
    const std::filesystem::path folder = "/data/learn";
    for (const char* name :
         {"Stockfish 16", "../../etc/passwd", "..", ".", "a/b\\c", "", "x\n/..", "/abs"}) {
        // Whatever the name holds, the result is one file directly under the folder: not empty,
        // and not starting with a dot.
        const auto p = learningBase(folder, name);
        EXPECT_EQ(p.parent_path(), folder) << name;
        const std::string file = p.filename().string();
        EXPECT_FALSE(file.empty()) << name;
        EXPECT_NE(file, "..");
        EXPECT_NE(file, ".");
        EXPECT_NE(file.front(), '.') << name;
    }
    EXPECT_EQ(learningFileName("Stockfish 16"), "Stockfish 16");
}

TEST(BookText, VariationTextsNumberTheirMovesAndKeepToMoves) {
    struct Case {
        GameLine line;
        int play, score;
        bool minimax;
        const char* text;
        int plies;
    } cases[] = {
        {{"", 0, {"e4", "e5", "Nf3"}},
         1,
         12,
         true,
         "{Score=12 Play=1 Minimax=1} 1. e4, e5 2. Nf3",
         3},
        {{"", 1, {"e5", "Nf3"}}, 0, 0, false, "{Score=0 Play=0 Minimax=0} 1... e5 2. Nf3", 2},
        {{"8/8/8/8/8/8/8/K6k w - - 0 1\"", 0, {"Kb2"}},
         2,
         -5,
         false,
         "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1'\"]\n\n{Score=-5 Play=2 Minimax=0} 1. Kb2",
         1},
        // A move that is not a move ends the text there.
        {{"", 0, {"d4", "d5\n[Event", "c4"}}, 0, 0, false, "{Score=0 Play=0 Minimax=0} 1. d4", 1},
    };
    for (const Case& c : cases) {
        const VariationText t = variationText(c.line, c.play, c.score, c.minimax);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.plies, c.plies) << c.text;
    }
    // A line of 1000 plies is cut short: the text stays under 2100 characters and fewer than 1000
    // plies are counted.
    GameLine longLine;
    for (int i = 0; i < 1000; ++i) longLine.moves.push_back(i % 2 ? "Nf6" : "Nf3");
    const VariationText t = variationText(longLine, 0, 0, false);
    EXPECT_LT(t.text.size(), 2100u);
    EXPECT_LT(t.plies, 1000);
}

}  // namespace
}  // namespace zw::books
