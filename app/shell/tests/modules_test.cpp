/*
 * Tests reading modules.ini and registering the component libraries it lists. parseModules keeps
 * only the lines under [Modules] that are not comments. registerModules loads each listed file
 * relative to the program folder and stops at the first failure, reporting that line and its
 * status.
 */
#include "zw/shell/modules.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "zw/component.h"
#include "zw/guid.h"

namespace zw::shell {
namespace {

using testing::ShellTest;

TEST(Modules, LinesCommentsAndSections) {
    // A kept line is trimmed. Its file is the text after |, or the whole line when there is no |.
    // Blank lines, ; comments and the lines of other sections are dropped.
    const auto lines = parseModules(
        "; comment\r\n[Modules]\n\n  Game object | libpartitur.so  \nlibfolianto.so\n[x]\n;y|z\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, "Game object | libpartitur.so");
    EXPECT_EQ(lines[0].file, "libpartitur.so");
    EXPECT_EQ(lines[1].file, "libfolianto.so");
}

class ModuleRegistration : public ShellTest {};

TEST_F(ModuleRegistration, RealServersRegisterFromTheProgramFolder) {
    const std::filesystem::path stage = ZW_STAGE_DIR;
    if (!std::filesystem::exists(stage / "libpartitur.so"))
        GTEST_SKIP() << "libpartitur.so is not built in " << stage;
    write(root_ / "prog" / "modules.ini",
          "[Modules]\nGame object|" + (stage / "libpartitur.so").string() + "\n");
    ModuleFailure failure;
    ASSERT_TRUE(registerModules(root_ / "prog", failure));
    Clsid clsid;
    // After registration, the program id registered by the library must resolve to a class id.
    EXPECT_EQ(clsidFromProgId("Partitur.Partitur6", clsid), S_OK);
}

TEST_F(ModuleRegistration, FirstBrokenLineStopsWithItsText) {
    write(root_ / "prog" / "modules.ini", "First|a.so\nBroken|missing.so\nThird|c.so\n");
    std::vector<std::filesystem::path> seen;
    ModuleFailure failure;
    // The optional loader replaces the real library load, and the status it returns for a line
    // becomes failure.status.
    const bool ok = registerModules(root_ / "prog", failure, [&](const std::filesystem::path& p) {
        seen.push_back(p);
        return p.filename() == "missing.so" ? CO_E_DLLNOTFOUND : S_OK;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(failure.line, "Broken|missing.so");
    EXPECT_EQ(failure.status, CO_E_DLLNOTFOUND);
    // The third line is never tried.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], root_ / "prog" / "a.so");

    // A real load of a missing library fails the same way.
    EXPECT_FALSE(registerModules(root_ / "prog", failure));
    EXPECT_EQ(failure.line, "First|a.so");

    // No modules.ini: nothing to do.
    EXPECT_TRUE(registerModules(root_ / "nowhere", failure));
}

}  // namespace
}  // namespace zw::shell
