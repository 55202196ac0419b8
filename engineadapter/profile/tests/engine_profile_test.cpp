/*
 * Tests CEngineProfile against real files: loading relayon.ini sections and per-engine .zweini
 * profiles with variables, executable path rules, save order and omitted defaults, byte-exact
 * round trips, level formatting, and concurrent saves. Each test gets a fresh root with "profiles"
 * and "program" subdirectories. profile() returns a CEngineProfile pointed at that root, and ini()
 * names the relayon.ini inside it that the tests share.
 */
#include "zw/engineadapter/engine_profile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "zw/profile_file.h"

namespace zw {
namespace {

namespace fs = std::filesystem;

// The file is read in binary mode, so expected texts compare exactly, line endings included.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the test reads it.
    std::ofstream(p, std::ios::binary) << text;
}

class EngineProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Joining the suite and test names keeps tests from sharing files, and remove_all clears
        // what an earlier run left behind.
        root_ = fs::path(ZW_TEST_BIN_DIR) / "engineprofile" /
                (std::string(
                     ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                 "." + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "profiles");
        fs::create_directories(root_ / "program");
    }
    // Each call returns a new, unloaded object, so a second call gives an independent load of the
    // same files.
    CEngineProfile profile() const {
        CEngineProfile p;
        p.setProfileDir(root_ / "profiles");
        p.setProgramDir(root_ / "program");
        return p;
    }
    fs::path ini() const { return root_ / "profiles" / "relayon.ini"; }

    fs::path root_;
};

TEST_F(EngineProfileTest, QuotedEnginePathCarriesParameters) {
    writeAll(ini(),
             "[Crafty]\nEnginePath=\"/opt/My Engines/crafty\" xboard\nProtocol=2\n"
             "Logfile=/tmp/c.log\nConsole=1\n");
    auto p = profile();
    // The section is "[Crafty]" but is found as "crafty". The quoted EnginePath splits into path
    // and parameters, and the working directory is the executable's parent.
    ASSERT_EQ(p.load("crafty"), S_OK);  // keys compare without case
    EXPECT_EQ(p.enginePath, "/opt/My Engines/crafty");
    EXPECT_EQ(p.engineParameters, "xboard");
    EXPECT_EQ(p.commandLine(), "\"/opt/My Engines/crafty\" xboard");
    EXPECT_EQ(p.workingDirectory(), fs::path("/opt/My Engines"));
    EXPECT_EQ(p.protocol, PROTOCOL_WINBOARD2);
    EXPECT_EQ(p.initString, "new\nhard\npost\n");  // the protocol 2 default
    EXPECT_EQ(p.logfile, "/tmp/c.log");
    EXPECT_EQ(p.console, 1);
    EXPECT_EQ(p.nameRev, "crafty");
    // No .zweini lies beside this engine, so profileFile stays empty.
    EXPECT_EQ(p.profileFile(), fs::path());

    auto missing = profile();
    // A missing section returns an ENOENT status but still leaves the protocol 1 defaults, whose
    // InitString differs from the protocol 2 one.
    EXPECT_EQ(missing.load("nothere"), statusFromErrno(ENOENT));
    EXPECT_EQ(missing.protocol, PROTOCOL_WINBOARD);
    EXPECT_EQ(missing.initString, "xboard\nnew\nhard\npost\n");
}

