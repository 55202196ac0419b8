/*
 * Sets up a fresh temporary folder for every test and points the library's environment folders
 * inside it before `initLibrary` runs, so no test sees another's state; `TearDown` deletes the
 * whole tree. Helpers write and read files byte for byte, open a database through `openDatabase`,
 * collect every pointer a find walk visits, and read one game's White tag. `pgnGame` builds a
 * complete PGN record from a few tags.
 */
#pragma once
// A private folder per test, with the home, registry and XDG folders inside it,
// and helpers for small collections.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zw/databases/database_doc.h"
#include "zw/partitur/partitur.h"

namespace zw::db::test {

class DbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` replaces the trailing XXXXXX in the writable buffer, so `dir_` becomes a
        // unique new folder.
        std::string tmpl = (std::filesystem::temp_directory_path() / "zwdbdoc-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        // Six variables, each with its own subfolder; the folder count of 7 asserted in the save
        // tests is these six plus one file.
        for (const char* var : {"HOME", "ZW_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const auto sub = dir_ / var;
            std::filesystem::create_directories(sub);
            ::setenv(var, sub.c_str(), 1);
        }
        // Must come after the variables are set, so the library reads its configuration and
        // registry from the private folders.
        initLibrary();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    // Binary mode keeps "\r\n" and missing final line ends exactly as given; the temporary stream
    // is closed at the end of the statement, before the path is returned.
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  public:
    // `EXPECT_TRUE` is used because this helper returns a value; on failure it yields null, and
    // the caller asserts on that.
    static std::unique_ptr<DatabaseDoc> open(const std::filesystem::path& p) {
        OpenResult r = openDatabase(p);
        EXPECT_TRUE(r.doc) << r.error.message();
        return std::move(r.doc);
    }
    // The pointers findFirst/findNext visit.
    static std::vector<TAVXDBPTR> all(DatabaseDoc& doc, bool useFilter) {
        std::vector<TAVXDBPTR> out;
        // The walk stops at the first result other than `TAVX_OK`, whether end of index, no match
        // or an error, so a failing read shows up as a shorter list.
        for (int rc = doc.findFirst(useFilter); rc == TAVX_OK; rc = doc.findNext(useFilter)) {
            TAVXDBPTR p = 0;
            doc.currentPointer(p);
            out.push_back(p);
        }
        return out;
    }
    static std::string white(DatabaseDoc& doc, TAVXDBPTR p) {
        CPartitur g;
        // A failed load returns the error message in angle brackets instead of a name, so tests
        // can search it for a phrase.
        if (!doc.loadGame(p, g)) return "<" + doc.lastError().message() + ">";
        std::string w;
        g.get_White(&w);
        return w;
    }

  protected:
    std::filesystem::path dir_;
};

// A small game with the given tags.
inline std::string pgnGame(const std::string& white, const std::string& black,
                           const std::string& date = "2000.01.01",
                           const std::string& moves = "1. e4 e5 2. Nf3 *") {
    // The record ends with a blank line after the movetext; for example, `pgnGame("A","B")` gives
    // Event "Test", White "A", Black "B", Date 2000.01.01 and the moves "1. e4 e5 2. Nf3 *".
    return "[Event \"Test\"]\n[White \"" + white + "\"]\n[Black \"" + black + "\"]\n[Date \"" +
           date + "\"]\n[Result \"*\"]\n\n" + moves + "\n\n";
}

}  // namespace zw::db::test
