/*
 * Table-driven tests. splitArguments is checked for its quote and backslash rules, and
 * splitCommandLine for keeping backslashes in the first token. LineSplitter is fed chunks and read
 * with next both before and after finish.
 */
#include "zw/command_line.h"

#include <gtest/gtest.h>

#include "zw/line_splitter.h"

namespace zw {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsArgumentsWithQuoteAndBackslashRules) {
    struct Case {
        const char* text;
        Args expected;
    };
    // Backslashes are literal unless a run of them meets a quote. Each pair then gives one
    // backslash and an odd last one escapes the quote, so a\\\"b gives a\"b. Inside quotes a
    // doubled quote gives a literal quote and leaves quoted mode, as in "a""b c". An unterminated
    // quote runs to the end of the input.
    const Case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {R"("a b" c)", {"a b", "c"}},
        {"\"tab\tinside\" x", {"tab\tinside", "x"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"(a"")", {"a"}},
        {R"(a""b)", {"ab"}},
        {R"(\"a\")", {"\"a\""}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"(a\\"b c")", {R"(a\b c)"}},
        {R"(a\\b C:\dir\file)", {R"(a\\b)", R"(C:\dir\file)"}},
        {R"(trail\\)", {R"(trail\\)"}},
        {R"("a""b c")", {"a\"b", "c"}},
        {R"("""a""")", {"\"a\""}},
        {R"("unterminated arg)", {"unterminated arg"}},
        {"-depth 12 \"-name=Deep Thought\"", {"-depth", "12", "-name=Deep Thought"}},
        {"$HOME `ls` ; | > *", {"$HOME", "`ls`", ";", "|", ">", "*"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitArguments(c.text), c.expected) << "text: " << c.text;
}

TEST(CommandLine, ProgramTokenKeepsBackslashes) {
    struct Case {
        const char* text;
        Args expected;
    };
    const Case cases[] = {
        {"", {}},
        {"/usr/games/engine", {"/usr/games/engine"}},
        {R"("C:\Program Files\e.exe" -x)", {R"(C:\Program Files\e.exe)", "-x"}},
        {R"("C:\dir\" "a b")", {R"(C:\dir\)", "a b"}},
        {R"(  prog\ x\"y)", {R"(prog\)", R"(x"y)"}},
        {R"("")", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.text), c.expected) << "text: " << c.text;
}

TEST(LineSplitter, SplitsOnLfStripsCrAndKeepsTheLastLine) {
    struct Case {
        std::vector<const char*> chunks;
        Args beforeFinish;
        Args afterFinish;
    };
    // LF ends a line, and a CR right before it is dropped even across chunks ("a\r" then "\nb\r").
    // A lone CR in mid-line stays. The unterminated tail comes out only after finish, and its
    // trailing CR is dropped as well.
    const Case cases[] = {
        {{"a\r\nb\n"}, {"a", "b"}, {}}, {{"a", "b\n", "c"}, {"ab"}, {"c"}},
        {{"\n\n"}, {"", ""}, {}},       {{"a\r", "\nb\r"}, {"a"}, {"b"}},
        {{"x\ry\n"}, {"x\ry"}, {}},     {{""}, {}, {}},
    };
    for (const auto& c : cases) {
        LineSplitter s;
        for (const char* chunk : c.chunks) s.feed(chunk);
        Args got;
        std::string line;
        while (s.next(line)) got.push_back(line);
        EXPECT_EQ(got, c.beforeFinish) << "first chunk: " << c.chunks.front();
        s.finish();
        got.clear();
        while (s.next(line)) got.push_back(line);
        EXPECT_EQ(got, c.afterFinish) << "first chunk: " << c.chunks.front();
        EXPECT_TRUE(s.pending().empty());
    }
}

}  // namespace zw
