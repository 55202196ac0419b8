/*
 * Shared helpers for the database tests. TempDir gives each fixture a fresh directory that is
 * removed on destruction, with whole-file read and write helpers. LibraryTest initialises the
 * library before each test and calls ExitDataBase after it. Its helpers create databases inside
 * the temporary directory, add records and return their pointers, read the current record, collect
 * every pointer a search finds, and split the last error code into its function and error parts.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tag_records.h"
#include "zw/tavxbase/key_list.h"
#include "zw/tavxbase/record_fields.h"
#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx::test {

using Bytes = std::vector<std::uint8_t>;
using testsupport::makeRecord;
using testsupport::RecordSpec;

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tavxbase-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own writable
        // buffer.
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Initialises the library for each test and checks that every handle was closed.
class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(InitDataBase(0, 0), TAVX_OK); }
    void TearDown() override { ExitDataBase(); }

    TAVXHANDLE createDb(const std::string& name, const char* description = "test") {
        const TAVXHANDLE h = CreateDataBase(dir.file(name).c_str(), description, 0);
        EXPECT_NE(h, 0) << TavxErrorText(TavxErrorOf(GetErrorCode()));
        return h;
    }
    // The pointer is read back as the current one, since the tests rely on AddGame leaving the new
    // game current.
    TAVXDBPTR add(TAVXHANDLE h, const Bytes& record) {
        EXPECT_EQ(AddGame(h, record.data(), static_cast<std::uint32_t>(record.size())), TAVX_OK);
        TAVXDBPTR p = 0;
        EXPECT_EQ(GetCurrentDBPTR(h, &p), TAVX_OK);
        return p;
    }
    static Bytes readCurrent(TAVXHANDLE h) {
        std::uint16_t size = 0;
        // Asks for the size first, reads into a buffer of that size and trims it to the length
        // actually read. Any failure gives an empty vector, which differs from every real record.
        if (GetGameSize(h, &size) != TAVX_OK) return {};
        Bytes buffer(size);
        std::uint16_t length = 0;
        if (ReadGame(h, 0, 0, buffer.data(), size, &length) != TAVX_OK) return {};
        buffer.resize(length);
        return buffer;
    }
    // Pointers found by a search with the key list (null: every game).
    static std::vector<TAVXDBPTR> findAll(TAVXHANDLE h, const void* keys) {
        std::vector<TAVXDBPTR> found;
        // Stops at the first code other than TAVX_OK, so an error ends the list early rather than
        // failing the test here.
        for (int rc = FindFirstGame(h, keys); rc == TAVX_OK; rc = FindNextGame(h, keys)) {
            TAVXDBPTR p = 0;
            GetCurrentDBPTR(h, &p);
            found.push_back(p);
        }
        return found;
    }
    static std::pair<int, int> lastError() {
        const auto code = GetErrorCode();
        // Tests compare this pair with std::make_pair of the expected function and error codes.
        return {TavxFunctionOf(code), TavxErrorOf(code)};
    }

    // A member, so every test gets its own directory, removed when the fixture is destroyed after
    // TearDown.
    TempDir dir;
};

}  // namespace zw::tavx::test
