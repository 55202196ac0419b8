/*
 * Tests ProfileFile, an INI-style reader and writer that keeps the file's text so that a save
 * changes only the lines that were edited. The fixture gives each test a fresh directory named
 * after the process id and the test. Its write and read helpers use binary mode so that CRLF and a
 * byte-order mark pass through unchanged. kProfile brings together trimmed and quoted values, a
 * key repeated in another case, comments, an empty value and a second section whose name differs
 * only in case. The tests cover case-insensitive lookup, minimal edits, line endings, invalid
 * input, permissions on save and reloading when the file changes.
 */
#include "zw/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zw {
namespace {
namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and tests apart; remove_all first
        // clears what an aborted run left behind.
        dir_ = fs::temp_directory_path() /
               ("zw_profile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode writes "\r\n" and the BOM bytes exactly as given.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

// Features used by the tests: spaces around '=' and trailing spaces, a quoted value, a value with
// quotes not around the whole of it, "protocol" repeating "Protocol" in another case, an indented
// comment, an empty value, and [ENGINE] repeating [Engine].
const std::string kProfile =
    "; engine profile\n"
    "[Engine]\n"
    "EnginePath = /usr/games/crafty  \n"
    "Protocol=2\n"
    "NameRev=\"Crafty 23\"\n"
    "Quoted=\"a\" b\n"
    "protocol=99\n"
    "  ; indented comment\n"
    "Empty=\n"
    "\n"
    "[Variables]\n"
    "Hash=64\n"
    "[ENGINE]\n"
    "Hidden=1\n";

TEST_F(ProfileFileTest, LookupsAreCaseInsensitiveAndFirstWins) {
    ProfileFile f(write("a.zweini", kProfile));
    ASSERT_EQ(f.load(), S_OK);
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"Engine", "EnginePath", "/usr/games/crafty"},  // trimmed
        {"engine", "PROTOCOL", "2"},                    // first line wins
        {" Engine ", " Protocol ", "2"},
        {"Engine", "NameRev", "Crafty 23"},  // one pair of quotes removed
        {"Engine", "Quoted", "\"a\" b"},     // not quoted as a whole: kept
        {"Engine", "Empty", ""},
        {"Engine", "Hidden", std::nullopt},  // in the second [ENGINE], never seen
        {"Engine", "; indented comment", std::nullopt},
        {"variables", "hash", "64"},
        {"Nowhere", "Hash", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(f.find(c.section, c.key), c.value);
    }
    EXPECT_EQ(f.getString("Engine", "Missing", "dflt"), "dflt");
    EXPECT_EQ(f.getInt("Engine", "Protocol", 7), 2);
    // A value that is not a number gives 0; the default 7 is used only when the key is missing.
    EXPECT_EQ(f.getInt("Engine", "NameRev", 7), 0);
    EXPECT_EQ(f.getInt("Engine", "Missing", 7), 7);

    // Each section name is listed once, in the spelling of its first header.
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"Engine", "Variables"}));
    // Keys are listed once each, ignoring case, so the later "protocol" is left out and the
    // comment line is not a key.
    EXPECT_EQ(f.keys("ENGINE"),
              (std::vector<std::string>{"EnginePath", "Protocol", "NameRev", "Quoted", "Empty"}));
    using KV = std::vector<std::pair<std::string, std::string>>;
    // section returns every pair of the first section in file order, including the repeated key,
    // with values trimmed but their quotes kept.
    EXPECT_EQ(f.section("engine"), (KV{{"EnginePath", "/usr/games/crafty"},
                                       {"Protocol", "2"},
                                       {"NameRev", "\"Crafty 23\""},
                                       {"Quoted", "\"a\" b"},
                                       {"protocol", "99"},
                                       {"Empty", ""}}));
}

TEST_F(ProfileFileTest, WritesChangeOnlyTheirLines) {
    struct Case {
        const char* what;
        std::function<void(ProfileFile&)> edit;
        std::string expected;
    };
    const std::string t = kProfile;
    // replaced swaps the first occurrence of from; passing an already-replaced string as s applies
    // two edits.
    auto replaced = [&](const std::string& from, const std::string& to, std::string s = kProfile) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // An update keeps the key's spelling and the spacing before '=' but drops trailing blanks. A
    // new key goes right after the section's last key line. A new section is appended after a
    // blank line. Deleting a section removes the lines of both [Engine] and [ENGINE] but keeps the
    // file's leading comment.
    const Case cases[] = {
        {"update keeps the key's spelling and spacing",
         [](ProfileFile& f) { f.setString("ENGINE", "enginepath", "/opt/e"); },
         replaced("EnginePath = /usr/games/crafty  \n", "EnginePath = /opt/e\n")},
        {"update touches only the first occurrence",
         [](ProfileFile& f) { f.setInt("Engine", "PROTOCOL", 16); },
         replaced("Protocol=2\n", "Protocol=16\n")},
        {"new key goes after the section's last key",
         [](ProfileFile& f) { f.setString("Variables", "Threads", "2"); },
         replaced("Hash=64\n", "Hash=64\nThreads=2\n")},
        {"new key in a section with comments after its keys",
         [](ProfileFile& f) { f.setString("Engine", "Console", "1"); },
         replaced("Empty=\n", "Empty=\nConsole=1\n")},
        {"new section goes to the end", [](ProfileFile& f) { f.setString("Varmap", "x", "y"); },
         t + "\n[Varmap]\nx=y\n"},
        {"delete key removes every line of it in the section",
         [](ProfileFile& f) { EXPECT_TRUE(f.removeKey("engine", "protocol")); },
         replaced("protocol=99\n", "", replaced("Protocol=2\n", ""))},
        {"delete section removes every section of that name",
         [](ProfileFile& f) { EXPECT_TRUE(f.removeSection("engine")); },
         "; engine profile\n[Variables]\nHash=64\n"},
        {"deleting what is not there changes nothing",
         [](ProfileFile& f) {
             // Nothing matches, so both calls report false and the saved text equals the original.
             EXPECT_FALSE(f.removeKey("Engine", "Nope"));
             EXPECT_FALSE(f.removeSection("Nope"));
         },
         t},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten for each case, so earlier edits do not carry over.
        const fs::path p = write("w.ini", t);
        ProfileFile f(p);
        ASSERT_EQ(f.load(), S_OK);
        c.edit(f);
        ASSERT_EQ(f.save(), S_OK);
        EXPECT_EQ(read(p), c.expected);
    }
}

