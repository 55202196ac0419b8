// Compares the Polyglot handler with the polyglot program's own dump of a book.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

#include "test_support.h"
#include "zw/chess/notation.h"
#include "zw/folianto/foreign_handlers.h"

namespace zw::folianto {
namespace {

// The moves `polyglot dump-book` lists after a line, with their percentages.
std::map<std::string, int> dumpedMoves(const std::string& dump, const std::string& line) {
    // line is already a regular expression, escaped as the dump writes it. With line "1\. " a dump
    // line "3: 1. e4{40%}" yields e4 mapped to 40; a later line with the same move overwrites the
    // earlier one.
    std::map<std::string, int> out;
    std::ifstream in(dump);
    std::string s;
    const std::regex re("^\\d+: " + line + "([A-Za-z0-9+#=-]+)\\{(\\d+)%\\}");
    std::smatch m;
    while (std::getline(in, s))
        if (std::regex_search(s, m, re)) out[m[1]] = std::stoi(m[2]);
    return out;
}

TEST(PolyglotBook, AgreesWithPolyglotsOwnDump) {
    // Without the book or the program the test is skipped, not failed.
    const std::string bin = "/usr/share/games/gnuchess/book.bin";
    const char* polyglot = "/usr/games/polyglot";
    if (!std::filesystem::exists(bin)) GTEST_SKIP() << bin << " absent (package gnuchess-book)";
    if (!std::filesystem::exists(polyglot))
        GTEST_SKIP() << polyglot << " absent (package polyglot)";
    const auto dir = test::scratchDir("polyglot");
    for (const char* color : {"white", "black"}) {
        // Each colour's dump goes to its own file in the scratch directory; the program's console
        // output is discarded.
        const std::string cmd = std::string("cd ") + dir.string() + " && " + polyglot +
                                " dump-book -bin " + bin + " -color " + color + " -out " + color +
                                ".txt >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    CPolyglotHandler h;
    int index = -1;
    ASSERT_EQ(h.open(bin, 0, &index), S_OK);
    struct Case {
        const char* color;
        const char* line;  // as the dump writes it
        const char* game;
    };
    const Case cases[] = {
        {"white", "1\\. ", ""},
        {"black", "1\\. e4 ", "e4"},
        {"black", "1\\. d4 ", "d4"},
        {"white", "1\\. e4\\{\\d+%\\} c5 2\\. ", "e4 c5"},
        {"black", "1\\. e4 e5\\{\\d+%\\} 2\\. Nf3 ", "e4 e5 Nf3"},
    };
    for (const Case& c : cases) {
        const auto expected = dumpedMoves((dir / (std::string(c.color) + ".txt")).string(), c.line);
        ASSERT_FALSE(expected.empty()) << c.game;
        chess::ChessPosition board;
        ASSERT_TRUE(setBoardFromGameText(board, c.game));
        CHSBRD snap{};
        board.getPosition(snap);
        MoveRecords got;
        // The handler receives the position as FEN, rebuilt from the board after the game's moves.
        ASSERT_EQ(h.getMoves(index, chess::writeFen(snap), 100, got), S_OK);
        long total = 0;
        for (const auto& m : got) total += m.timesPlayed;
        std::map<std::string, int> ours;
        for (const auto& m : got) {
            // A move with weight gets priority 3; a zero weight makes it gray at priority 0.
            EXPECT_EQ(m.priority, m.timesPlayed ? 3 : 0);
            EXPECT_EQ(m.gray(), m.timesPlayed == 0);
            // Percent of the position's total weight, truncated; the comparison below allows one
            // point either way.
            ours[chess::moveToSan(m.move)] = static_cast<int>(m.timesPlayed * 100 / total);
        }
        // The same moves; polyglot rounds its percentages its own way.
        ASSERT_EQ(ours.size(), expected.size()) << c.game;
        for (const auto& [move, percent] : expected) {
            ASSERT_EQ(ours.count(move), 1u) << c.game << " " << move;
            EXPECT_NEAR(ours[move], percent, 1) << c.game << " " << move;
        }
    }
    std::string v;
    ASSERT_EQ(h.getProperty(index, "Description", &v), S_OK);
    EXPECT_EQ(v, "Polyglot book");
    ASSERT_EQ(h.summary(bin, &v), S_OK);
    // Only the summary's first line is fixed: 26 characters, the description and its line break.
    EXPECT_EQ(v.substr(0, 26), "Description=Polyglot book\n");
}

}  // namespace
}  // namespace zw::folianto
