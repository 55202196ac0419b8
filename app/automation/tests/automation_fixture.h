/*
 * Each test gets a fresh folder named after its suite and test, and HOME, the XDG folders, the
 * registry and the error log all point into it before any object is built, so settings and logs of
 * one test never reach another. SetUp builds the apartment and the engine host; makeController
 * then builds the controller and its automation over a new game, both reporting to one recording
 * frame. A test that needs an engine calls loadStockfish before makeController. TearDown destroys
 * the objects in the reverse of their dependencies.
 */
#pragma once
// A controller over a real game object on a Qt event loop without a display,
// with a private registry and folders per test; Stockfish through the adapter
// component when a test asks for an engine, else a host without any.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zw/automation/controller_automation.h"
#include "zw/component.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/enginehost/engine_host.h"
#include "zw/enginehost/error_log.h"
#include "zw/profile_file.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"

namespace zw::test {

// The adapter library is taken from the build's stage folder, so tests use the freshly built one.
inline const std::string kRelayon = std::string(ZW_STAGE_DIR) + "/librelayon.so";
inline const char* const kStockfish = "/usr/games/stockfish";

// QCoreApplication keeps a reference to argc and the argv pointers, so both must outlive it; they
// are static, and the application is created once and shared by every later test.
inline void ensureApp() {
    static int argc = 1;
    static char name[] = "automation_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Records every message shown, in order, so tests can check type and text afterwards.
struct RecordingFrame : MainFrame {
    std::vector<ChessMessage> messages;
    void showMessage(const ChessMessage& m) override { messages.push_back(m); }
};

class AutomationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(ZW_TEST_BIN_DIR) / "automation" /
               (std::string(info->test_suite_name()) + "." + info->name());
        // Clears what an earlier run of the same test left behind.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "config");
        std::filesystem::create_directories(dir_ / "data");
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        std::filesystem::create_directories(dir_ / "runtime");
        // The runtime folder must be accessible to its owner only, as the XDG base directory rules
        // require; Qt complains about any other mode.
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        setenv("ZW_REGISTRY_DIR", (dir_ / "config").c_str(), 1);
        // The registry folder is set both in the environment and directly, so code reading either
        // one sees the test's folder.
        setRegistryDir(dir_ / "config");
        setErrorLogFolder(dir_);
        apartment_ = QtApartment::create();
        host_ = std::make_unique<EngineHost>(apartment_);
    }
    void TearDown() override {
        // The automation refers to the controller and host, the controller to the host, and the
        // host to the apartment, so they are released in this order.
        automation_.reset();
        ctl_.reset();
        host_.reset();
        apartment_.reset();
    }

    // Loads Stockfish at a fixed depth; false (and the test skipped) without it.
    bool loadStockfish(int depth) {
        if (!std::filesystem::exists(kStockfish) || !std::filesystem::exists(kRelayon))
            return false;
        // The adapter must be registered before the host can create it by its class id.
        if (registerServer(kRelayon) != S_OK) return false;
        const auto profiles = dir_ / "engines";
        std::filesystem::create_directories(profiles);
        // The engine profile file lives in the test folder, so each test writes its own.
        ProfileFile ini(profiles / "relayon.ini");
        ini.load();
        ini.setString("sf", "EnginePath", kStockfish);
        ini.setString("sf", "Protocol", "16");
        if (ini.save() != S_OK) return false;
        EngineSetup setup;
        setup.profileDir = profiles;
        LEVEL level{};
        level.mode = LEVEL_DEPTH;
        // The level stores the depth as a 16-bit value.
        level.depth1 = static_cast<std::int16_t>(depth);
        setup.level = level;
        // Both must hold: the load succeeds and the host then reports an engine.
        return host_->load(EngineChoice{CLSID_CChessRelayon6.toString(), "sf"}, setup) == S_OK &&
               host_->hasEngine();
    }

    void makeController() {
        // A fresh game from createGame each time; the controller and automation share the same
        // frame.
        ctl_ = std::make_unique<GameController>(*host_, createGame());
        ctl_->setFrame(&frame_);
        automation_ = std::make_unique<ControllerAutomation>(*ctl_, *host_);
        automation_->setFrame(&frame_);
    }

    bool pumpUntil(const std::function<bool()>& done, int ms) {
        return apartment_->pumpUntil(done, std::chrono::milliseconds(ms));
    }
    std::int16_t result() const {
        // -1 stays if get_Result writes nothing, which no real result value matches.
        std::int16_t r = -1;
        ctl_->game()->get_Result(&r);
        return r;
    }

    std::filesystem::path dir_;
    std::shared_ptr<QtApartment> apartment_;
    std::unique_ptr<EngineHost> host_;
    std::unique_ptr<GameController> ctl_;
    std::unique_ptr<ControllerAutomation> automation_;
    RecordingFrame frame_;
};

}  // namespace zw::test
