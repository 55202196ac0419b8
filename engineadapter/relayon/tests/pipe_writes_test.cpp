// How text is cut into pipe writes: one line per write, long lines in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_channel.h"

namespace zw::relayon {
namespace {

std::vector<std::size_t> sizesOf(std::string_view text) {
    std::vector<std::size_t> sizes;
    for (const auto piece : pipeWrites(text)) sizes.push_back(piece.size());
    return sizes;
}

TEST(PipeWrites, LinesAndPieces) {
    const std::string longLine = std::string(9000, 'm') + "\n";
    const std::string exact = std::string(kMaxPipeWrite - 1, 'x') + "\n";
    struct Case {
        std::string text;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"", {}},
        {"new\nforce\n", {4, 6}},
        {"partial", {7}},
        {exact, {kMaxPipeWrite}},
        {exact + "x", {kMaxPipeWrite, 1}},
        {longLine, {kMaxPipeWrite, kMaxPipeWrite, 9001 - 2 * kMaxPipeWrite}},
        {"go\n" + longLine, {3, kMaxPipeWrite, kMaxPipeWrite, 9001 - 2 * kMaxPipeWrite}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(sizesOf(c.text), c.sizes);
        std::string joined;
        for (const auto piece : pipeWrites(c.text)) {
            // Only the last piece of a line carries its newline.
            EXPECT_EQ(piece.find('\n'), piece.back() == '\n' ? piece.size() - 1 : piece.npos);
            joined += piece;
        }
        EXPECT_EQ(joined, c.text);
    }
}

}  // namespace
}  // namespace zw::relayon
