// The engine catalogue, the import of executables, detection and the engine's
// variables, against the Debian engines in /usr/games through the adapter.
#include "zw/enginedialogs/engine_catalog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "zw/component.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/engineadapter/engine_profile.h"
#include "zw/enginedialogs/engine_detect.h"
#include "zw/enginedialogs/engine_import.h"
#include "zw/enginedialogs/engine_settings.h"
#include "zw/enginehost/engine_host.h"
#include "zw/enginehost/error_log.h"
#include "zw/profile_file.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"

namespace zw::enginedialogs {
namespace {

namespace fs = std::filesystem;

// The adapter library is looked for in the staging folder. Only some cases need it, and those fail
// when it is absent.
const fs::path kRelayon = fs::path(ZW_STAGE_DIR) / "librelayon.so";
// Engines installed by the distribution. Cases that need them skip when the files are missing.
const char* const kStockfish = "/usr/games/stockfish";
const char* const kFairymax = "/usr/games/fairymax";

// A private home for the process: CTest runs the cases side by side.
class CatalogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One root folder per process id, kept in a function-local static for the whole suite.
        root() = fs::path(ZW_TEST_BIN_DIR) / ("enginecatalog-" + std::to_string(::getpid()));
        fs::remove_all(root());
        // Each of these variables points at its own folder under root, so the cases never touch
        // the user's real configuration or registry.
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ZW_REGISTRY_DIR"}) {
            fs::create_directories(root() / var);
            ::setenv(var, (root() / var).c_str(), 1);
        }
        setRegistryDir(root() / "ZW_REGISTRY_DIR");
        setErrorLogFolder(root());
        // QCoreApplication keeps references to argc and argv, hence the static storage. It is
        // created only once per process.
        static int argc = 1;
        static char arg0[] = "engine_catalog_tests";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    static fs::path& root() {
        static fs::path r;
        return r;
    }
    void SetUp() override {
        // Each case works in a fresh folder named after the test.
        dir_ = root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    static void requireEngines(std::initializer_list<const char*> paths) {
        for (const char* p : paths)
            if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
    }
    fs::path dir_;
};

TEST_F(CatalogTest, ListsNativeEnginesAndTheProfilesWhoseExecutableExists) {
    requireEngines({kStockfish, kFairymax});
    // Registering the native engine, and the adapter when it is built, puts both kinds of entry in
    // the catalogue.
    ASSERT_EQ(registerServer(ZW_NATIVE_ENGINE), S_OK);
    if (fs::exists(kRelayon)) {
        ASSERT_EQ(registerServer(kRelayon), S_OK);
    }
    // Starts from the shipped engine list and adds a Ghost entry whose executable does not exist.
    fs::copy_file(fs::path(ZW_SOURCE_DIR) / "data" / "relayon.ini", dir_ / "relayon.ini");
    {
        ProfileFile ini(dir_ / "relayon.ini");
        ASSERT_EQ(ini.load(), S_OK);
        ini.setString("Ghost", "EnginePath", "/usr/games/no-such-engine");
        ini.setString("Ghost", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);
    }
    const auto entries = listEngines(dir_);
    ASSERT_FALSE(entries.empty());
    // The native class alone (no adapter, no helper), then the profiles in file order.
    EXPECT_EQ(entries[0].name, "Test Native Engine");
    EXPECT_EQ(entries[0].type, "Native");
    EXPECT_TRUE(entries[0].choice.subKey.empty());
    int natives = 0;
    for (const auto& e : entries) natives += e.type == "Native";
    EXPECT_EQ(natives, 1);

    ProfileFile shipped(dir_ / "relayon.ini");
    ASSERT_EQ(shipped.load(), S_OK);
    std::vector<std::string> expected;
    for (const std::string& s : shipped.sections()) {
        std::string path = shipped.getString(s, "EnginePath");
        if (path.empty()) continue;
        // The expected names are the sections whose EnginePath, with surrounding quotes removed,
        // names an existing file, in file order.
        if (path.front() == '"') path = path.substr(1, path.find('"', 1) - 1);
        if (fs::exists(path)) expected.push_back(s);
    }
    std::vector<std::string> listed;
    // Index 0 is the native entry, so the profiles start at 1.
    for (std::size_t i = 1; i < entries.size(); ++i) listed.push_back(entries[i].name);
    EXPECT_EQ(listed, expected);
    auto find = [&](const std::string& key) -> const EngineEntry* {
        for (const auto& e : entries)
            if (e.choice.subKey == key) return &e;
        return nullptr;
    };
    ASSERT_NE(find("Stockfish"), nullptr);
    EXPECT_EQ(find("Stockfish")->type, "UCI");
    ASSERT_NE(find("Fairy-Max"), nullptr);
    EXPECT_EQ(find("Fairy-Max")->type, "Winboard");
    EXPECT_EQ(find("Ghost"), nullptr);

    // The current engine is found by class, whatever the case of its text.
    EngineChoice current{CLSID_CChessRelayon6.toString(), "Fairy-Max"};
    // Lower-cases the class text to show that the lookup ignores its case.
    for (char& c : current.classText) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(indexOfChoice(entries, current), find("Fairy-Max") - entries.data());
    // Ghost was left out of the catalogue, so it has no index.
    EXPECT_EQ(indexOfChoice(entries, {CLSID_CChessRelayon6.toString(), "Ghost"}), -1);
}

TEST_F(CatalogTest, ProfileKeysThatWouldBreakTheListAreRefused) {
    struct Case {
        const char* key;
        bool ok;
    } cases[] = {
        {"Stockfish 16", true}, {"GNU Chess", true},   {"", false},         {" lead", false},
        {"a]b", false},         {"x\n[Other]", false}, {";comment", false}, {"tab\there", false},
    };
    for (const Case& c : cases) EXPECT_EQ(profileKeyError(c.key).empty(), c.ok) << c.key;
    // Brackets are dropped and leading semicolons stripped. [odd];name keeps its inner semicolon,
    // and ;[x] becomes x.
    EXPECT_EQ(suggestedKey("/opt/x/[odd];name"), "odd;name");
    EXPECT_EQ(suggestedKey("/opt/x/;[x]"), "x");
    // A refused key writes nothing.
    ImportRequest r;
    // A key that would add a section header of its own. The import must fail before the list file
    // is created.
    r.key = "x]\n[Stockfish";
    r.executable = "/bin/sh";
    std::string error;
    EXPECT_EQ(importEngine(dir_, r, &error), E_INVALIDARG);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir_ / "relayon.ini"));
    r.key = "ok";
    // A valid key with a missing executable is refused too.
    r.executable = dir_ / "missing";
    EXPECT_EQ(importEngine(dir_, r, &error), E_INVALIDARG);
}