TEST_F(ProfileFileTest, LineEndingsAndByteOrderMarkSurvive) {
    // The file starts with a BOM, uses CRLF and does not end its last line.
    const std::string crlf = "\xEF\xBB\xBF[A]\r\nk=v\r\n; note\r\n[B]\r\nx=1";
    const fs::path p = write("crlf.ini", crlf);
    ProfileFile f(p);
    ASSERT_EQ(f.load(), S_OK);
    EXPECT_EQ(f.getString("a", "K"), "v") << "no CR in the value";
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"A", "B"})) << "the BOM is no part of a name";
    f.setString("A", "k", "w");
    f.setString("A", "n", "2");
    f.setString("B", "y", "3");
    f.setString("C", "z", "4");
    ASSERT_EQ(f.save(), S_OK);
    // New lines use the file's CRLF. "x=1" gets its missing line ending before "y=3", and the new
    // [C] follows an empty line.
    EXPECT_EQ(read(p),
              "\xEF\xBB\xBF[A]\r\nk=w\r\nn=2\r\n; note\r\n[B]\r\nx=1\r\ny=3\r\n\r\n[C]\r\nz=4\r\n");
}

TEST_F(ProfileFileTest, MissingFilesAndBadInput) {
    const fs::path p = dir_ / "new.ini";
    ProfileFile f(p);
    EXPECT_EQ(f.load(), S_OK);
    EXPECT_TRUE(f.sections().empty());
    // Rejected names: an empty section or key, and names containing ']', '=' or a newline, or
    // starting with ';' or '['; a value containing a newline is rejected as well.
    const std::pair<std::string, std::string> bad[] = {
        {"", "k"}, {"S", ""}, {"S]", "k"}, {"S", "k=v"}, {"S\n", "k"}, {"S", ";k"}, {"S", "[k"},
    };
    for (const auto& [section, key] : bad)
        EXPECT_EQ(f.setString(section, key, "v"), E_INVALIDARG) << section << "/" << key;
    EXPECT_EQ(f.setString("S", "k", "two\nlines"), E_INVALIDARG);
    // Rejected edits leave the file unmodified, and since nothing was saved the file is never
    // created.
    EXPECT_FALSE(f.modified());
    EXPECT_FALSE(fs::exists(p));

    // writeValue creates the missing file containing only the one section and key.
    EXPECT_EQ(ProfileFile::writeValue(p, "Engine", "Protocol", "1"), S_OK);
    EXPECT_EQ(read(p), "[Engine]\nProtocol=1\n");

    EXPECT_FALSE(fs::exists(dir_ / "nodir"));
    ProfileFile unwritable(dir_ / "nodir" / "x.ini");
    // A file in a missing directory loads as empty; saving it fails with ENOENT because the
    // directory is not created.
    EXPECT_EQ(unwritable.load(), S_OK);
    unwritable.setString("A", "b", "c");
    EXPECT_EQ(unwritable.save(), statusFromErrno(ENOENT));

    ProfileFile directory(dir_);
    // Loading a directory fails with EISDIR.
    EXPECT_EQ(directory.load(), statusFromErrno(EISDIR));
}

TEST_F(ProfileFileTest, SaveKeepsPermissionsAndLeavesNoTemporaryFiles) {
    const fs::path p = write("perm.ini", "[A]\nk=1\n");
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    ProfileFile f(p);
    ASSERT_EQ(f.load(), S_OK);
    f.setString("A", "k", "2");
    ASSERT_EQ(f.save(), S_OK);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // After the save the directory holds only the profile file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ProfileFileTest, ReloadsOnlyWhenTheFileChanged) {
    const fs::path p = write("r.ini", "[A]\nk=1\n");
    ProfileFile reader(p);
    ASSERT_EQ(reader.load(), S_OK);
    // Unchanged file: no reload.
    EXPECT_EQ(reader.reloadIfChanged(), S_FALSE);
    // Another writer replaces the file (a new inode, as an atomic save makes).
    ProfileFile writer(p);
    ASSERT_EQ(writer.load(), S_OK);
    writer.setString("A", "k", "2");
    ASSERT_EQ(writer.save(), S_OK);
    // The writer's save changes the file's identity, so the reader reloads and sees the new value;
    // a further check finds nothing new.
    EXPECT_EQ(reader.reloadIfChanged(), S_OK);
    EXPECT_EQ(reader.getString("A", "k"), "2");
    EXPECT_EQ(reader.reloadIfChanged(), S_FALSE);
}

}  // namespace
}  // namespace zw