TEST_F(EngineProfileTest, ExecutablePathRules) {
    const fs::path prog = root_ / "program";
    struct Case {
        const char* path;
        const char* dir;
        fs::path full;
        fs::path work;
    };
    // An absolute path ignores EngineDir for the executable, yet EngineDir becomes the working
    // directory. A relative EngineDir lies under the program directory. With no EngineDir, the
    // executable lies in the program directory and the working directory is its parent.
    const Case cases[] = {
        {"/usr/games/gnuchess", "/tmp/e", "/usr/games/gnuchess", "/tmp/e"},
        {"gnuchess", "/usr/games", "/usr/games/gnuchess", "/usr/games"},
        {"bin/fruit", "engines", prog / "engines/bin/fruit", prog / "engines"},
        {"fruit", "", prog / "fruit", prog},
    };
    for (const auto& c : cases) {
        auto p = profile();
        p.enginePath = c.path;
        p.engineDir = c.dir;
        EXPECT_EQ(p.executablePath(), c.full) << c.path;
        EXPECT_EQ(p.workingDirectory(), c.work) << c.path;
    }
    struct Name {
        const char* exe;
        const char* profile;
    };
    // Only a final ".exe", in any case, is replaced by ".zweini". Dots in a version number or a
    // directory name stay, and ".zweini" is appended after them.
    for (auto [exe, prof] :
         {Name{"/e/crafty.exe", "/e/crafty.zweini"}, Name{"/e/Crafty.EXE", "/e/Crafty.zweini"},
          Name{"/e/crafty", "/e/crafty.zweini"},
          Name{"/e/stockfish-16.1", "/e/stockfish-16.1.zweini"},
          Name{"/e.exe/crafty", "/e.exe/crafty.zweini"}}) {
        EXPECT_EQ(profileFileFor(exe), fs::path(prof)) << exe;
    }
}

TEST_F(EngineProfileTest, OwnProfileFileWithVariables) {
    const fs::path engines = root_ / "program" / "engines";
    // Creates the executable that the resolved path points to, so the profile beside it is used.
    writeAll(engines / "fruit", "");
    writeAll(ini(), "[Fruit]\nEnginePath=fruit\nEngineDir=engines\nProtocol=1\n");
    // The [Engine] section overrides relayon.ini. TB's definition uses %EngineDir%. In [Varmap],
    // Hash sends "set hash %Hash%", Style is flagged with 1, and Book has a command after its
    // flag. Clear Hash has no Varmap entry.
    writeAll(engines / "fruit.zweini",
             "[Engine]\nProtocol=2\nInitString=new\\nhard\nLevel1=depth 9\\nlevel %4 %7 0\\n\n"
             "EngineParameters=-h %Hash% -t %TB%\n"
             "[Variables]\n; comment\nHash=Integer(1-1024)\nStyle=String(solid|risky)\n"
             "TB=Directory(%EngineDir%/tb)\nClear Hash=Action\nBook=Filename\n"
             "[Varmap]\nHash=0,set hash %Hash%\\n\nStyle=1\nBook=1,book %Book% %Hash%\\n\n");
    writeAll(root_ / "profiles" / "fruit.zwevar", "[Variables]\nHash=256\nTB=/data/tb\n");

    auto p = profile();
    ASSERT_EQ(p.load("Fruit"), S_OK);
    EXPECT_EQ(p.profileFile(), engines / "fruit.zweini");
    EXPECT_EQ(p.variablesFile(), root_ / "profiles" / "fruit.zwevar");
    EXPECT_EQ(p.protocol, PROTOCOL_WINBOARD2);
    EXPECT_EQ(p.engineDir, "engines");  // from relayon.ini, the profile does not set it
    EXPECT_EQ(p.initString, "new\nhard");
    EXPECT_EQ(p.levels[7], "depth 9\nlevel %4 %7 0\n");  // Level7 follows Level1

    ASSERT_EQ(p.variables.size(), 5u);
    const EngineVariable& hash = p.variables[0];
    EXPECT_EQ(hash.value, "256");
    // With no stored default, this is the lower end of Integer(1-1024).
    EXPECT_EQ(hash.defaultValue, "1");
    EXPECT_FALSE(hash.noSend);
    EXPECT_EQ(p.variableCommand(hash), "set hash 256\n");
    EXPECT_EQ(p.variables[1].value, "solid");  // no stored value: the first choice
    EXPECT_TRUE(p.variables[1].noSend);
    EXPECT_EQ(p.variables[2].definition, "Directory(engines/tb)");
    EXPECT_EQ(p.variables[2].value, "/data/tb");
    EXPECT_TRUE(p.variables[3].isAction());
    // An action with no Varmap command gets "setvar <name> <value>" under protocol 2. Its value is
    // empty, so a blank stands before the newline.
    EXPECT_EQ(p.variableCommand(p.variables[3]), "setvar Clear Hash \n");
    // Book has no value, so %Book% expands to nothing and leaves two blanks.
    EXPECT_EQ(p.variableCommand(p.variables[4]), "book  256\n");
    // %Hash% and %TB% in EngineParameters expand to the current values, and the path is quoted.
    EXPECT_EQ(p.commandLine(), "\"fruit\" -h 256 -t /data/tb");

    p.findVariable("hash")->value = "512";
    p.findVariable("hash")->changed = true;
    // Only the changed Hash is rewritten. TB and the key order stay, and the changed flags are
    // cleared.
    ASSERT_EQ(p.saveChangedVariables(), S_OK);
    EXPECT_FALSE(p.variables[0].changed);
    EXPECT_EQ(readAll(root_ / "profiles" / "fruit.zwevar"), "[Variables]\nHash=512\nTB=/data/tb\n");

    // Values that files would trim or unquote, and names no key could hold as written.
    EngineVariable eval;
    eval.name = "Eval=Fast";
    eval.value = "slow";
    eval.changed = true;
    p.variables.push_back(eval);
    // The blanks and quotes at both ends, and the '=' in "Eval=Fast", must survive a save and
    // reload through escaping.
    p.findVariable("Style")->value = " \"risky\" ";
    p.findVariable("Style")->changed = true;
    ASSERT_EQ(p.saveChangedVariables(), S_OK);
    auto again = profile();
    ASSERT_EQ(again.load("Fruit"), S_OK);
    eval.value.clear();
    // The extra variable starts with an empty value, so only loadVariableValues can give it
    // "slow".
    again.variables.push_back(eval);
    ASSERT_EQ(again.loadVariableValues(), S_OK);
    EXPECT_EQ(again.findVariable("Style")->value, " \"risky\" ");
    EXPECT_EQ(again.findVariable("Eval=Fast")->value, "slow");
    EXPECT_EQ(again.findVariable("Hash")->value, "512");

    // Under UCI, the default command takes the setoption form.
    p.protocol = PROTOCOL_UCI;
    EXPECT_EQ(p.variableCommand(p.variables[3]), "setoption name Clear Hash value \n");
    p.variables[2].changed = true;
    ASSERT_EQ(p.saveChangedVariables(), S_OK);
    // After the switch to UCI, this save goes to relayon.zwevar under the engine's section and
    // holds only TB.
    EXPECT_EQ(readAll(root_ / "profiles" / "relayon.zwevar"), "[Fruit]\nTB=/data/tb\n");
}

