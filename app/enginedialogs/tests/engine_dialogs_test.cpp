// The engine dialogs offscreen: Select Engine, the import wizard's pages, the
// registration child and the advanced settings of Stockfish.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "zw/component.h"
#include "zw/engineadapter/engine_profile.h"
#include "zw/enginedialogs/advanced_settings_dialog.h"
#include "zw/enginedialogs/engine_menu.h"
#include "zw/enginedialogs/import_wizard.h"
#include "zw/enginedialogs/plugin_registration.h"
#include "zw/enginedialogs/select_engine_dialog.h"
#include "zw/enginehost/engine_host.h"
#include "zw/enginehost/error_log.h"
#include "zw/profile_file.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"
#include "zw/session/controller_session.h"

namespace zw::enginedialogs {
namespace {

namespace fs = std::filesystem;

const char* const kStockfish = "/usr/games/stockfish";
const char* const kFairymax = "/usr/games/fairymax";

class DialogsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The root folder carries the process id, so two runs of this suite at once never share
        // files; anything left from an earlier run with the same id is removed first.
        root() = fs::path(ZW_TEST_BIN_DIR) / ("enginedialogs-" + std::to_string(::getpid()));
        fs::remove_all(root());
        // Home, the XDG folders and the registry folder all point inside the root, so the dialogs
        // and the engines read and write only test files.
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ZW_REGISTRY_DIR"}) {
            fs::create_directories(root() / var);
            ::setenv(var, (root() / var).c_str(), 1);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The registry folder and the error log folder are also set directly, since they may
        // already have been read before the environment changed.
        setRegistryDir(root() / "ZW_REGISTRY_DIR");
        setErrorLogFolder(root());
        // QApplication keeps references to argc and argv for its whole life, so they are static;
        // the application is created once for the suite and never deleted.
        static int argc = 1;
        static char arg0[] = "enginedialogs_tests";
        static char* argv[] = {arg0, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    // A function-local static is set in SetUpTestSuite before any SetUp reads it.
    static fs::path& root() {
        static fs::path r;
        return r;
    }
    void SetUp() override {
        // Each test works in an emptied folder named after the test, so profiles of one test never
        // reach another.
        dir_ = root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void writeProfile(const std::string& key, const std::string& path, int protocol) {
        // The existing relayon.ini is loaded first, so successive calls add sections in call order
        // instead of replacing the file.
        ProfileFile ini(dir_ / "relayon.ini");
        ini.load();
        ini.setString(key, "EnginePath", path);
        ini.setString(key, "Protocol", std::to_string(protocol));
        ASSERT_EQ(ini.save(), S_OK);
    }
    fs::path dir_;
};

TEST_F(DialogsTest, SelectEngineShowsTheCurrentEngineAndAnswersTheChosenOne) {
    for (const char* p : {kStockfish, kFairymax})
        if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
    writeProfile("Stockfish", kStockfish, 16);
    // The "Gone" profile names an executable that does not exist; the dialog must leave it out.
    writeProfile("Gone", "/usr/games/not-there", 2);
    writeProfile("Fairy-Max", kFairymax, 2);
    const std::string relayon = CLSID_CChessRelayon6.toString();
    // The second argument is the current choice: the adapter class with the key "Fairy-Max", which
    // must come up as the current row.
    SelectEngineDialog dialog(dir_, {relayon, "Fairy-Max"});
    dialog.show();
    QTreeWidget* list = dialog.list();
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + "/" + list->topLevelItem(i)->text(1);
    // Every row but the two adapter profiles is of type Native: with Stockfish and Fairy-Max
    // listed, the row count is the native rows plus 2.
    EXPECT_EQ(rows.filter("/Native").size() + 2, rows.size());
    EXPECT_TRUE(rows.contains("Stockfish/UCI"));
    EXPECT_TRUE(rows.contains("Fairy-Max/Winboard"));
    EXPECT_FALSE(rows.join(' ').contains("Gone"));
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0), "Fairy-Max");
    const auto sf = list->findItems("Stockfish", Qt::MatchExactly);
    ASSERT_EQ(sf.size(), 1);
    // Changing the current row changes selected() at once to the adapter class with that row's
    // key.
    list->setCurrentItem(sf[0]);
    ASSERT_TRUE(dialog.selected().has_value());
    EXPECT_EQ(*dialog.selected(), (EngineChoice{relayon, "Stockfish"}));