TEST_F(CatalogTest, AnEngineWithItsOwnProfileGetsOnlyItsLocation) {
    const fs::path exe = dir_ / "bin" / "myengine";
    fs::create_directories(exe.parent_path());
    // An executable two-line script with a myengine.zweini file beside it, so hasOwnProfile holds.
    std::ofstream(exe) << "#!/bin/sh\n";
    ::chmod(exe.c_str(), 0755);
    std::ofstream(dir_ / "bin" / "myengine.zweini") << "[Engine]\nProtocol=2\n";
    {
        // The list already holds another entry, and a section under the same key with an old
        // value.
        ProfileFile ini(dir_ / "relayon.ini");
        ini.setString("Other", "EnginePath", "/usr/games/other");
        ini.setString("mine", "InitString", "stale");
        ASSERT_EQ(ini.save(), S_OK);
    }
    ASSERT_TRUE(hasOwnProfile(exe));
    ImportRequest r;
    r.key = "mine";
    r.executable = exe;
    r.protocol = 16;
    ASSERT_EQ(importEngine(dir_, r), S_OK);
    ProfileFile ini(dir_ / "relayon.ini");
    ASSERT_EQ(ini.load(), S_OK);
    EXPECT_EQ(ini.getString("mine", "EnginePath"), exe.string());
    EXPECT_EQ(ini.getString("mine", "EngineDir"), exe.parent_path().string());
    // Protocol 16 was requested but is not written for an engine with its own profile. The other
    // entry survives the write.
    EXPECT_EQ(ini.getString("mine", "Protocol"), "");
    EXPECT_EQ(ini.getString("Other", "EnginePath"), "/usr/games/other");
}

