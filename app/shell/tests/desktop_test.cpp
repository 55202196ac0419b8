/*
 * Tests the desktop integration. It covers how arguments are quoted for the Exec line of a
 * .desktop entry, and the entry text and file name built from them. It checks writing the shortcut
 * into the user's desktop folder and reading a scrambled branding file with its links. It also
 * covers the settings-backed recent list, numeric settings, first-run file copies and the string
 * table. The fixture tests run inside ShellTest, so the desktop folder, settings and copied files
 * all live under the per-test root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell_fixture.h"
#include "zw/shell/branding.h"
#include "zw/shell/desktop_shortcut.h"
#include "zw/shell/first_run.h"
#include "zw/shell/recent_list.h"
#include "zw/shell/string_table.h"

namespace zw::shell {
namespace {

using testing::ShellTest;

TEST(DesktopShortcut, ExecQuotingAndFileNames) {
    struct Case {
        const char* arg;
        const char* quoted;
    };
    // A plain argument stays bare. A space, quote, backslash or dollar, or an empty argument,
    // makes it double-quoted, with a backslash before each quote, backslash and dollar, so $(...)
    // cannot expand. A percent sign is doubled, and that alone does not force quotes, as in 100%
    // to 100%%.
    const Case cases[] = {
        {"-Engine=stockfish", "-Engine=stockfish"},
        {"-SubEngine=Fast Blitz", "\"-SubEngine=Fast Blitz\""},
        {"a\"b", "\"a\\\"b\""},
        {"$(rm -rf ~)", "\"\\$(rm -rf ~)\""},
        {"100%", "100%%"},
        {"back\\slash", "\"back\\\\slash\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteExecArgument(c.arg), c.quoted) << c.arg;

    // The string escape of the file comes on top: one backslash is written as two.
    const std::string entry = desktopEntryText("/opt/zw/tavlux96", {"-Engine=a\\b"}, "a\\b");
    // Worked example: -Engine=a\b becomes "-Engine=a\\b" after Exec quoting, with two backslashes.
    // The entry file's string escape doubles them again, so four backslashes appear in the written
    // text.
    EXPECT_NE(entry.find("Exec=/opt/zw/tavlux96 \"-Engine=a\\\\\\\\b\"\n"), std::string::npos)
        << entry;

    // Spaces are kept, while a slash or a line break becomes an underscore. An empty name falls
    // back to tavlux96. The result for ../../etc/passwd keeps no slash, so the name stays a single
    // file inside the target folder.
    EXPECT_EQ(shortcutFileName("Stockfish 16"), "Stockfish 16.desktop");
    EXPECT_EQ(shortcutFileName("../../etc/passwd"), "_.._etc_passwd.desktop");
    EXPECT_EQ(shortcutFileName("a\nb"), "a_b.desktop");
    EXPECT_EQ(shortcutFileName(""), "tavlux96.desktop");
}

class Shortcut : public ShellTest {};

TEST_F(Shortcut, WrittenToTheDesktopFolderAndExecutable) {
    // desktopFolder reads XDG_DESKTOP_DIR from user-dirs.dirs under the fixture's config home and
    // expands $HOME to the fixture's home. The environment variable is cleared, so the result
    // depends on the file alone.
    write(root_ / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    unsetenv("XDG_DESKTOP_DIR");
    const auto desktop = desktopFolder();
    EXPECT_EQ(desktop, root_ / "home" / "Schreibtisch");
    // Writing fails while the folder does not exist yet: the shortcut is not created together with
    // its folder.
    EXPECT_NE(writeDesktopShortcut(desktop, "/opt/tavlux96", "Stockfish", ""), S_OK);
    std::filesystem::create_directories(desktop);
    std::filesystem::path file;
    // The engine name Stock/fish stays as it is on the Exec line but becomes Stock_fish in the
    // file name. Each quote in the sub-engine gets one Exec backslash, which the file escape then
    // doubles.
    ASSERT_EQ(writeDesktopShortcut(desktop, "/opt/tavlux96", "Stock/fish", "My \"profile\"", &file),
              S_OK);
    EXPECT_EQ(file, desktop / "Stock_fish.desktop");
    const std::string text = read(file);
    EXPECT_NE(
        text.find("Exec=/opt/tavlux96 -Engine=Stock/fish \"-SubEngine=My \\\\\"profile\\\\\"\""),
        std::string::npos)
        << text;
    // The external validator runs only where it is installed; elsewhere this check is skipped.
    if (std::filesystem::exists("/usr/bin/desktop-file-validate")) {
        const std::string check = "/usr/bin/desktop-file-validate '" + file.string() + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << text;
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The written entry must carry the owner's execute bit.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

// parseBranding reads the first line as company|application and the third as a number pair. Later
// lines are read as title|url links. Both links are kept, but only the https one passes isWebLink.
// A javascript: URL, a file: URL and a URL containing a space do not pass.
TEST(Branding, ScrambledFileAndLinks) {
    const std::vector<std::string> plain = {"Acme Chess|Acme Zug", "", "12,34",
                                            "Home page|https://acme.example/chess",
                                            "Bad|javascript:alert(1)"};
    std::string file;
    std::size_t key = 0;
    for (const std::string& line : plain) file += scrambleLine(line, key) + "\r\n";
    // The scrambled text must no longer contain the plain company name.
    EXPECT_EQ(file.find("Acme"), std::string::npos);
    const Branding b = parseBranding(file);
    EXPECT_EQ(b.company, "Acme Chess");
    EXPECT_EQ(b.application, "Acme Zug");
    ASSERT_TRUE(b.numbers);
    EXPECT_EQ(*b.numbers, std::make_pair(12, 34));
    ASSERT_EQ(b.links.size(), 2u);
    EXPECT_TRUE(isWebLink(b.links[0].url));
    EXPECT_FALSE(isWebLink(b.links[1].url));
    EXPECT_FALSE(isWebLink("file:///etc/passwd"));
    EXPECT_FALSE(isWebLink("http://a b"));
}

class ShellSettings : public ShellTest {};

TEST_F(ShellSettings, RecentListFirstRunCopiesAndTexts) {
    const SettingsRoot root(currentUser(), "Velmora", "Zugwerk 6.0");
    // The list holds at most three entries, newest first. Adding a name already in the list moves
    // it to the front instead of duplicating it, so adding a b c a d leaves d a c.
    RecentList list("Recent Layout List", "File", 3);
    for (const char* f : {"a.lay", "b.lay", "c.lay", "a.lay", "d.lay"}) list.add(f);
    EXPECT_EQ(list.items(), (std::vector<std::string>{"d.lay", "a.lay", "c.lay"}));
    ASSERT_TRUE(list.save(root));
    list.remove("a.lay");
    // The second save must remove the deleted entry from storage too, so a fresh list loads only d
    // and c.
    ASSERT_TRUE(list.save(root));
    RecentList back("Recent Layout List", "File", 3);
    back.load(root);
    EXPECT_EQ(back.items(), (std::vector<std::string>{"d.lay", "c.lay"}));
    // displayName drops the folder, then shortens the 26-character file name to 12 characters,
    // keeping its start and its extension.
    EXPECT_EQ(RecentList::displayName("/x/a-very-long-layout-name.lay", 12), "a-ver....lay");

    // A value that is not stored reads as the default given; once 2 is written, the stored value
    // wins over the default 1.
    EXPECT_EQ(readSettingNumber(root, "Settings", "SaveSettings", 1), 1u);
    ASSERT_EQ(writeSettingNumber(root, "Settings", "SaveSettings", 2), S_OK);
    EXPECT_EQ(readSettingNumber(root, "Settings", "SaveSettings", 1), 2u);

    write(root_ / "prog" / "relayon.ini", "[new]");
    write(root_ / "prog" / "a.fic", "A");
    write(root_ / "prog" / "b.fic", "B");
    write(root_ / "user" / "relayon.ini", "[mine]");
    // Two files are copied: the two .fic files go to their own folder. relayon.ini already exists
    // in the user folder, so it is not copied.
    EXPECT_EQ(copyFirstRunFiles(root_ / "prog", root_ / "user", root_ / "fic"), 2);
    EXPECT_EQ(read(root_ / "user" / "relayon.ini"), "[mine]");  // never overwritten
    EXPECT_EQ(read(root_ / "fic" / "b.fic"), "B");

    StringTable table;
    // Translation lines are number=text. A literal \n in the text becomes a line break, and %s
    // takes the format argument. A line without = does not make loading fail.
    write(root_ / "strings.txt", "1956=Modul [%s] fehlt.\\nNeu installieren.\nnonsense\n");
    ASSERT_TRUE(table.loadTranslation(root_ / "strings.txt"));
    EXPECT_EQ(table.format(1956, "x|y.so"), "Modul [x|y.so] fehlt.\nNeu installieren.");
    // A number missing from the translation falls back to the built-in English text. A number with
    // no text at all shows as # followed by the number.
    EXPECT_EQ(table.text(7083), "Draw offer denied !");
    EXPECT_EQ(table.text(1), "#1");
}

}  // namespace
}  // namespace zw::shell
