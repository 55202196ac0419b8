/*
 * Tests CDefaultDirectories over base folders below the fixture's root: the default table entry by
 * entry, which entries may be set and saved, reading a companion program's profile file, how
 * locate follows the XDG variables and falls back, and two processes saving different entries at
 * once.
 */
#include "zw/settings/default_directories.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "settings_fixture.h"
#include "zw/profile_file.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using testing::SettingsTest;

class DirectoriesTest : public SettingsTest {
  protected:
    // Fixed folders below root_ stand in for locate(), so the defaults never touch the real user
    // folders.
    BaseFolders bases() const {
        BaseFolders b;
        b.program = root_ / "prog";
        b.userData = root_ / "data/Velmora/Zugwerk 6.0";
        b.allUsersData = root_ / "all";
        b.documents = root_ / "docs/Velmora";
        b.windows = "/usr/share";
        b.system = "/usr/bin";
        return b;
    }
};

TEST_F(DirectoriesTest, TableOfDefaults) {
    const CDefaultDirectories dirs(bases());
    const fs::path p = root_ / "prog", d = root_ / "docs/Velmora",
                   u = root_ / "data/Velmora/Zugwerk 6.0";
    struct Case {
        const char* key;
        fs::path path;
        bool fixed;
    };
    // Listed in the order of the Entry enum, matching ENTRIES.
    const Case cases[CDefaultDirectories::Count] = {
        {"BitmapPath", p / "bitmaps", true},
        {"SoundPath", p / "sounds", true},
        {"LevelRoot", p / "levels", true},
        {"LayoutPath", p / "layouts", true},
        {"DbasePath", d / "dbases", false},
        {"BookPath", d / "books", false},
        {"FicPath", d, false},
        {"TbsPath", d, false},
        {"LogPath", d / "logs", false},
        {"DevicesPath", p / "devices", true},
        {"EnginesPath", p / "engines", false},
        {"LearningPath", u / "learning", false},
        {"TimesealDir", p / "timeseal", true},
        {"CustomLevelRoot", d / "levels", false},
        {"CustomLayoutPath", d / "layouts", false},
    };
    for (int i = 0; i < CDefaultDirectories::Count; ++i) {
        const Case& c = cases[i];
        EXPECT_STREQ(CDefaultDirectories::key(i), c.key);
        EXPECT_EQ(dirs.directory(i), c.path.string()) << c.key;
        EXPECT_EQ(dirs.directory(c.key), c.path.string()) << c.key;
        EXPECT_EQ(CDefaultDirectories::isFixed(i), c.fixed) << c.key;
        // The user's folders exist now; the program's contents ship with it.
        EXPECT_EQ(fs::is_directory(c.path), !c.path.string().starts_with(p.string())) << c.key;
    }
    EXPECT_EQ(dirs.directory("levelroot"), (p / "levels").string());
    // The trailing '/' of the key is ignored for the lookup, and trailingSlash adds one to the
    // result.
    EXPECT_EQ(dirs.directory("LEVELROOT/", true), (p / "levels").string() + "/");
    EXPECT_EQ(dirs.directory("NoSuchPath"), p.string());
    // 15 equals Count, one past the last entry.
    EXPECT_EQ(dirs.directory(15), p.string());
    EXPECT_EQ(dirs.directory(-1, true), p.string() + "/");
    EXPECT_EQ(dirs.dataDirectory(), u.string() + "/");
}