TEST_F(CatalogTest, WinBoardAnswersWriteTheirCommands) {
    // /bin/sh only has to pass the executable check, since the engine is never started in this
    // case.
    const fs::path exe = "/bin/sh";
    struct Case {
        bool setPosition, analyse, ponder, invert;
    } cases[] = {{true, true, true, true}, {false, false, false, false}};
    for (const Case& c : cases) {
        ImportRequest r;
        r.key = "wb";
        r.executable = exe;
        r.protocol = 1;
        r.nameRev = "Shell 1.0";
        r.setPosition = c.setPosition;
        r.analyse = c.analyse;
        r.ponder = c.ponder;
        r.invertScore = c.invert;
        ASSERT_EQ(importEngine(dir_, r), S_OK);
        CEngineProfile p;
        p.setProfileDir(dir_);
        ASSERT_EQ(p.load("wb"), S_OK);
        EXPECT_EQ(p.protocol, 1);
        EXPECT_EQ(p.nameRev, "Shell 1.0");
        EXPECT_EQ(p.setAnalyseMode, c.analyse ? "analyze\n" : "");
        EXPECT_EQ(p.exitAnalyseMode, c.analyse ? "exit\n" : "");
        EXPECT_EQ(p.ponderOn, c.ponder ? "hard\n" : "");
        EXPECT_EQ(p.ponderOff, c.ponder ? "easy\n" : "");
        EXPECT_EQ(p.editMode, c.setPosition ? 1 : 0);
        // The edit strings are checked only with set position off, because with it on they keep
        // their reset values.
        if (!c.setPosition) {
            EXPECT_EQ(p.editString, "edit\n#\n");
            EXPECT_EQ(p.swapColorString, "rev\n");
            EXPECT_EQ(p.editEndString, ".\n");
        }
        EXPECT_EQ(p.options & 1, c.invert ? 1 : 0);
    }
}

// Plays one move with the engine of `key` through the host and the controller.
void playsAMove(const fs::path& profiles, const std::string& key) {
    // Each engine gets a fresh apartment and host, released at the end.
    auto apartment = QtApartment::create();
    EngineHost host(apartment);
    EngineSetup setup;
    setup.profileDir = profiles;
    // A depth of 3 keeps each search short.
    LEVEL level{};
    level.mode = LEVEL_DEPTH;
    level.depth1 = 3;
    setup.level = level;
    ASSERT_EQ(host.load(EngineChoice{CLSID_CChessRelayon6.toString(), key}, setup), S_OK)
        << key << ": " << host.lastError();
    // Fails if the host loaded some other entry instead of the requested one.
    ASSERT_EQ(host.choice().subKey, key) << "the host fell back to another engine";
    GameController controller(host, createGame());
    ASSERT_EQ(controller.setPlayMode(MODE_COMPUTER, MODE_PLAYER), 0);
    controller.startGame();
    std::int32_t count = 0;
    // Pumps events for up to 120 s until the game holds exactly one move.
    EXPECT_TRUE(
        apartment->pumpUntil([&] { return controller.game()->Count(&count) == S_OK && count == 1; },
                             std::chrono::seconds(120)))
        << key << " played no move";
    host.release();
}

TEST_F(CatalogTest, ImportedFairyMaxAndStockfishBothPlayAMove) {
    requireEngines({kStockfish, kFairymax});
    ASSERT_TRUE(fs::exists(kRelayon)) << kRelayon << " is not built";
    ASSERT_EQ(registerServer(kRelayon), S_OK);
    ImportRequest fairy;
    fairy.key = "Fairy";
    fairy.executable = kFairymax;
    // The listed types below show protocol 2 as Winboard and 16 as UCI.
    fairy.protocol = 2;
    fairy.nameRev = "Fairy-Max";
    ImportRequest sf;
    sf.key = "SF";
    sf.executable = kStockfish;
    sf.protocol = 16;
    ASSERT_EQ(importEngine(dir_, fairy), S_OK);
    ASSERT_EQ(importEngine(dir_, sf), S_OK);
    const auto entries = listEngines(dir_);
    std::vector<std::string> types;
    for (const auto& e : entries)
        if (e.type != "Native") types.push_back(e.name + "=" + e.type);
    // Native entries are left out, and the two imported entries follow in the order they were
    // written.
    EXPECT_EQ(types, (std::vector<std::string>{"Fairy=Winboard", "SF=UCI"}));
    playsAMove(dir_, "Fairy");
    playsAMove(dir_, "SF");
}

