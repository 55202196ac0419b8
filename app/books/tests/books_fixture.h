/*
 * Gives each test process its own home folder and environment and registers the book manager
 * library before every test. buildBook writes three games as PGN and has the transfol tool turn
 * them into a book. home() must run before any settings or registry access, which SetUp ensures by
 * calling it first. The environment variables it sets stay for the rest of the process.
 */
#pragma once
// A private home per test process, the book manager registered there, and a
// book built by transfol from a few games.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zw/books/book_session.h"
#include "zw/component.h"
#include "zw/registry.h"

namespace zw::books::test {

namespace fs = std::filesystem;

// The standard start position; books are queried with it followed by a newline.
inline const char* const kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline const fs::path& home() {
    static const fs::path root = [] {
        // The folder is named by process id, so parallel test processes do not share files.
        // Earlier leftovers under the same id are removed first.
        const fs::path r = fs::path(ZW_TEST_BIN_DIR) / ("books-" + std::to_string(::getpid()));
        fs::remove_all(r);
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZW_REGISTRY_DIR"}) {
            fs::create_directories(r / var);
            ::setenv(var, (r / var).c_str(), 1);
        }
        // The registry location is also set directly, because it may already have read the
        // variable.
        setRegistryDir(r / "ZW_REGISTRY_DIR");
        return r;
    }();
    return root;
}

class BooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test, named after it, emptied at the start of each test.
        dir_ = home() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Registered on every SetUp, which the book session needs in order to be created.
        ASSERT_EQ(registerServer(fs::path(ZW_STAGE_DIR) / "libfolianto.so"), S_OK);
    }
    void TearDown() override {
        // A folder made read-only by a test must not stop the next run's cleanup.
        std::error_code ec;
        // The error_code overloads keep a missing or unreadable folder from throwing during
        // teardown.
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Three games: 1. e4 twice, 1. d4 once.
    fs::path buildBook(const std::string& name) {
        const fs::path pgn = dir_ / (name + ".pgn");
        std::ofstream(pgn) << "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
                              "[Result \"0-1\"]\n\n1. e4 c5 2. Nf3 d6 0-1\n\n"
                              "[Result \"1/2-1/2\"]\n\n1. d4 d5 2. c4 e6 1/2-1/2\n";
        const fs::path book = dir_ / (name + ".bk");
        // Every path is wrapped in single quotes for the shell, and all output goes to
        // transfol.log in the test's folder.
        const std::string cmd = "'" + (fs::path(ZW_STAGE_DIR) / "transfol").string() +
                                "' --book '" + book.string() + "' --new ZWSTD2 --moves 10 '" +
                                pgn.string() + "' >'" + (dir_ / "transfol.log").string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        // A failed build is reported but still returns the path, so the test fails at its later
        // asserts.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "transfol failed: " << cmd;
        return book;
    }
    std::unique_ptr<BookSession> session() {
        Status s = S_OK;
        // The status is filled in on failure and printed in hex with the null result.
        auto b = BookSession::create(&s);
        EXPECT_NE(b, nullptr) << "no book manager: " << std::hex << s;
        return b;
    }
    fs::path dir_;
};

}  // namespace zw::books::test
