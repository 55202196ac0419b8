/*
 * Tests TelnetDecoder and two text codec helpers. The decoder turns raw socket bytes into text and
 * bell events, answers or drops telnet commands by adding to a reply string, and keeps a half-read
 * command across feed calls. toDisplayText and stripControls prepare server text for display and
 * for sending.
 */
#include "zw/ics/telnet.h"

#include <gtest/gtest.h>

#include <string>

#include "zw/ics/text_codec.h"

namespace zw::ics {
namespace {

// Builds a byte string from ints, so high bytes such as 255 can be written as numbers.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

std::string textOf(const std::vector<TelnetEvent>& ev) {
    std::string t;
    // Writes each bell as <BEL>, so where it falls in the text is checked too.
    for (const auto& e : ev) t += e.kind == TelnetEvent::Bell ? std::string("<BEL>") : e.bytes;
    return t;
}

// Requests to enable an option are refused (DO gets WONT, WILL gets DONT), while WONT and DONT get
// no answer. 255 255 is one literal 255 byte, and a subnegotiation vanishes up to its end marker.
TEST(Telnet, CommandsAreAnsweredAndRemovedFromText) {
    struct Case {
        const char* what;
        std::string in, text, reply;
    } cases[] = {
        {"DO ECHO refused with WONT", "a" + bytes({255, 253, 1}) + "b", "ab", bytes({255, 252, 1})},
        {"WILL SGA refused with DONT", bytes({255, 251, 3}) + "x", "x", bytes({255, 254, 3})},
        {"WONT and DONT swallowed", bytes({255, 252, 1, 255, 254, 1}) + "y", "y", ""},
        {"are you there", bytes({255, 246}) + "z", "z", "YES IAM HERE\r\n"},
        {"escaped 255 is data", bytes({255, 255}), bytes({255}), ""},
        {"subnegotiation skipped", "p" + bytes({255, 250, 24, 1, 2, 255, 240}) + "q", "pq", ""},
        {"carriage returns dropped", "fics% \r\nhi\r\n", "fics% \nhi\n", ""},
        {"bell flushes first",
         "ab\x07"
         "cd",
         "ab<BEL>cd", ""},
    };
    for (const auto& c : cases) {
        TelnetDecoder d;
        std::string reply;
        EXPECT_EQ(textOf(d.feed(c.in, reply)), c.text) << c.what;
        EXPECT_EQ(reply, c.reply) << c.what;
    }
}

TEST(Telnet, SplitAtEveryByteGivesTheSameResult) {
    const std::string in = "log" + bytes({255, 253, 1}) +
                           "in: " + bytes({255, 250, 1, 2, 255, 240}) + bytes({255, 255}) +
                           "\x07"
                           "end\r\n";
    TelnetDecoder whole;
    std::string wholeReply;
    const std::string expect = textOf(whole.feed(in, wholeReply));
    // Cuts at every position, both ends included, and requires the same text and reply as one
    // whole feed. A command, escape or CR split between calls must decode the same way.
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
        TelnetDecoder d;
        std::string reply;
        std::string got = textOf(d.feed(in.substr(0, cut), reply));
        got += textOf(d.feed(in.substr(cut), reply));
        EXPECT_EQ(got, expect) << "cut at " << cut;
        EXPECT_EQ(reply, wholeReply) << "cut at " << cut;
    }
}

TEST(Telnet, LongTextComesInBoundedChunks) {
    TelnetDecoder d;
    std::string reply;
    // 40000 bytes in one feed come out as three events, each no larger than kChunk.
    const auto ev = d.feed(std::string(40000, 'x'), reply);
    ASSERT_EQ(ev.size(), 3u);
    for (const auto& e : ev) EXPECT_LE(e.bytes.size(), TelnetDecoder::kChunk);
}

TEST(TextCodec, Utf8KeptOtherwiseLatin1) {
    EXPECT_EQ(toDisplayText("Gr\xc3\xbc\xc3\x9f"
                            "e"),
              "Gr\xc3\xbc\xc3\x9f"
              "e");
    // Invalid UTF-8 is read as Latin-1 and re-encoded, including a cut-short lead byte and an
    // encoded surrogate.
    EXPECT_EQ(toDisplayText("Gr\xfc\xdf"
                            "e"),
              "Gr\xc3\xbc\xc3\x9f"
              "e");
    EXPECT_EQ(toDisplayText("\xc3"), "\xc3\x83");                          // cut short
    EXPECT_EQ(toDisplayText("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xc2\x80");  // a surrogate
    // The newline, CR and escape are removed, and the rest is kept as is.
    EXPECT_EQ(stripControls("tell x hi\nquit\r\x1b"), "tell x hiquit");
}

}  // namespace
}  // namespace zw::ics
