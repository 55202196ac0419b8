// Damaged and hostile PGN text: reading ends, keeps what it could, never crashes.
#include <gtest/gtest.h>

#include <random>

#include "text_helpers.h"

namespace zw::test {
namespace {

constexpr const char* kSample =
    "[Event \"Cut \\\"here\\\"\"]\r\n[White \"A\"]\r\n[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 "
    "1\"]\r\n\r\n{intro} 1. O-O $1 {castled} (1. O-O-O O-O (1... Kf7 $2)) 1... O-O-O 2. Ra7 "
    "Rd2 3. Rf2 Rxf2 *\r\n";

TEST(BadInput, EveryPrefixOfAGameReads) {
    std::string text = kSample;
    std::size_t longest = 0;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        CPartitur g;
        EXPECT_EQ(g.put_PGN(std::string_view(text).substr(0, cut)), S_OK);
        std::string out = pgnOf(g);
        // Each prefix keeps a prefix of the moves and writes text that reads back.
        CPartitur h;
        h.put_PGN(out);
        EXPECT_EQ(pgnOf(h), out) << "prefix " << cut;
        longest = std::max(longest, listText(g).size());
    }
    CPartitur full;
    full.put_PGN(text);
    EXPECT_EQ(listText(full), "O-O ( O-O-O O-O ( Kf7 ) ) O-O-O Ra7 Rd2 Rf2 Rxf2");
    EXPECT_EQ(longest, listText(full).size());
}

TEST(BadInput, HugeCommentsAndNesting) {
    // A 1 MB comment is kept whole and written back whole.
    std::string big(1 << 20, 'c');
    for (std::size_t i = 100; i < big.size(); i += 97) big[i] = ' ';
    CPartitur g;
    g.put_MoveText("1. e4 {" + big + "} e5 *");
    std::string comment;
    g.get_Annotations(0, &comment);
    EXPECT_EQ(comment.size(), big.size());
    CPartitur h;
    h.put_MoveText(moveTextOf(g));
    std::string back;
    h.get_Annotations(0, &back);
    // Line breaks replace blanks inside the long comment; nothing is lost.
    EXPECT_EQ(back.size(), big.size());
    EXPECT_EQ(listText(h), "e4 e5");
    // Saving cuts the comment to fit its chunk and the record still loads.
    CPartitur k;
    k.loadRecord(saved(g));
    EXPECT_EQ(listText(k), "e4 e5");

    // 10,000 nested "(" stop at the depth limit.
    CPartitur n;
    n.put_MoveText("1. e4 " + std::string(10000, '(') + "1. d4 " + std::string(10000, ')'));
    EXPECT_EQ(n.lastRead().outcome.reason, pgn::StopReason::TooDeep);
    EXPECT_EQ(listText(n), "e4");
    // As many ")" without "(" stop at the first.
    CPartitur c;
    c.put_MoveText("1. e4 " + std::string(10000, ')'));
    EXPECT_EQ(listText(c), "e4");
    // A tag line of 100,000 characters is read as one tag.
    CPartitur t;
    t.put_PGN("[White \"" + std::string(100000, 'w') + "\"]\n\n1. e4 *");
    std::string white;
    t.get_White(&white);
    EXPECT_EQ(white.size(), 100000u);
    EXPECT_EQ(listText(t), "e4");
}

TEST(BadInput, RandomBytesAndMutatedGames) {
    std::mt19937 rng(12345);
    const std::string alphabet = "PNBRQKabcdefgh12345678xO0-=+#(){}[]$%*\"\\. \n\r\t/?!;";
    for (int round = 0; round < 300; ++round) {
        std::string text = kSample;
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = rng() % (text.size() + 1);
            char c = round % 3 == 0 ? static_cast<char>(rng() & 0xFF)
                                    : alphabet[rng() % alphabet.size()];
            if (rng() % 2 && at < text.size()) {
                text[at] = c;
            } else {
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
            }
        }
        CPartitur g;
        EXPECT_EQ(g.put_PGN(text), S_OK);
        std::string out = pgnOf(g);
        CPartitur h;
        h.put_PGN(out);
        ASSERT_EQ(pgnOf(h), out) << text;
        CPartitur k;
        k.loadRecord(saved(g));
        ASSERT_EQ(saved(k), saved(g)) << text;
    }
}

}  // namespace
}  // namespace zw::test
