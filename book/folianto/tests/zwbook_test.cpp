// zwbook as a user runs it: a book made from games, read back, selected from.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zw/folianto/foreign_handlers.h"

namespace {

namespace fs = std::filesystem;

// Single quotes make the shell pass the FEN, spaces and all, as one argument.
constexpr const char* kStart = "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'";

struct Outcome {
    // Stays -1 when the process did not exit normally.
    int status = -1;
    std::string out, err;
};

class Zwbook : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zwbook-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the buffer then holds the new directory's name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Home, config, data, cache and registry variables all point into the temporary directory,
        // and the shell that popen starts inherits them.
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZW_REGISTRY_DIR"})
            ::setenv(var, dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome zwbook(const std::string& args) {
        const auto err = dir_ / "stderr.txt";
        // stderr goes to a file and stdout through the pipe; the file is read only after pclose,
        // when the process has ended.
        const std::string cmd = std::string(ZW_ZWBOOK) + " " + args + " 2>" + err.string();
        Outcome r;
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = ::pclose(p);
        // Exit status when the process exited normally, otherwise -1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err);
        r.err.assign(std::istreambuf_iterator<char>(in), {});
        return r;
    }

    fs::path dir_;
};

TEST_F(Zwbook, AddMakesANewBookAndExtendsItThenListsItsMoves) {
    const auto book = (dir_ / "new.bk").string();
    std::ofstream(dir_ / "a.pgn")
        << "[Event \"a\"]\n\n1. e4 e5 2. Nf3 *\n\n[Event \"b\"]\n\n1. d4 d5 *\n";
    std::ofstream(dir_ / "b.pgn") << "[Event \"c\"]\n\n1. c4 e5 *\n";

    Outcome r = zwbook("add " + book + " " + (dir_ / "a.pgn").string());
    ASSERT_EQ(r.status, 0) << r.err;
    // a.pgn holds two games, both accepted.
    EXPECT_NE(r.out.find("2 games added, 0 refused"), std::string::npos) << r.out;
    r = zwbook("add " + book + " " + (dir_ / "b.pgn").string());
    ASSERT_EQ(r.status, 0) << r.err;

    // A PGN file that cannot be read is an error, and no book is made for it.
    const auto other = dir_ / "other.bk";
    // An unreadable PGN file gives status 1, an error naming the file and no book.
    r = zwbook("add " + other.string() + " " + (dir_ / "missing.pgn").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.pgn"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(other));

    // "--" separates the book from the position argument.
    r = zwbook("moves " + book + " -- " + kStart);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* move : {"e4", "d4", "c4"})
        EXPECT_NE(r.out.find(move), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(book));
    // Nothing of the in-memory editing is left beside the book.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
    // Four entries: the book, two PGN files and stderr.txt.
    EXPECT_EQ(files, 4);  // the book, two PGN files, stderr.txt
}

TEST_F(Zwbook, SelectTakesSelectionParametersAndRefusesBadOnes) {
    const auto book = (dir_ / "b.bk").string();
    std::ofstream(dir_ / "a.pgn") << "[Event \"a\"]\n\n1. e4 e5 *\n\n[Event \"b\"]\n\n1. d4 d5 *\n";
    ASSERT_EQ(zwbook("add " + book + " " + (dir_ / "a.pgn").string()).status, 0);

    Outcome r = zwbook("select --seed 7 --param Variation=0 --param Distribution=1 " + book +
                       " -- " + kStart);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.find("e4") != std::string::npos || r.out.find("d4") != std::string::npos)
        << r.out;

    struct Case {
        const char* param;
        int status;
    };
    // An out-of-range value and an unknown name exit 1, a parameter without "=" exits 2; each
    // message must hold the parameter's first eight characters.
    const Case cases[] = {{"Variation=1000", 1}, {"NoSuchParameter=1", 1}, {"Variation", 2}};
    for (const Case& c : cases) {
        r = zwbook(std::string("select --param ") + c.param + " " + book + " -- " + kStart);
        EXPECT_EQ(r.status, c.status) << c.param << ": " << r.err;
        EXPECT_NE(r.err.find(std::string(c.param).substr(0, 8)), std::string::npos) << r.err;
    }
}

// A move tree finds a position by the moves that led to it: a PGN file gives them,
// a FEN alone cannot, and zwbook says what to give instead.
TEST_F(Zwbook, MovesOfAMoveTreeBookFollowTheGameOfAPgnFile) {
    // File letter and rank digit give a square index, e.g. "e2" becomes (2-1)*8 + 4 = 12.
    auto sq = [](const char* s) { return (s[1] - '1') * 8 + (s[0] - 'a'); };
    // kLast and kPlay share the bit 0x40; kLast is set only on origin bytes and kPlay only on
    // destination bytes.
    constexpr int kEnd = 0x80, kLast = 0x40, kPlay = 0x40;
    // 1.e4 e5 and 1.e4 c5, both playable; 1.d4 gray.
    const std::vector<std::pair<int, int>> codes = {{sq("e2"), sq("e4") | kPlay},
                                                    {sq("e7") | kEnd, sq("e5") | kPlay},
                                                    {sq("c7") | kEnd | kLast, sq("c5") | kPlay},
                                                    {sq("d2") | kEnd | kLast, sq("d4")}};
    // The header text is padded with zero bytes to kMoveTreeHeaderSize before the move codes.
    std::string bytes = "Bookmoves";
    bytes.resize(zw::folianto::kMoveTreeHeaderSize, '\0');
    // Each move is written as two bytes, origin then destination, each XORed with kMoveTreeMask.
    for (auto [o, d] : codes) {
        bytes += static_cast<char>(o ^ zw::folianto::kMoveTreeMask);
        bytes += static_cast<char>(d ^ zw::folianto::kMoveTreeMask);
    }
    const auto book = (dir_ / "tree.mvs").string();
    std::ofstream(book, std::ios::binary) << bytes;
    std::ofstream(dir_ / "e4.pgn") << "[Event \"a\"]\n\n1. e4 *\n";
    std::ofstream(dir_ / "start.pgn") << "[Event \"b\"]\n\n*\n";

    Outcome r = zwbook("moves " + book + " -- " + (dir_ / "e4.pgn").string());
    ASSERT_EQ(r.status, 0) << r.err;
    // After 1.e4 from the PGN file both replies are listed, e5 first.
    EXPECT_EQ(r.out.find("e5"), 0u) << r.out;
    EXPECT_NE(r.out.find("\nc5"), std::string::npos) << r.out;
    // A game without moves gives the start position, where e4 comes first.
    r = zwbook("moves " + book + " -- " + (dir_ / "start.pgn").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("e4"), 0u) << r.out;
    r = zwbook("select --seed 3 " + book + " -- " + (dir_ / "e4.pgn").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("e5") || r.out.starts_with("c5")) << r.out;

    // A FEN alone cannot locate a position in a move tree: status 1 and an error naming what to
    // give instead.
    r = zwbook("moves " + book + " -- " + kStart);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("give a PGN file"), std::string::npos) << r.err;
}

}  // namespace