    // Nothing installed: nothing to accept.
    SelectEngineDialog empty(dir_ / "none", {relayon, "Fairy-Max"});
    // The folder "none" is never created, so there is no profile list; the Ok button stays
    // disabled and nothing is selected.
    auto* ok = empty.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(empty.selected().has_value());
}

TEST_F(DialogsTest, TheWizardWalksItsPagesAndWritesTheProfile) {
    if (!fs::exists(kFairymax)) GTEST_SKIP() << kFairymax << " is not installed";
    writeProfile("Old", kFairymax, 1);
    ImportWizard wizard(dir_, kFairymax);
    wizard.show();
    EXPECT_EQ(wizard.currentId(), ImportWizard::KeyPage);
    // The suggested key is the executable's file name; the existing keys are offered as well, so a
    // profile can be overwritten.
    EXPECT_EQ(wizard.keyBox()->currentText(), "fairymax");
    EXPECT_NE(wizard.keyBox()->findText("Old"), -1);  // existing keys to overwrite
    // A key that would break the list keeps the wizard on its page.
    wizard.keyBox()->setCurrentText("bad]key");
    EXPECT_FALSE(wizard.currentPage()->isComplete());
    wizard.keyBox()->setCurrentText("Old");
    EXPECT_TRUE(wizard.currentPage()->isComplete());
    wizard.next();
    ASSERT_EQ(wizard.currentId(), ImportWizard::DetailsPage);
    wizard.nameEdit()->setText("Fairy-Max 5.0b");
    // "Winboard I" is stored as protocol 1, as checked below.
    wizard.protocolBox()->setCurrentIndex(wizard.protocolBox()->findText("Winboard I"));
    wizard.setPositionBox()->setCurrentIndex(0);  // No: the edit commands
    wizard.ponderBox()->setCurrentIndex(0);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), ImportWizard::FinishPage);
    // Accepting writes the profile; lastError() tells why it did not.
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted) << wizard.lastError();
    CEngineProfile p;
    p.setProfileDir(dir_);
    // The section "Old" is read back: the wizard replaced its values.
    ASSERT_EQ(p.load("Old"), S_OK);
    EXPECT_EQ(p.protocol, 1);
    EXPECT_EQ(p.nameRev, "Fairy-Max 5.0b");
    EXPECT_EQ(p.editMode, 0);
    EXPECT_EQ(p.editString, "edit\n#\n");
    EXPECT_EQ(p.ponderOn, "");
    EXPECT_EQ(p.setAnalyseMode, "analyze\n");

    // An engine with its own profile file skips the second page.
    const fs::path own = dir_ / "own" / "engine";
    fs::create_directories(own.parent_path());
    // A shell script with mode 0755 serves as the executable; the ".zweini" file next to it is the
    // engine's own profile, so the wizard jumps from the key page to the finish page.
    std::ofstream(own) << "#!/bin/sh\n";
    ::chmod(own.c_str(), 0755);
    std::ofstream(own.string() + ".zweini") << "[Engine]\n";
    ImportWizard skip(dir_, own);
    skip.show();
    skip.next();
    EXPECT_EQ(skip.currentId(), ImportWizard::FinishPage);
}

