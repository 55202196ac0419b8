// The private-file side of the password store: what is kept where no Secret
// Service answers (the keyring itself is the desktop's, not ours to test).
#include "zw/password_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zw {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder in the build tree, named after the test, and points HOME,
// XDG_DATA_HOME and ZW_REGISTRY_DIR into it, so the store and registry write only there.
fs::path privateFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path root = fs::path(ZW_TEST_BIN_DIR) / "secrets" / info->name();
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("ZW_REGISTRY_DIR", (root / "config").c_str(), 1);
    return root;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Both stores get false as their third argument; fileA lies in a subfolder that does not exist
// yet, so a successful store must create it.
TEST(PasswordStore, FallbackFileIsPrivateAndKeepsEachServiceApart) {
    const fs::path dir = privateFolder();
    const fs::path fileA = dir / "sub" / "a-passwords", fileB = dir / "b-passwords";
    PasswordStore a({"org.example.A", "A"}, fileA, false);
    PasswordStore b({"org.example.B", "B"}, fileB, false);
    // The passwords hold a newline, a tab, quotes, an empty value and a NUL followed by a 0xff
    // byte, so a line- or tab-based format or a C-string copy would split or cut them.
    const struct {
        std::string host, login, password;
    } entries[] = {
        {"ftp.example.org:2121", "alice", "se\ncret\t\"x\""},
        {"ftp.example.org:2121", "bob", ""},
        {"other.org", "alice", std::string("\0\xff", 2)},
    };
    for (const auto& e : entries) {
        ASSERT_TRUE(a.store(e.host, e.login, e.password)) << e.login << "@" << e.host;
        EXPECT_FALSE(a.warning().empty()) << "the user is told the file holds it";
    }
    for (const auto& e : entries)
        EXPECT_EQ(a.lookup(e.host, e.login), std::optional<std::string>(e.password)) << e.login;
    // B has its own service and file, so none of A's entries may show through it.
    EXPECT_EQ(b.lookup("other.org", "alice"), std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat(fileA.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // "cret" is the part of the first password after its newline; finding it would mean the value
    // sits in the file readable.
    EXPECT_EQ(readText(fileA).find("cret"), std::string::npos) << "no password text in clear";

    // A new value replaces the old; removing one leaves the others.
    ASSERT_TRUE(a.store("other.org", "alice", "new"));
    ASSERT_TRUE(a.remove("ftp.example.org:2121", "alice"));
    EXPECT_EQ(a.lookup("ftp.example.org:2121", "alice"), std::nullopt);
    EXPECT_EQ(a.lookup("other.org", "alice"), std::optional<std::string>("new"));
    EXPECT_EQ(a.lookup("ftp.example.org:2121", "bob"), std::optional<std::string>(""));
    ASSERT_EQ(::stat(fileA.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a rewrite keeps the file private";
}

TEST(PasswordStore, AKeyThatWouldBreakTheFileIsRefused) {
    const fs::path dir = privateFolder();
    PasswordStore s({"org.example.A", "A"}, dir / "p", false);
    ASSERT_TRUE(s.store("h", "victim", "kept"));
    // Each login holds a tab, newline or carriage return; the first two are shaped like another
    // record for "victim", so accepting them could shadow or overwrite the kept entry.
    for (const std::string login : {"x\tvictim@h", "x\nvictim@h\t00", "a\rb"}) {
        EXPECT_FALSE(s.store("h", login, "p")) << login;
        EXPECT_EQ(s.lookup("h", login), std::nullopt) << login;
    }
    EXPECT_EQ(s.lookup("h", "victim"), std::optional<std::string>("kept"));
}

}  // namespace
}  // namespace zw
