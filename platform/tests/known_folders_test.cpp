/*
 * Tests the functions that find the program, user-data, documents and all-users folders, plus
 * createDirectories and pathFromWindowsText. The fixture points HOME at a scratch directory and
 * unsets the XDG and ZW variables through EnvOverride, so each test starts from the defaults and
 * writes only inside that directory. The folder lookups are expected both to return a path and to
 * create it. The tests then vary XDG_DATA_HOME, XDG_DOCUMENTS_DIR, user-dirs.dirs and the app
 * identity, and check the resulting paths.
 */
#include "zw/known_folders.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "zw/app_identity.h"

namespace zw {
namespace {

using zw::testing::EnvOverride;
using zw::testing::ScratchDir;
using zw::testing::writeWholeFile;

class KnownFolders : public ::testing::Test {
  protected:
    // Passing std::nullopt unsets a variable, so the host's XDG and ZW settings cannot change the
    // expected paths.
    void SetUp() override {
        env.set("HOME", dir.path().string());
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "ZW_COMPANY",
                              "ZW_APPLICATION"})
            env.set(v, std::nullopt);
    }
    ScratchDir dir;
    EnvOverride env;
};

TEST_F(KnownFolders, ProgramFolderIsTheExecutablesDirectory) {
    // Both sides are made canonical so that symbolic links or different spellings of the same
    // directory still compare equal.
    EXPECT_EQ(std::filesystem::canonical(programFolder()),
              std::filesystem::canonical(ZW_TEST_BIN_DIR));
}

TEST_F(KnownFolders, UserDataAndDocumentsFollowTheEnvironment) {
    const auto& home = dir.path();
    // Each case gives the three inputs, with null meaning absent, and the data and documents
    // folders expected from them.
    const struct {
        const char* dataHome;  // XDG_DATA_HOME, or null
        const char* docsDir;   // XDG_DOCUMENTS_DIR, or null
        const char* userDirs;  // content of ~/.config/user-dirs.dirs, or null
        std::filesystem::path data, docs;
    } cases[] = {
        {nullptr, nullptr, nullptr, home / ".local/share/Velmora/Zugwerk 6.0",
         home / "Documents/Velmora"},
        {"/x-data", "/x-docs", nullptr, "/x-data/Velmora/Zugwerk 6.0", "/x-docs/Velmora"},
        {"relative", nullptr, "# xdg\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home / ".local/share/Velmora/Zugwerk 6.0", home / "Dokumente/Velmora"},
    };
    // Removing .config first keeps one case's user-dirs.dirs from leaking into the next.
    for (const auto& c : cases) {
        std::filesystem::remove_all(home / ".config");
        if (c.userDirs) writeWholeFile(home / ".config/user-dirs.dirs", c.userDirs);
        // An absolute test value such as "/x-data" is moved under the scratch home as
        // home/"x-data", so nothing is written outside it. A relative value is passed unchanged
        // and null unsets the variable.
        auto under = [&](const char* v) {
            return v && *v == '/' ? std::optional<std::string>((home / (v + 1)).string())
                                  : (v ? std::optional<std::string>(v) : std::nullopt);
        };
        env.set("XDG_DATA_HOME", under(c.dataHome));
        env.set("XDG_DOCUMENTS_DIR", under(c.docsDir));
        // The expected paths are rebased the same way, so "/x-data/…" becomes home/"x-data/…".
        const auto rebase = [&](const std::filesystem::path& p) {
            return p.string().starts_with("/x-") ? home / p.relative_path() : p;
        };
        std::filesystem::path data, docs;
        // In the third case the relative XDG_DATA_HOME leads to the default under ~/.local/share.
        // The documents folder comes from user-dirs.dirs, with $HOME expanded.
        ASSERT_EQ(userDataFolder(data), S_OK);
        ASSERT_EQ(documentsFolder(docs), S_OK);
        EXPECT_EQ(data, rebase(c.data));
        EXPECT_EQ(docs, rebase(c.docs));
        // The folders must exist after the calls.
        EXPECT_TRUE(std::filesystem::is_directory(data));
        EXPECT_TRUE(std::filesystem::is_directory(docs));
    }
    // The app identity sets the last two path components, company then application.
    setAppIdentity({"Acme", "Chess 1"});
    std::filesystem::path data;
    ASSERT_EQ(userDataFolder(data), S_OK);
    EXPECT_EQ(data.filename(), "Chess 1");
    EXPECT_EQ(data.parent_path().filename(), "Acme");
}

TEST_F(KnownFolders, AllUsersDataFallsBackToUserDataWhenNotWritable) {
    const auto base = dir.path() / "varlib";
    std::filesystem::create_directories(base);
    std::filesystem::path out;
    // A writable base is used as given, with the company and application folders added below it.
    ASSERT_EQ(allUsersDataFolder(out, base), S_OK);
    EXPECT_EQ(out, base / "Velmora/Zugwerk 6.0");

    // A base that cannot hold folders (a plain file) stands for an unwritable /var/lib,
    // which works also for root.
    const auto blocked = dir.path() / "blocked";
    // A plain file in place of the base makes directory creation fail even for root. Capturing
    // stderr keeps whatever the fallback prints out of the test output.
    writeWholeFile(blocked, "x");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(allUsersDataFolder(out, blocked), S_OK);
    ::testing::internal::GetCapturedStderr();
    // The fallback is the user's own data folder under HOME.
    EXPECT_EQ(out, dir.path() / ".local/share/Velmora/Zugwerk 6.0");
}

TEST_F(KnownFolders, CreateDirectoriesReportsWhatIsInTheWay) {
    const auto nested = dir.path() / "a/b/c";
    EXPECT_EQ(createDirectories(nested), S_OK);
    // A second call on an existing directory also succeeds.
    EXPECT_EQ(createDirectories(nested), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(nested));

    writeWholeFile(dir.path() / "file", "x");
    // Both the file itself and a path below it must fail.
    for (const auto& p : {dir.path() / "file", dir.path() / "file/sub"}) {
        const Status s = createDirectories(p);
        EXPECT_TRUE(failed(s)) << p;
        // The failing status must carry 0x8007 in its upper 16 bits.
        EXPECT_EQ(static_cast<std::uint32_t>(s) & 0xFFFF0000u, 0x80070000u) << p;
    }
}

TEST(PathText, BackslashesBecomeSeparators) {
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {"engines\\Fruit\\fruit.zweini", "engines/Fruit/fruit.zweini"},
        {"\\\\server\\share", "//server/share"},
        {"plain/already", "plain/already"},
        {"", ""},
    };
    // Each backslash becomes '/', so a leading double backslash gives "//"; text with no
    // backslashes and empty text stay as they are.
    for (const auto& c : cases) EXPECT_EQ(pathFromWindowsText(c.text).string(), c.path) << c.text;
}

}  // namespace
}  // namespace zw