TEST_F(EngineProfileTest, OverlongVariablesSectionIsIgnored) {
    const fs::path engines = root_ / "program";
    writeAll(engines / "e", "");
    writeAll(ini(), "[E]\nEnginePath=e\n");
    std::string text = "[Engine]\n[Variables]\n";
    // 120 entries are over the limit, and the whole section is dropped rather than cut short.
    for (int i = 0; i < 120; ++i) text += "Variable" + std::to_string(100 + i) + "=String\n";
    writeAll(engines / "e.zweini", text);
    auto p = profile();
    ASSERT_EQ(p.load("E"), S_OK);
    EXPECT_TRUE(p.variables.empty());
}

TEST_F(EngineProfileTest, SaveWritesTheFixedOrderAndLeavesOutDefaults) {
    auto p = profile();
    p.resetKeys(PROTOCOL_WINBOARD);
    p.enginePath = "/usr/games/crafty";
    p.engineParameters = "xboard";
    p.initString = "xboard\nnew\n";
    p.bookOn = "book on\n";  // BookOff empty: neither is written
    // Level3 equals its default, Level7 equals Level1, and Level4 differs. Only Level4 appears in
    // the expected text.
    p.levels[3] = LEVEL_TEMPLATE_DEFAULTS[3];
    p.levels[4] = "st %3\n";
    p.levels[7] = p.levels[1];
    ASSERT_EQ(p.save(ini(), "Crafty"), S_OK);
    EXPECT_EQ(readAll(ini()),
              "[Crafty]\nProtocol=1\nLogfile=\nConsole=0\nEngineDir=\n"
              "EnginePath=\"/usr/games/crafty\" xboard\nOptions=2\nInputMoveDelay=30\n"
              "OutputMoveDelay=0\nUCITimeout=60\nNewGameString=new\\nrandom\\n\n"
              "InitString=xboard\\nnew\\n\nNameRev=\nEditMode=0\nExitString=quit\\n\n"
              "EditEndString=.\\n\nSwapColorString=c\\n\nEditString=edit\\n#\\n\n"
              "ForceString=force\\n\nUndoMoveString=undo\\n\nColorStringw=white\\n\n"
              "ColorStringb=black\\n\nComputeString=go\\n\nMoveNowString=?\\n\n"
              "PonderOn=hard\\n\nPonderOff=easy\\n\nSetAnalyseMode=\nExitAnalyseMode=\n"
              "Level4=st %3\\n\n");

    // Protocol 2: the WinBoard texts stay out; both book texts and a Level7 of its own go in.
    p.protocol = PROTOCOL_WINBOARD2;
    p.bookOff = "book off\n";
    p.infoPrefix = "#";
    p.levels[7] = "level %4 %7 0\n";
    ASSERT_EQ(p.save(ini(), "crafty"), S_OK);
    const std::string text = readAll(ini());
    // Section names match without case, so saving as "crafty" replaces "[Crafty]" instead of
    // adding a second section.
    EXPECT_EQ(text.find("[Crafty]"), std::string::npos);  // the old section is replaced
    EXPECT_NE(text.find("InitString=xboard\\nnew\\n\nBookOn=book on\\n\nBookOff=book off\\n\n"
                        "InfoPrefix=#\nLevel4=st %3\\n\nLevel7=level %4 %7 0\\n\n"),
              std::string::npos)
        << text;
    // Under protocol 2, NameRev and the WinBoard command strings are left out.
    EXPECT_EQ(text.find("NameRev"), std::string::npos);
    EXPECT_EQ(text.find("ComputeString"), std::string::npos);
}

