// The level library on real folders: what the tree shows, and new, rename and
// delete kept inside the custom root.
#include "zw/levels/level_library.h"

#include <gtest/gtest.h>

#include "levels_fixture.h"
#include "zw/levels/level_file.h"
#include "zw/levels/recorded_level.h"
#include "zw/settings/settings_root.h"

namespace zw::levels {
namespace {

using testing::LevelsTest;
namespace fs = std::filesystem;

// Mode 2 with a 5-second time, described as "Fixed time per move:  00:00:05".
const char* kLevel = "[Settings]\nLevel=2,0,0,5,0,0,0\n";

// "name" for a level, "name/" with its children for a folder.
std::string outline(const std::vector<LevelNode>& nodes) {
    // Flattens a scan into one string so a whole tree is one comparison. A custom node gets "*", a
    // folder lists its children in parentheses and siblings are space-separated, e.g. "Blitz/(1
    // minute* 3 minutes*)".
    std::string out;
    for (const auto& n : nodes) {
        if (!out.empty()) out += " ";
        out += n.name + (n.custom ? "*" : "");
        if (n.folder) out += "/(" + outline(n.children) + ")";
    }
    return out;
}

// Two roots in the private home, shipped_ and custom_. Shipped holds names the tree must hide ("_"
// or "." prefixes, a .txt file), two engine-restricted folders, and a Blitz level that custom also
// has.
class LevelLibraryTest : public LevelsTest {
  protected:
    void SetUp() override {
        LevelsTest::SetUp();
        shipped_ = home_ / "program" / "levels";
        custom_ = home_ / "documents" / "levels";
        for (const char* f :
             {"Fixed time per move/5 seconds.ini", "Fixed time per move/10 seconds.ini",
              "Fixed time per move/2 seconds.ini", "Blitz/3 minutes.ini", "_hidden/a.ini",
              ".git/b.ini", "Blitz/_draft.ini", "Blitz/notes.txt", "Stockfish only/Deep.ini",
              "Fairy only/Quick.ini"})
            writeFile(shipped_ / f, kLevel);
        // An _engineinfo.ini restricts its folder to one engine ID, optionally narrowed by a
        // SubEngine name.
        writeFile(shipped_ / "Stockfish only/_engineinfo.ini",
                  "[Settings]\nEngine={AAAAAAAA-0000-0000-0000-000000000001}\n");
        writeFile(
            shipped_ / "Fairy only/_engineinfo.ini",
            "[Settings]\nEngine={AAAAAAAA-0000-0000-0000-000000000002}\nSubEngine=Fairy-Max\n");
        writeFile(custom_ / "Blitz/1 minute.ini", kLevel);
        writeFile(custom_ / "Blitz/3 minutes.ini", kLevel);
        writeFile(custom_ / "Mine.ini", kLevel);
    }
    fs::path shipped_, custom_;
};

TEST_F(LevelLibraryTest, TreeMergesRootsHidesNamesAndFiltersByEngine) {
    // Expectations: ".ini" is dropped from names and a custom file wins over a shipped one at the
    // same relative path. Numbers sort by value ("2 seconds 5 seconds 10 seconds"). Engine IDs
    // match regardless of case, and a SubEngine must match, again regardless of case ("fairy-max"
    // passes, "Other" does not). A folder without SubEngine accepts any sub-engine, and an empty
    // filter hides every restricted folder.
    const struct {
        EngineFilter engine;
        const char* outline;
    } cases[] = {
        {{"", ""},
         "Blitz/(1 minute* 3 minutes*) Fixed time per move/(2 seconds 5 seconds 10 seconds) "
         "Mine*"},
        {{"{aaaaaaaa-0000-0000-0000-000000000001}", "anything"},
         "Blitz/(1 minute* 3 minutes*) Fixed time per move/(2 seconds 5 seconds 10 seconds) "
         "Mine* Stockfish only/(Deep)"},
        {{"{AAAAAAAA-0000-0000-0000-000000000002}", "Other"},
         "Blitz/(1 minute* 3 minutes*) Fixed time per move/(2 seconds 5 seconds 10 seconds) "
         "Mine*"},
        {{"{AAAAAAAA-0000-0000-0000-000000000002}", "fairy-max"},
         "Blitz/(1 minute* 3 minutes*) Fairy only/(Quick) Fixed time per move/(2 seconds 5 "
         "seconds 10 seconds) Mine*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outline(scanLevelTree(shipped_, custom_, c.engine)), c.outline);

    const auto tree = scanLevelTree(shipped_, custom_, {});
    // Lookup is by full path. The node's relative path is taken under its own root, and a node
    // from the custom root is flagged custom.
    const LevelNode* five = findLevelNode(tree, shipped_ / "Fixed time per move/5 seconds.ini");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->relative, fs::path("Fixed time per move/5 seconds.ini"));
    const LevelNode* three = findLevelNode(tree, custom_ / "Blitz/3 minutes.ini");
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->custom);
}

TEST_F(LevelLibraryTest, NewLevelsTakeTheNextFreeName) {
    std::string error;
    // The first new level is "New level" and the next "New level2". Its content describes as a
    // fixed depth of 5 ply.
    const auto first = createNewLevel(custom_ / "Blitz", custom_, error);
    const auto second = createNewLevel(custom_ / "Blitz", custom_, error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_EQ(*first, custom_ / "Blitz/New level.ini");
    EXPECT_EQ(*second, custom_ / "Blitz/New level2.ini");
    EXPECT_EQ(describeLevelFile(*second).text, "Fixed search depth: 5 ply");
    // A shipped folder gets its custom twin.
    const auto twin = createNewLevel(custom_ / "Fixed time per move", custom_, error);
    // The custom folder need not exist yet; it is made beneath the custom root under the shipped
    // folder's name.
    ASSERT_TRUE(twin) << error;
    EXPECT_TRUE(fs::exists(custom_ / "Fixed time per move/New level.ini"));

    // Shipped folders, a ".." escape from the custom root and the home above it are all refused.
    for (const fs::path& outside : {shipped_ / "Blitz", custom_ / "..", home_})
        EXPECT_FALSE(createNewLevel(outside, custom_, error)) << outside;
}

TEST_F(LevelLibraryTest, RenameKeepsNamesInsideTheirFolder) {
    const fs::path mine = custom_ / "Mine.ini";
    struct Case {
        const char* name;
        RenameResult result;
    } refused[] = {{"", RenameResult::Failed},          {"a/b", RenameResult::Failed},
                   {"..", RenameResult::Failed},        {"../../escape", RenameResult::Failed},
                   {".hidden", RenameResult::Failed},   {"_draft", RenameResult::Failed},
                   {"tab\there", RenameResult::Failed}, {"back\\slash", RenameResult::Failed}};
    // Each refusal sets an error and leaves the file in place. Refused names include names the
    // tree would hide, path separators of either kind and control characters.
    for (const auto& c : refused) {
        std::string error;
        EXPECT_EQ(renameLevelItem(mine, c.name, custom_, false, error), c.result) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(fs::exists(mine)) << c.name;
    }

    std::string error;
    fs::path renamed;
    // The optional last argument receives the new path. A name already ending in ".ini" is not
    // extended, while "1 minute" below gains the suffix.
    ASSERT_EQ(renameLevelItem(mine, "Club blitz.ini", custom_, false, error, &renamed),
              RenameResult::Renamed)
        << error;
    EXPECT_EQ(renamed, custom_ / "Club blitz.ini");
    EXPECT_FALSE(fs::exists(mine));

    // An existing level is replaced only when the caller confirms.
    writeFile(custom_ / "Blitz/1 minute.ini", "[Settings]\nLevel=0,3,0,0,0,0,0\n");
    // Exists leaves the target unchanged (still depth 3); confirming the same call replaces it.
    EXPECT_EQ(renameLevelItem(custom_ / "Blitz/3 minutes.ini", "1 minute", custom_, false, error),
              RenameResult::Exists);
    EXPECT_EQ(describeLevelFile(custom_ / "Blitz/1 minute.ini").text, "Fixed search depth: 3 ply");
    EXPECT_EQ(renameLevelItem(custom_ / "Blitz/3 minutes.ini", "1 minute", custom_, true, error),
              RenameResult::Renamed);
    EXPECT_EQ(describeLevelFile(custom_ / "Blitz/1 minute.ini").text,
              "Fixed time per move:  00:00:05");

    // Folders rename, but never onto another folder.
    fs::create_directories(custom_ / "Bullet");
    // A folder never renames onto another folder, even with confirmation.
    EXPECT_EQ(renameLevelItem(custom_ / "Blitz", "Bullet", custom_, true, error),
              RenameResult::Failed);
    EXPECT_EQ(renameLevelItem(custom_ / "Blitz", "Fast", custom_, false, error),
              RenameResult::Renamed);
    EXPECT_TRUE(fs::exists(custom_ / "Fast/1 minute.ini"));

    // Nothing outside the custom root moves.
    EXPECT_EQ(renameLevelItem(shipped_ / "Blitz/3 minutes.ini", "x", custom_, false, error),
              RenameResult::Failed);
    // Neither a shipped file nor the custom root itself may be renamed.
    EXPECT_EQ(renameLevelItem(custom_, "x", custom_, false, error), RenameResult::Failed);
}

TEST_F(LevelLibraryTest, DeleteRemovesOnlyCustomLevelFiles) {
    std::string error;
    EXPECT_FALSE(deleteLevelFile(shipped_ / "Blitz/3 minutes.ini", custom_, error));
    // Folders are refused, as are paths whose ".." segments lead out of the custom root.
    EXPECT_FALSE(deleteLevelFile(custom_ / "Blitz", custom_, error));
    EXPECT_FALSE(deleteLevelFile(custom_ / "Blitz/../../program/levels/Blitz/3 minutes.ini",
                                 custom_, error));
    EXPECT_TRUE(fs::exists(shipped_ / "Blitz/3 minutes.ini"));
    fs::create_directories(custom_ / "escape");
    fs::create_symlink(shipped_ / "Blitz/3 minutes.ini", custom_ / "escape/link.ini");
    // A link inside the custom root that points at a shipped file is refused, and the shipped file
    // survives.
    EXPECT_FALSE(deleteLevelFile(custom_ / "escape/link.ini", custom_, error));
    EXPECT_TRUE(fs::exists(shipped_ / "Blitz/3 minutes.ini"));

    ASSERT_TRUE(deleteLevelFile(custom_ / "Mine.ini", custom_, error)) << error;
    EXPECT_FALSE(fs::exists(custom_ / "Mine.ini"));
}

TEST_F(LevelsTest, RecordedLevelFallsBackToSettingsThenToTheDefault) {
    // The registry lives under the private home, so no recordings exist at first.
    const SettingsRoot settings(currentUser(), "Velmora", "Zugwerk 6.0");
    const fs::path root = "/opt/zugwerk/levels";
    // With nothing recorded, the result is the five-second level under the given root.
    EXPECT_EQ(recordedLevel(settings, "Engines\\Stockfish", root),
              root / "Fixed time per move/5 seconds.ini");
    // An empty key records a level every engine falls back to. An engine key overrides it for that
    // engine only, so the Fairy lookup still gets the general one.
    ASSERT_TRUE(recordLevel(settings, "", "/x/Game in/5 minutes.ini"));
    EXPECT_EQ(recordedLevel(settings, "Engines\\Stockfish", root), "/x/Game in/5 minutes.ini");
    ASSERT_TRUE(
        recordLevel(settings, "Engines\\Stockfish", "/x/Increment/2 seconds + 0.1 seconds.ini"));
    EXPECT_EQ(recordedLevel(settings, "Engines\\Stockfish", root),
              "/x/Increment/2 seconds + 0.1 seconds.ini");
    EXPECT_EQ(recordedLevel(settings, "Engines\\Fairy", root), "/x/Game in/5 minutes.ini");

    for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
             {"/x/Increment/2 seconds + 0.1 seconds.ini", "2 seconds + 0.1 seconds"},
             {"C:\\levels\\Blitz.ini", "Blitz"},
             {"plain", "plain"}})
        EXPECT_EQ(levelPaneText(path), text);
}

}  // namespace
}  // namespace zw::levels