TEST_F(DialogsTest, ALibraryIsRegisteredByAChildProcess) {
    const fs::path program = fs::path(ZW_STAGE_DIR) / "tavlux96";
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    std::string output;
    // The staged program registers the library in a child process, within 60 seconds, with its
    // output captured for the failure message.
    ASSERT_EQ(registerInChild(program, ZW_NATIVE_ENGINE, std::chrono::seconds(60), &output), S_OK)
        << output;
    // The child wrote the registry this process reads.
    ClassInfo info;
    // The identifier and name match the first class of native_engine_server.
    ASSERT_EQ(classInfo(makeGuid("{0D5E3C8A-7F41-4B8E-A1C2-6B9F4E2D7A10}"), info), S_OK);
    EXPECT_EQ(info.name, "Test Native Engine");
    // Not a library, and no file at all: failures, told as such.
    std::ofstream(dir_ / "fake.so") << "not a library";
    EXPECT_EQ(registerInChild(program, dir_ / "fake.so", std::chrono::seconds(60), &output),
              E_FAIL);
    EXPECT_NE(output.find("cannot register"), std::string::npos) << output;
    EXPECT_EQ(registerInChild(program, dir_ / "missing.so", std::chrono::seconds(60)), E_FAIL);
}

TEST_F(DialogsTest, AdvancedSettingsOfStockfishPutTheEditedValue) {
    if (!fs::exists(kStockfish)) GTEST_SKIP() << kStockfish << " is not installed";
    // The adapter library must be registered so the host can create the CChessRelayon6 class.
    ASSERT_EQ(registerServer(fs::path(ZW_STAGE_DIR) / "librelayon.so"), S_OK);
    writeProfile("sf", kStockfish, 16);
    auto apartment = QtApartment::create();
    EngineHost host(apartment);
    EngineSetup setup;
    setup.profileDir = dir_;
    ASSERT_EQ(host.load(EngineChoice{CLSID_CChessRelayon6.toString(), "sf"}, setup), S_OK);
    ComPtr<IChessExtProp> props;
    ASSERT_EQ(host.engine()->queryInterface(IChessExtProp::IID, props.putVoid()), S_OK);
    AdvancedSettingsDialog dialog(props, "Stockfish");
    dialog.show();
    // The dialog builds one editor per engine option: a spin box for a number such as Hash, a push
    // button for an action such as Clear Hash.
    auto* hash = qobject_cast<QSpinBox*>(dialog.editor("Hash"));
    ASSERT_NE(hash, nullptr);
    EXPECT_NE(qobject_cast<QPushButton*>(dialog.editor("Clear Hash")), nullptr);
    // Before anything is edited there are no changes to put.
    EXPECT_EQ(dialog.changes(nullptr).size(), 0u);
    hash->setValue(48);
    // Accepting puts only the changed values; the engine then reports Hash as the text "48".
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    std::string value;
    ASSERT_EQ(props->get_Variable("Hash", &value), S_OK);
    EXPECT_EQ(value, "48");
    // The engine is released while the apartment and host still exist.
    host.release();
}

TEST_F(DialogsTest, ChoosingAnotherEngineSwitchesTheHost) {
    for (const char* p : {kStockfish, kFairymax})
        if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
    ASSERT_EQ(registerServer(fs::path(ZW_STAGE_DIR) / "librelayon.so"), S_OK);
    writeProfile("sf", kStockfish, 16);
    writeProfile("fm", kFairymax, 2);
    session::ProgramEngine::Folders folders;
    folders.profileDir = dir_;
    folders.userData = dir_;
    folders.logs = dir_;
    // All folders of the program engine point at the test folder; both pointer arguments are null.
    session::ProgramEngine program(nullptr, nullptr, folders);
    {
        // The session lives in its own scope, so it is destroyed before the host releases its
        // engine.
        session::ControllerSession s(program);
        const std::string relayon = CLSID_CChessRelayon6.toString();
        ASSERT_EQ(s.loadEngine(relayon, "sf"), S_OK);
        // rfind with position 0 tests only for a prefix, so a version after the name does not
        // matter.
        EXPECT_EQ(s.engineName().rfind("Stockfish", 0), 0u) << s.engineName();
        ASSERT_EQ(switchEngine(s, {relayon, "fm"}), S_OK) << program.host().lastError();
        // The choice changes as soon as switchEngine returns; the new name arrives later through
        // the event loop, so it is awaited for up to 30 seconds.
        EXPECT_EQ(program.host().choice().subKey, "fm");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return s.engineName().rfind("Fairy-Max", 0) == 0; }, 30000))
            << s.engineName();
    }
    program.host().release();
}

}  // namespace
}  // namespace zw::enginedialogs