TEST_F(EngineProfileTest, SaveAndLoadRoundTripByteForByte) {
    writeAll(
        ini(),
        "; engines\n[Crafty]\nEnginePath=\"/opt/e/crafty\" xboard -n %Threads%\n"
        "Protocol=1\nInitString=new\\nhard\\tpost\\x01\\\\n\nLevel3=level 1 9999 0\\nsd %1\\n\n"
        "Level6=st 5\\n\nIcon=crafty.png\nOptions=19\nNameRev=Crafty 23\n"
        "[Other]\nEnginePath=/usr/games/other\n");
    auto p = profile();
    ASSERT_EQ(p.load("Crafty"), S_OK);
    EXPECT_EQ(p.initString, "new\nhard\tpost\x01\\n");
    EXPECT_EQ(p.icon, "crafty.png");

    ASSERT_EQ(p.save(ini(), "Crafty"), S_OK);
    const std::string first = readAll(ini());
    // The comment line and the unrelated [Other] section outlive the rewrite of [Crafty].
    EXPECT_NE(first.find("[Other]\nEnginePath=/usr/games/other\n"), std::string::npos);
    EXPECT_EQ(first.find("Level3"), std::string::npos);  // equal to its default
    EXPECT_EQ(first.find("Icon"), std::string::npos);    // read, never written

    auto again = profile();
    ASSERT_EQ(again.load("Crafty"), S_OK);
    EXPECT_EQ(again.initString, p.initString);
    // No variable named Threads exists, so the parameters keep %Threads% literally.
    EXPECT_EQ(again.engineParameters, "xboard -n %Threads%");
    EXPECT_EQ(again.options, 19);
    EXPECT_EQ(again.nameRev, "Crafty 23");
    EXPECT_EQ(again.levels[6], "st 5\n");
    ASSERT_EQ(again.save(ini(), "Crafty"), S_OK);
    // A profile loaded from a saved file saves to the same bytes.
    EXPECT_EQ(readAll(ini()), first);
}