TEST_F(DirectoriesTest, SetAndSaveOnlyWhatMayChange) {
    CDefaultDirectories dirs(bases());
    dirs.read(settings());
    // LevelRoot is fixed, so it is refused.
    EXPECT_FALSE(dirs.setDirectory("LevelRoot", "/tmp/levels"));
    EXPECT_FALSE(dirs.setDirectory("Unknown", "/tmp/x"));
    EXPECT_TRUE(dirs.setDirectory("learningpath", "/srv/learn"));
    EXPECT_TRUE(dirs.isModified(CDefaultDirectories::LearningPath));
    EXPECT_EQ(dirs.directory(CDefaultDirectories::LearningPath), "/srv/learn");
    EXPECT_EQ(dirs.directory(CDefaultDirectories::LevelRoot), (root_ / "prog/levels").string());
    // Only LearningPath was changed, so only it is written.
    ASSERT_TRUE(dirs.save(settings()));
    EXPECT_FALSE(dirs.isModified(CDefaultDirectories::LearningPath));

    std::vector<std::string> names;
    ASSERT_EQ(settingsKey().valueNames(names), S_OK);
    // read() wrote nothing and save() wrote only the modified entry.
    EXPECT_EQ(names, std::vector<std::string>{"LearningPath"});  // nothing else was modified

    CDefaultDirectories again(bases());
    again.read(settings());
    EXPECT_EQ(again.directory("LearningPath"), "/srv/learn");
    // BookPath was never stored, so the default remains.
    EXPECT_EQ(again.directory("BookPath"), (root_ / "docs/Velmora/books").string());

    // A fixed entry can still be placed by the settings (read, never written).
    ASSERT_EQ(settingsKey().setString("levelroot", "/opt/levels"), S_OK);
    // The value is stored under a lowercase name; the test expects read() to find it for
    // "LevelRoot".
    again.read(settings());
    EXPECT_EQ(again.directory("LevelRoot"), "/opt/levels");
}

TEST_F(DirectoriesTest, CompanionProgramsReadTheirProfile) {
    // The profile key is lowercase; the test expects it to match "BookPath".
    ProfileFile profile(root_ / "tnx.ini");
    ASSERT_EQ(profile.setString("Settings", "bookpath", "/books"), S_OK);
    CDefaultDirectories dirs(bases());
    dirs.read(profile);
    EXPECT_EQ(dirs.directory(CDefaultDirectories::BookPath), "/books");
    // A key missing from the profile gives the default.
    EXPECT_EQ(dirs.directory(CDefaultDirectories::LogPath), (root_ / "docs/Velmora/logs").string());
}

TEST_F(DirectoriesTest, BaseFoldersFollowXdgAndFallBack) {
    // Set just before locate() and removed right after it, so later tests see the fixture's
    // environment.
    setenv("XDG_DATA_HOME", (root_ / "xdgdata").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root_ / "xdgdocs").c_str(), 1);
    fs::create_directories(root_ / "sys");
    // A plain file where the company folder should be makes creating the all-users folder fail.
    std::ofstream(root_ / "sys/Acme") << "a file in the way";  // all-users cannot be created
    // The names differ from the process's identity, so the found folders are rebased under them.
    const BaseFolders b = BaseFolders::locate("Acme", "Chess 1", root_ / "sys");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(b.userData, root_ / "xdgdata/Acme/Chess 1");
    EXPECT_EQ(b.documents, root_ / "xdgdocs/Acme");
    // The failed all-users folder falls back to the per-user folder.
    EXPECT_EQ(b.allUsersData, b.userData);
    EXPECT_TRUE(fs::is_directory(b.userData));
    EXPECT_TRUE(fs::is_directory(b.documents));
    EXPECT_FALSE(b.program.empty());
}

// Two programs saving directories at once keep each other's entries.
TEST_F(DirectoriesTest, ConcurrentSavesFromTwoProcesses) {
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // Each child changes and saves one entry per round; save() writes only modified
            // entries, so neither child touches the other's key.
            CDefaultDirectories dirs(bases());
            bool ok = true;
            for (int i = 0; i < 30 && ok; ++i) {
                const std::string path = "/p" + std::to_string(c) + "/" + std::to_string(i);
                ok = dirs.setDirectory(c == 0 ? "BookPath" : "LogPath", path) &&
                     dirs.save(settings());
            }
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CDefaultDirectories dirs(bases());
    dirs.read(settings());
    // Each entry holds the value from its child's last round, i = 29.
    EXPECT_EQ(dirs.directory("BookPath"), "/p0/29");
    EXPECT_EQ(dirs.directory("LogPath"), "/p1/29");
}

}  // namespace
}  // namespace zw
