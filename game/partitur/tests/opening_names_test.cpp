// The opening-name file: edits written anew, lookups by binary search, the
// file the name stands for, and files that must count as none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "token_board.h"
#include "zw/app_identity.h"
#include "zw/partitur/partitur.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

class OpeningNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zw_eco_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        oldXdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        if (oldXdg_.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
        fs::remove_all(dir_);
    }
    static std::string bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Sets the text of the position after `line` (letters) in an open edit.
    static void name(CPartitur& g, const std::string& line, const std::string& text) {
        g.put_CurrentMoveIndex(-1);
        g.DeleteMoves(0);
        for (char c : line) g.InsertMove(std::string(1, c));
        ASSERT_EQ(g.put_ECOCodeText(text), S_OK);
    }
    static std::string lookup(CPartitur& g, const std::string& line, Status expect = S_OK) {
        g.put_CurrentMoveIndex(-1);
        g.DeleteMoves(0);
        for (char c : line) g.InsertMove(std::string(1, c));
        std::string out = "unset";
        EXPECT_EQ(g.get_ECOCodeText(&out), expect);
        return out;
    }

    fs::path dir_;
    std::string oldXdg_;
};

TEST_F(OpeningNamesTest, EditWritesAFileThatLookupsRead) {
    CPartitur g(std::make_unique<TokenBoard>());
    EXPECT_EQ(g.put_ECOCodeDatabase((dir_ / "eco").string()), S_OK);
    EXPECT_EQ(lookup(g, "a", E_FAIL), "");  // no file yet
    EXPECT_EQ(g.put_ECOCodeText("x"), S_FALSE);
    EXPECT_EQ(g.EndEditECOText(), S_FALSE);
    EXPECT_EQ(g.CancelEditECOText(), S_FALSE);

    ASSERT_EQ(g.BeginEditECOText(), S_OK);
    // Enough entries that the binary search has several levels; inserted out of order.
    std::vector<std::string> lines;
    for (char x : std::string("dcba"))
        for (char y : std::string("abcd"))
            for (char z : std::string("cadb")) lines.push_back({x, y, z});
    for (const auto& l : lines) name(g, l, "Opening " + l);
    name(g, "", "Start");
    name(g, "abc", "Replaced abc");
    EXPECT_EQ(lookup(g, "abc"), "Replaced abc");  // read from the edit in memory
    ASSERT_EQ(g.EndEditECOText(), S_OK);

    std::string file = bytes(dir_ / "eco.bkx");
    ASSERT_GE(file.size(), 12u);
    auto u16 = [&](std::size_t at) {
        return unsigned(std::uint8_t(file[at]) | std::uint8_t(file[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(u16(0), 1957u);
    EXPECT_EQ(u16(2), 255u);
    EXPECT_EQ(u32(8), lines.size() + 1);
    EXPECT_EQ(u32(4) + 10 * (lines.size() + 1), file.size());
    for (std::size_t i = 1; i < lines.size() + 1; ++i) {  // index sorted by key32, then key16
        std::size_t a = u32(4) + 10 * (i - 1), b = a + 10;
        EXPECT_TRUE(u32(a) < u32(b) || (u32(a) == u32(b) && u16(a + 4) < u16(b + 4)));
    }

    CPartitur reader(std::make_unique<TokenBoard>());
    reader.put_ECOCodeDatabase((dir_ / "eco").string());
    for (const auto& l : lines)
        EXPECT_EQ(lookup(reader, l), l == "abc" ? "Replaced abc" : "Opening " + l);
    EXPECT_EQ(lookup(reader, ""), "Start");
    EXPECT_EQ(lookup(reader, "aaaa"), "");  // not in the file

    // A second edit starts from the file and keeps the old magic.
    ASSERT_EQ(reader.BeginEditECOText(), S_OK);
    EXPECT_EQ(reader.BeginEditECOText(), S_FALSE);
    name(reader, "aaaa", "Four");
    EXPECT_EQ(reader.CancelEditECOText(), S_OK);
    EXPECT_EQ(lookup(reader, "aaaa"), "");
}

TEST_F(OpeningNamesTest, ImportHeaderLongTextsAndBrokenFiles) {
    // A file as the book manager's import writes it: magic 1999, a longer header.
    CPartitur g(std::make_unique<TokenBoard>());
    TokenBoard b;
    b.play(TokenBoard::moveOf(0));
    PositionKeys k = b.keys();
    std::string f;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(1999, 2), put(0, 2), put(0, 4), put(1, 4), put(0, 4);  // 16-byte header
    std::uint32_t textAt = static_cast<std::uint32_t>(f.size());
    f += std::string(300, 'L') + '\0';
    std::uint32_t indexAt = static_cast<std::uint32_t>(f.size());
    put(k.key32, 4), put(k.key16, 2), put(textAt, 4);
    f[4] = static_cast<char>(indexAt), f[5] = static_cast<char>(indexAt >> 8);
    std::ofstream(dir_ / "imp.bkx", std::ios::binary) << f;
    g.put_ECOCodeDatabase((dir_ / "imp.bkx").string());
    EXPECT_EQ(lookup(g, "a"), std::string(256, 'L'));  // at most 256 bytes

    // Another magic, or an index beyond the file, is no file at all.
    std::string badMagic = f;
    badMagic[0] = 1;
    std::ofstream(dir_ / "bad1.bkx", std::ios::binary) << badMagic;
    std::string badIndex = f;
    badIndex[8] = 100;  // 100 entries cannot fit
    std::ofstream(dir_ / "bad2.bkx", std::ios::binary) << badIndex;
    std::ofstream(dir_ / "short.bkx", std::ios::binary) << "ab";
    for (const char* file : {"bad1.bkx", "bad2.bkx", "short.bkx", "missing.bkx"}) {
        CPartitur h(std::make_unique<TokenBoard>());
        h.put_ECOCodeDatabase((dir_ / file).string());
        EXPECT_EQ(lookup(h, "a", E_FAIL), "") << file;
        // An edit of an unreadable file starts empty and writes a good one.
        ASSERT_EQ(h.BeginEditECOText(), S_OK);
        EXPECT_EQ(h.put_ECOCodeText("new"), S_OK);
        EXPECT_EQ(h.EndEditECOText(), S_OK);
        EXPECT_EQ(lookup(h, "a"), "new") << file;
    }
}

TEST_F(OpeningNamesTest, SourceFileSelectsTheCompiledFile) {
    CPartitur g(std::make_unique<TokenBoard>());
    std::string s;
    g.get_ECOCodeDatabase(&s);
    EXPECT_EQ(s, "eco");
    fs::path compiled =
        dir_ / "data" / appIdentity().company / appIdentity().application / "folianto" / "eco.bkx";
    EXPECT_EQ(OpeningNames::compiledPath(), compiled);

    // Beside the compiled file a source file selects it; without one the .bkx beside the name.
    g.put_ECOCodeDatabase((dir_ / "op").string());
    ASSERT_EQ(g.BeginEditECOText(), S_OK);
    g.put_ECOCodeText("plain");
    ASSERT_EQ(g.EndEditECOText(), S_OK);
    EXPECT_TRUE(fs::exists(dir_ / "op.bkx"));

    std::ofstream(dir_ / "op.pgn") << "[Event \"x\"]\n";
    ASSERT_EQ(g.BeginEditECOText(), S_OK);  // the compiled file does not exist yet: op.bkx still
    EXPECT_EQ(g.CancelEditECOText(), S_OK);
    CPartitur compiler(std::make_unique<TokenBoard>());
    compiler.put_ECOCodeDatabase((dir_ / "op.pgn").string());
    ASSERT_EQ(compiler.BeginEditECOText(), S_OK);
    compiler.put_ECOCodeText("compiled");
    ASSERT_EQ(compiler.EndEditECOText(), S_OK);
    EXPECT_TRUE(fs::exists(compiled));

    g.put_ECOCodeDatabase((dir_ / "op").string());
    EXPECT_EQ(lookup(g, ""), "compiled");
    fs::remove(dir_ / "op.pgn");
    g.put_ECOCodeDatabase((dir_ / "op").string());
    EXPECT_EQ(lookup(g, ""), "plain");
}

}  // namespace
}  // namespace zw::test
