// zwpgn as a user runs it on a collection.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// What one run of the program left: its exit code, or -1 when it did not exit normally, and
// everything it wrote to standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out, err;
};

class ZwpgnCheck : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in place, so the string becomes the folder's name; HOME, the XDG
    // folders and ZW_REGISTRY_DIR all point there, and the spawned program inherits them.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zwpgn-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZW_REGISTRY_DIR"})
            ::setenv(var, dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome zwpgn(const std::string& args) {
        const auto err = dir_ / "stderr.txt";
        // Standard error goes to a file in the temporary folder because popen reads standard
        // output only.
        const std::string cmd = std::string(ZW_ZWPGN) + " " + args + " 2>" + err.string();
        Outcome r;
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = ::pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err);
        r.err.assign(std::istreambuf_iterator<char>(in), {});
        return r;
    }

    fs::path dir_;
};

// A game that stops is named by its number, the line of the file where it stopped, the
// text there and the reason; the others read to their end.
TEST_F(ZwpgnCheck, NamesEachStoppedGameByNumberLineTextAndReason) {
    const auto file = dir_ / "games.pgn";
    std::ofstream(file) << "[Event \"a\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n\n"
                           "[Event \"b\"]\n[Result \"*\"]\n\n1. d4 d5\n2. Ke3 Nf6 *\n\n"
                           "[Event \"c\"]\n[Result \"*\"]\n\n1. c4 *\n\n"
                           "[Event \"d\"]\n[Result \"*\"]\n\n1. e4 Qh4 *\n";
    const Outcome r = zwpgn("check " + file.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("games 4 plies 7 stopped 2"), std::string::npos) << r.out;
    const std::string game2 = file.string() + ":10: game 2 stopped (";
    const std::string game4 = file.string() + ":20: game 4 stopped (";
    ASSERT_NE(r.err.find(game2), std::string::npos) << r.err;
    ASSERT_NE(r.err.find(game4), std::string::npos) << r.err;
    // The search starts at the game's own report, so the quoted text must come after that report's
    // prefix.
    EXPECT_NE(r.err.find("at \"Ke3", r.err.find(game2)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("at \"Qh4", r.err.find(game4)), std::string::npos) << r.err;

    // With -q, standard error stays empty while the counts stay the same.
    const Outcome quiet = zwpgn("check -q " + file.string());
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_NE(quiet.out.find("games 4 plies 7 stopped 2"), std::string::npos) << quiet.out;
}

}  // namespace
