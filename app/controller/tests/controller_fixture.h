/*
 * Builds each test's world: one Qt core application per process, a fresh home folder per test, an
 * engine host with a scripted engine attached, a game object, and a GameController wired to a
 * recording view, frame and book. Tests drive the controller through it and pump the apartment's
 * queue with settle or settleUntil. They then read what the recorders and the game object saw.
 * Teardown destroys the controller before the host, and the host before the apartment.
 */
#pragma once
// A controller over a real game object and a scripted engine, on a Qt event loop
// without a display, with a private registry and folders per test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "scripted_engine.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_host.h"
#include "zw/enginehost/error_log.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"
#include "zw/settings/config.h"
#include "zw/settings/settings_root.h"

namespace zw::test {

inline void ensureApp() {
    static int argc = 1;
    static char name[] = "controller_tests";
    static char* argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, hence the statics; the application is
    // created once per process and stays alive for later tests.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

struct RecordingView : View {
    std::vector<int> codes;
    void onUpdate(View*, int code, const Hint*) override { codes.push_back(code); }
    // True if the code arrived in any update since codes was last cleared.
    bool saw(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

struct RecordingFrame : MainFrame {
    std::vector<ChessMessage> messages;
    std::vector<std::string> status;
    void showMessage(const ChessMessage& m) override { messages.push_back(m); }
    void statusText(const std::string& t) override { status.push_back(t); }
};

struct RecordingBook : BookMoves {
    std::vector<std::pair<std::string, int>> learned;
    std::string answer;
    // Every position gets the same preset answer.
    std::string selectBookMove(const std::string&) override { return answer; }
    void updateLearning(const std::string& pgn, int weight) override {
        learned.emplace_back(pgn, weight);
    }
};

// Points the registry, XDG folders and HOME of the process at a fresh folder.
class PrivateHome {
  public:
    explicit PrivateHome(const std::string& name) {
        dir_ = std::filesystem::path(ZW_TEST_BIN_DIR) / "controller" / name;
        // Leftovers from an earlier run of the same test are removed first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "config");
        std::filesystem::create_directories(dir_ / "data");
        // setenv changes the whole process, so the most recently built PrivateHome decides where
        // later lookups go.
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setRegistryDir(dir_ / "config");
        setErrorLogFolder(dir_);
    }
    const std::filesystem::path& dir() const { return dir_; }
    // Empty when the log file does not exist.
    std::string errorLog() const {
        std::ifstream in(dir_ / "LOGERROR.LOG");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

  private:
    std::filesystem::path dir_;
};

class ControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApp();
        // Each test gets its own folder named Suite.Test, made before the host, engine and
        // controller exist.
        home_ = std::make_unique<PrivateHome>(
            std::string(
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
            "." + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        apartment_ = QtApartment::create();
        host_ = std::make_unique<EngineHost>(apartment_);
        engine_ = makeObject<ScriptedEngine>();
        ASSERT_EQ(host_->attach(ComPtr<IChessEngine>(engine_.get()), EngineChoice{"scripted", ""},
                                EngineSetup{}),
                  S_OK);
        game_ = createGame();
        ctl_ = std::make_unique<GameController>(*host_, game_);
        ctl_->addView(&view_);
        ctl_->setFrame(&frame_);
        ctl_->setBook(&book_);
        ctl_->setDataFolder(home_->dir());
        // A 1 ms step lets automatic runs through the move list finish within a test's wait.
        ctl_->setFastStep(std::chrono::milliseconds(1));
        QObject::connect(ctl_.get(), &GameController::gameEnded,
                         [this](int r) { ended_.push_back(r); });
        // Calls made while attaching and wiring are dropped, so tests see only their own.
        engine_->calls.clear();
    }
    void TearDown() override {
        // Objects are destroyed in reverse order of creation: the controller holds the host by
        // reference, and the host was built on the apartment.
        ctl_.reset();
        host_.reset();
        apartment_.reset();
    }

    // Runs the queued work (engine results, the next search) for a while.
    void settle(int ms = 30) { apartment_->pump(std::chrono::milliseconds(ms)); }
    // Pumps until done returns true, up to 20 s by default; false means it timed out.
    bool settleUntil(const std::function<bool()>& done, int ms = 20000) {
        return apartment_->pumpUntil(done, std::chrono::milliseconds(ms));
    }
    void play(std::initializer_list<const char*> moves) {
        for (const char* m : moves) ASSERT_EQ(ctl_->userMove(m), 0) << m;
    }
    std::int16_t result() const {
        // The -1 here and the -9 below stay if the game object does not answer, so a failed read
        // shows in the assertion.
        std::int16_t r = -1;
        game_->get_Result(&r);
        return r;
    }
    std::int32_t index() const {
        std::int32_t ix = -9;
        game_->get_CurrentMoveIndex(&ix);
        return ix;
    }

    std::unique_ptr<PrivateHome> home_;
    std::shared_ptr<QtApartment> apartment_;
    std::unique_ptr<EngineHost> host_;
    ComPtr<ScriptedEngine> engine_;
    ComPtr<IPartitur4> game_;
    std::unique_ptr<GameController> ctl_;
    RecordingView view_;
    RecordingFrame frame_;
    RecordingBook book_;
    std::vector<int> ended_;
};

}  // namespace zw::test