TEST_F(CatalogTest, DetectionFindsUciAndWinBoardEnginesAndNothingElse) {
    requireEngines({kStockfish, kFairymax});
    const fs::path folder = dir_ / "bin";
    fs::create_directories(folder);
    // The names start with the letters a to e, so the sorted probe order is known in advance.
    fs::create_symlink(kStockfish, folder / "a-stockfish");
    fs::create_symlink(kFairymax, folder / "b-fairymax");
    fs::create_symlink("/bin/cat", folder / "c-cat");  // echoes, answers nothing
    // A script that exits at once ends its probe without waiting out the timeout.
    std::ofstream(folder / "d-quits") << "#!/bin/sh\nexit 0\n";
    ::chmod((folder / "d-quits").c_str(), 0755);
    std::ofstream(folder / "e-data") << "uciok\n";  // not executable
    std::vector<std::string> asked;
    const auto found = detectEngines({folder, dir_ / "missing"}, std::chrono::seconds(8),
                                     [&](const fs::path& f) { asked.push_back(f.filename()); });
    // The non-executable file is never probed, and the missing folder adds nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"a-stockfish", "b-fairymax", "c-cat", "d-quits"}));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].protocol, 16);
    // The name comes from the id name line. Only its prefix is checked, since the rest carries a
    // version.
    EXPECT_EQ(found[0].name.rfind("Stockfish", 0), 0u) << found[0].name;
    EXPECT_EQ(found[1].protocol, 2);
    EXPECT_EQ(found[1].executable, folder / "b-fairymax");
    // A flag that is already set stops detection before the first probe.
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(detectEngines({folder}, std::chrono::seconds(5), {}, &cancel).empty());
}

TEST_F(CatalogTest, StockfishVariablesGetEditorsAndChangesReachTheEngine) {
    requireEngines({kStockfish});
    ASSERT_TRUE(fs::exists(kRelayon)) << kRelayon << " is not built";
    ASSERT_EQ(registerServer(kRelayon), S_OK);
    {
        // A hand-written profile for Stockfish under the key sf, with protocol 16.
        ProfileFile ini(dir_ / "relayon.ini");
        ini.setString("sf", "EnginePath", kStockfish);
        ini.setString("sf", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);
    }
    auto apartment = QtApartment::create();
    EngineHost host(apartment);
    EngineSetup setup;
    setup.profileDir = dir_;
    ASSERT_EQ(host.load(EngineChoice{CLSID_CChessRelayon6.toString(), "sf"}, setup), S_OK);
    ComPtr<IChessExtProp> props;
    ASSERT_EQ(host.engine()->queryInterface(IChessExtProp::IID, props.putVoid()), S_OK);
    const auto settings = readSettings(props.get());
    auto find = [&](const std::string& name) -> const EngineSetting* {
        for (const auto& s : settings)
            if (s.name == name) return &s;
        return nullptr;
    };
    // Expected editors: a ranged integer gets a spin box, a false/true pair a checkbox, an action
    // a button, and a string without choices a text field.
    struct Case {
        const char* name;
        EditorKind editor;
    } cases[] = {{"Hash", EditorKind::Spin},
                 {"UCI_LimitStrength", EditorKind::Check},
                 {"Clear Hash", EditorKind::Button},
                 {"EvalFile", EditorKind::Text}};
    for (const Case& c : cases) {
        const EngineSetting* s = find(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->editor, c.editor) << c.name;
    }
    const EngineSetting& hash = *find("Hash");
    // An oversized number, an empty value and an embedded newline are refused, while 32 passes.
    EXPECT_FALSE(settingError(hash, "9999999999").empty());
    EXPECT_FALSE(settingError(hash, "").empty());
    EXPECT_FALSE(settingError(*find("EvalFile"), "a\nquit").empty());
    EXPECT_TRUE(settingError(hash, "32").empty());
    // Both changes go in one update bracket. Reading Hash back shows that the value reached the
    // engine.
    ASSERT_EQ(applySettings(props.get(), {{"Hash", "32"}, {"UCI_LimitStrength", "true"}}), S_OK);
    std::string value;
    ASSERT_EQ(props->get_Variable("Hash", &value), S_OK);
    EXPECT_EQ(value, "32");
    // An unknown option makes put_Variable fail, and applySettings returns that failure.
    EXPECT_EQ(applySettings(props.get(), {{"No such option", "1"}}), E_FAIL);
    host.release();
}

}  // namespace
}  // namespace zw::enginedialogs
