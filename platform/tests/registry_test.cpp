/*
 * Tests a registry store at two levels. A RegNode tree is written to text by serializeRegistry and
 * read back by parseRegistry, and damaged text is refused with a reason. RegKey handles, opened
 * from a hive file through RegKey::hiveRoot, create, read, write and delete keys and values by
 * case-insensitive path while keeping the spelling used first. Forked child processes check that
 * writes from a separate store reach the file and that writers locking the same hive lose nothing.
 * Further tests cover corrupt hive files, leftover temporary files and where the hive files live.
 */
#include "zw/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "scratch_dir.h"

namespace zw {
namespace {

using zw::testing::readWholeFile;
using zw::testing::ScratchDir;
using zw::testing::writeWholeFile;

// Every byte value from 0 to 255 appears exactly once, in order, so a binary value is tested with
// each byte the text format has to encode.
Bytes allBytes() {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

// Quotes, a backslash, a percent-escape lookalike, brackets and line-ending controls, then every
// nonzero byte. The NUL is added once after the loop and followed by "tail", so a value cut short
// at the NUL would lose "tail" and fail the comparison.
std::string awkwardText() {
    std::string s = "quote\" back\\slash %25 ] [x] \n\r\t";
    for (int i = 0; i < 256; ++i)
        if (i != 0) s += static_cast<char>(i);
    s += '\0';
    s += "tail";
    return s;
}

TEST(RegistryFormat, AwkwardNamesAndValuesSurviveTheText) {
    RegNode root;
    // The key path mixes a percent sign, a closing bracket, control bytes and a non-ASCII byte
    // pair, so the key-header syntax has to escape all of them.
    RegNode& key = root.ensure(std::string("Software\\odd %41 ]name\\ctl\x01\x7f") + "\xc3\xa4");
    // The empty name is the key's default value, and it must round-trip like any other value.
    key.setValue("", std::string("default"));
    key.setValue(awkwardText(), awkwardText());
    key.setValue("bin", allBytes());
    key.setValue("empty", Bytes{});
    key.setValue("n", std::uint32_t{0xDEADBEEF});
    root.ensure("Empty\\Leaf");  // keys without values persist too
    // A value can sit on the root node itself, outside any key header.
    root.setValue("atRoot", std::string());

    const std::string text = serializeRegistry(root);
    RegNode back;
    std::string error;
    // On failure, the parser's reason and the whole serialized text are printed to show the line
    // it stopped at.
    ASSERT_TRUE(parseRegistry(text, back, error)) << error << "\n" << text;
    // Equality compares the whole tree, so every key, name, type and payload must come back.
    EXPECT_EQ(back, root);
    // find matches each path part without regard to case: "EMPTY\\leaf" reaches the key created as
    // "Empty\\Leaf".
    EXPECT_NE(back.find("EMPTY\\leaf"), nullptr);
    // Serializing the parsed tree reproduces the same text exactly, so output depends only on the
    // tree's contents.
    EXPECT_EQ(serializeRegistry(back), text);
}

// Each case must make parseRegistry return false and also leave a nonempty error, so a caller
// always has a reason to report.
TEST(RegistryFormat, RejectsDamagedFiles) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "empty file"},
        {"ZWREG 1\n[A]\n\"x\"=dword:00000001\n", "truncated, no END"},
        {"REGEDIT4\n[A]\nEND\n", "foreign header"},
        {"ZWREG 1\n\"x\"=dword:00000001\nEND\n", "value outside a key"},
        {"ZWREG 1\n[A]\n\"x\"=dword:0001\nEND\n", "short dword"},
        {"ZWREG 1\n[A]\n\"x\"=binary:0g\nEND\n", "bad hex"},
        {"ZWREG 1\n[A]\n\"x\"=binary:012\nEND\n", "odd binary length"},
        {"ZWREG 1\n[A]\n\"x\"=string:\"a\\q\"\nEND\n", "unknown escape"},
        {"ZWREG 1\n[A]\n\"x\"=string:\"open\nEND\n", "unterminated string"},
        {"ZWREG 1\n[A]\n\"x\"=float:1\nEND\n", "unknown type"},
        {"ZWREG 1\n[A\\\\B]\nEND\n", "empty key name"},
        {"ZWREG 1\n[A%5cB]\nEND\n", "escaped separator"},
        {"ZWREG 1\n[A\nEND\n", "unterminated header"},
        {"ZWREG 1\n[A]\nEND\n[B]\n", "text after END"},
    };
    // A fresh root for each case means no state carries over between cases.
    for (const auto& c : cases) {
        RegNode root;
        std::string error;
        EXPECT_FALSE(parseRegistry(c.text, root, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

// Members are initialized in declaration order, so dir exists before file is built from its path.
// The two folders under it do not exist yet, so the first write in a test has to create them.
class RegistryTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::filesystem::path file = dir.path() / "Velmora" / "Zugwerk 6.0" / "registry.reg";
    RegKey root = RegKey::hiveRoot(file);
};

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheFirstSpelling) {
    RegKey settings;
    ASSERT_EQ(root.createKey("Software\\Velmora\\Zugwerk 6.0\\Settings", settings), S_OK);
    ASSERT_EQ(settings.setDword("WindowPos", 7), S_OK);
    ASSERT_EQ(settings.setString("", "the default"), S_OK);

    RegKey other;
    // Every path part is spelled in a different case, yet it opens the key created above.
    ASSERT_EQ(root.openKey("SOFTWARE\\velmora\\ZUGWERK 6.0\\settings", other), S_OK);
    std::uint32_t n = 0;
    EXPECT_EQ(other.getDword("windowpos", n), S_OK);
    EXPECT_EQ(n, 7u);
    // A write through one handle is visible through the other handle on the same key.
    ASSERT_EQ(other.setDword("WINDOWPOS", 8), S_OK);
    EXPECT_EQ(settings.getDword("WindowPos", n), S_OK);
    EXPECT_EQ(n, 8u);

    RegKey again;
    // The existing parts are reused in their first spelling, and only "Sub" is new. path() reports
    // the stored spelling, not the spelling passed in.
    ASSERT_EQ(root.createKey("software\\VELMORA\\zugwerk 6.0\\SETTINGS\\Sub", again), S_OK);
    EXPECT_EQ(again.path(), "Software\\Velmora\\Zugwerk 6.0\\Settings\\Sub");
    std::vector<std::string> names;
    ASSERT_EQ(settings.valueNames(names), S_OK);
    // The default value is listed under the empty name.
    EXPECT_EQ(names, (std::vector<std::string>{"", "WindowPos"}));
    ASSERT_EQ(root.subkeyNames(names), S_OK);
    // Creating keys in different cases still left a single top-level key.
    EXPECT_EQ(names, std::vector<std::string>{"Software"});
    std::string def;
    EXPECT_EQ(other.getString("", def), S_OK);
    EXPECT_EQ(def, "the default");
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheFileByteForByte) {
    RegKey key;
    ASSERT_EQ(root.createKey("Software\\Test", key), S_OK);
    const Bytes bin = allBytes();
    ASSERT_EQ(key.setBinary("Blob", bin), S_OK);
    ASSERT_EQ(key.setString("Text", awkwardText()), S_OK);
    ASSERT_EQ(key.setDword("Max", 0xFFFFFFFFu), S_OK);

    // Read the file as another program would.
    RegNode disk;
    std::string error;
    // The file is parsed directly, with no RegKey involved, so the check depends only on the
    // on-disk format.
    ASSERT_TRUE(parseRegistry(readWholeFile(file), disk, error)) << error;
    const RegNode* k = disk.find("software\\test");
    ASSERT_NE(k, nullptr);
    // Value names are matched without regard to case here too: "blob" finds "Blob".
    EXPECT_EQ(*k->value("blob"), RegValue(bin));
    EXPECT_EQ(*k->value("text"), RegValue(awkwardText()));
    EXPECT_EQ(*k->value("max"), RegValue(std::uint32_t{0xFFFFFFFFu}));

    Bytes back;
    EXPECT_EQ(key.getBinary("Blob", back), S_OK);
    EXPECT_EQ(back, bin);
    std::string text;
    // Reading a value with the wrong getter is a type mismatch, not a conversion. An absent name
    // gives REG_E_NOTFOUND.
    EXPECT_EQ(key.getString("Blob", text), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(key.getString("Missing", text), REG_E_NOTFOUND);
}

TEST_F(RegistryTest, DeletingValuesAndKeyTrees) {
    RegKey a, b;
    ASSERT_EQ(root.createKey("A\\B\\C", b), S_OK);
    ASSERT_EQ(b.setDword("x", 1), S_OK);
    ASSERT_EQ(root.openKey("A", a), S_OK);
    ASSERT_EQ(a.setDword("keep", 1), S_OK);

    EXPECT_EQ(b.deleteValue("X"), S_OK);
    EXPECT_EQ(b.deleteValue("X"), REG_E_NOTFOUND);
    // Deleting "b" removes the whole subtree, including C, which the handle b points at.
    EXPECT_EQ(a.deleteKey("b"), S_OK);
    EXPECT_FALSE(b.exists());
    // A handle to a deleted key stays dead: a write through it fails instead of creating the key
    // again.
    EXPECT_EQ(b.setDword("x", 2), REG_E_NOTFOUND);  // a deleted key is not silently recreated
    RegKey gone;
    EXPECT_EQ(root.openKey("A\\B", gone), REG_E_NOTFOUND);
    EXPECT_EQ(a.deleteKey("B"), REG_E_NOTFOUND);
    // An empty subkey name is refused, so deleteKey cannot delete the key it is called on.
    EXPECT_EQ(a.deleteKey(""), E_INVALIDARG);
    std::uint32_t v = 0;
    // The sibling value on A survives the subtree deletion.
    EXPECT_EQ(a.getDword("keep", v), S_OK);
}

TEST_F(RegistryTest, ReadsSeeAnotherProgramsWrites) {
    RegKey key;
    ASSERT_EQ(root.createKey("Shared", key), S_OK);
    ASSERT_EQ(key.setDword("v", 1), S_OK);
    // The child gets its own store on the same file, and its exit status carries the result back
    // to the parent.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A separate store on the same file, as another program has.
        RegKey mine;
        // The result of openKey is not checked. If it fails, the setDword below fails too and the
        // child exits with 1.
        RegKey::hiveRoot(file).openKey("Shared", mine);
        ::_exit(mine.setDword("v", 2) == S_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A status of 0 means the child exited normally with code 0.
    ASSERT_EQ(status, 0);
    std::uint32_t v = 0;
    // The parent's handle was opened before the fork, yet it reads the child's value of 2.
    EXPECT_EQ(key.getDword("v", v), S_OK);
    EXPECT_EQ(v, 2u);
}

TEST_F(RegistryTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
    constexpr int kWrites = 50;
    RegKey key;
    ASSERT_EQ(root.createKey("Software\\Velmora\\Zugwerk 6.0\\Settings", key), S_OK);
    ASSERT_EQ(key.setDword("Counter", 0), S_OK);

    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                // Names are A0..A49 for the first child and B0..B49 for the second, so the two
                // children never write the same value name.
                const std::string name = std::string(c ? "B" : "A") + std::to_string(i);
                failures += key.setDword(name, static_cast<std::uint32_t>(i)) != S_OK;
                // Read-modify-write under the lock: increments of both processes add up.
                failures += key.edit([](RegNode& k) {
                    k.setValue("Counter", std::get<std::uint32_t>(*k.value("Counter")) + 1);
                    return S_OK;
                }) != S_OK;
            }
            ::_exit(failures ? 1 : 0);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Each child exits with 1 if any of its writes or edits failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> names;
    ASSERT_EQ(key.valueNames(names), S_OK);
    // 50 names from each child plus "Counter" makes 101.
    EXPECT_EQ(names.size(), 2u * kWrites + 1);
    for (const char* prefix : {"A", "B"})
        for (int i = 0; i < kWrites; ++i) {
            std::uint32_t v = 0;
            EXPECT_EQ(key.getDword(prefix + std::to_string(i), v), S_OK) << prefix << i;
            EXPECT_EQ(v, static_cast<std::uint32_t>(i));
        }
    std::uint32_t counter = 0;
    EXPECT_EQ(key.getDword("Counter", counter), S_OK);
    // Each child adds 1 fifty times. 100 means no increment was lost to interleaving between the
    // two processes.
    EXPECT_EQ(counter, 2u * kWrites);
}

TEST_F(RegistryTest, CorruptFileIsKeptAsideAndReported) {
    const struct {
        std::string content;
        const char* why;
    } cases[] = {
        {"\x01\x02 not a registry", "garbage"},
        {"ZWREG 1\n[Software]\n\"x\"=dword:00000001\n", "truncated"},
        {"", "empty"},
    };
    for (const auto& c : cases) {
        // Removing the folder clears the aside file and hive from the previous case, so exactly
        // one aside file can be found.
        std::filesystem::remove_all(file.parent_path());
        writeWholeFile(file, c.content);
        ::testing::internal::CaptureStderr();
        RegKey key;
        // A corrupt hive reads as if it had no keys: the key is reported missing, and a message
        // containing "corrupt" goes to standard error.
        EXPECT_EQ(root.openKey("Software", key), REG_E_NOTFOUND) << c.why;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("corrupt"), std::string::npos) << c.why << ": " << log;

        std::vector<std::filesystem::path> aside;
        for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
            if (e.path().filename().string().starts_with("registry.reg.corrupt-"))
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u) << c.why;
        // The aside copy keeps the damaged content byte for byte, even when that content is empty.
        EXPECT_EQ(readWholeFile(aside[0]), c.content) << c.why;
        // The log names the exact path of the aside copy.
        EXPECT_NE(log.find(aside[0].string()), std::string::npos) << c.why;

        // The hive works again, on a new file.
        ASSERT_EQ(root.createKey("Software", key), S_OK) << c.why;
        EXPECT_EQ(key.setDword("fresh", 1), S_OK);
        // The first write starts a new file that opens with the format header.
        EXPECT_TRUE(readWholeFile(file).starts_with("ZWREG 1\n"));
    }
}

// A writer killed between writing its temporary file and renaming it leaves the
// file behind; the next write removes it under the lock, and keeps other files.
TEST_F(RegistryTest, TemporaryFilesOfKilledWritersAreRemoved) {
    RegKey key;
    ASSERT_EQ(root.createKey("Software", key), S_OK);
    const auto folder = file.parent_path();
    // One leftover holds a header and the other is empty. The test expects both to be removed
    // whatever the numbers in their names.
    writeWholeFile(folder / ".registry.reg.tmp.999999.0", "ZWREG 1\n");
    writeWholeFile(folder / ".registry.reg.tmp.1.7", "");
    writeWholeFile(folder / "notes.txt", "mine");
    ASSERT_EQ(key.setDword("after", 1), S_OK);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The lock file stays in the folder next to the hive, and the unrelated notes.txt is kept.
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "registry.reg", "registry.reg.lock"}));
}

// The user hive sits under company and application, while the classes hive sits one level up,
// under the company alone.
TEST(RegistryLocation, HivesLiveUnderTheCompanyAndApplication) {
    const AppIdentity id{"Acme", "Chess 1"};
    EXPECT_EQ(userHiveFile("/cfg", id), "/cfg/Acme/Chess 1/registry.reg");
    EXPECT_EQ(classesHiveFile("/cfg", id), "/cfg/Acme/classes.reg");
}

}  // namespace
}  // namespace zw