TEST_F(EngineProfileTest, LevelFormatting) {
    auto p = profile();
    struct Case {
        LEVEL level;
        const char* text;
    };
    const Case cases[] = {
        {{LEVEL_TOURNAMENT, 0, 0, 7200, 40, 0, 0, {}}, "depth 29\nlevel 40 120 0\n"},  // Level7
        {{LEVEL_TOURNAMENT, 0, 0, 7200, 40, 3600, 20, {}}, "depth 29\nlevel 40 120 0\n"},
        {{LEVEL_DEPTH, 7, 0, 0, 0, 0, 0, {}}, "level 1 9999 0\ndepth 7\n"},
        {{LEVEL_MATE_SEARCH, 5, 0, 0, 0, 0, 0, {}}, "level 1 9999 0\nsd 5\n"},
        {{LEVEL_INCREMENT, 0, 0, 300, 0, 12, 0, {}}, "depth 29\nlevel 0 5 12\n"},
        {{LEVEL_INFINITE, 0, 0, 0, 0, 0, 0, {}}, "level 1 9999 0\ndepth 29\n"},
        {{9, 0, 0, 0, 0, 0, 0, {}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(p.formatLevel(c.level), c.text) << c.level.mode;

    p.levels[7] = "st %7:%8\n";  // only mode 1 without a second period reaches Level7
    // 125 is split into "2" and "05" through %7 and %8.
    EXPECT_EQ(p.formatLevel({LEVEL_TOURNAMENT, 0, 0, 125, 0, 0, 0, {}}), "st 2:05\n");
    EXPECT_EQ(p.formatLevel({LEVEL_TOURNAMENT, 0, 0, 125, 10, 0, 5, {}}),
              "depth 29\nlevel 10 2 0\n");
}

TEST_F(EngineProfileTest, RelayonEntryAndExistence) {
    writeAll(root_ / "program" / "engines" / "gnu", "");
    auto p = profile();
    p.setKey("Gnu");
    p.enginePath = "gnu";
    p.engineDir = "engines";
    ASSERT_EQ(p.writeRelayonEntry(), S_OK);
    // writeRelayonEntry writes only EnginePath and EngineDir under the key's section.
    EXPECT_EQ(readAll(ini()), "[Gnu]\nEnginePath=gnu\nEngineDir=engines\n");
    ProfileFile::writeValue(ini(), "Gnu", "Protocol", "16");
    int proto = 0;
    // executableExists returns the Protocol value of the relayon.ini entry through the pointer.
    EXPECT_TRUE(p.executableExists("gnu", &proto));
    EXPECT_EQ(proto, PROTOCOL_UCI);
    EXPECT_FALSE(p.executableExists("missing"));
}

// Two programs saving different engines into one relayon.ini keep both.
TEST_F(EngineProfileTest, ConcurrentSavesFromTwoProcesses) {
    // Each child saves its own section 40 times, each time with a new options value. Both sections
    // ending at 39 shows that no save dropped the other process's section.
    constexpr int kRounds = 40;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            auto p = profile();
            p.setKey(c == 0 ? "Alpha" : "Beta");
            p.enginePath = c == 0 ? "/e/alpha" : "/e/beta";
            bool ok = true;
            for (int i = 0; i < kRounds && ok; ++i) {
                p.options = i;
                ok = succeeded(p.save(ini(), p.key())) && succeeded(p.writeRelayonEntry());
            }
            // _exit ends the child at once, without running the test framework's teardown or
            // static destructors a second time.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* key : {"Alpha", "Beta"}) {
        auto p = profile();
        ASSERT_EQ(p.load(key), S_OK) << key;
        EXPECT_EQ(p.options, kRounds - 1) << key;
    }
}

}  // namespace
}  // namespace zw
