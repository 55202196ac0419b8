/*
 * Each test gets its own home folder with config, data and registry pointed inside it, the relay
 * library registered, and an engine profile "sf" that runs Stockfish. SetUp loads that engine into
 * an EngineHost at a time-per-move level and builds a GameController with players on both sides.
 * run starts an analysis job and pumps the apartment until the job's finished signal or a timeout.
 * stockfishBestMove gives a reference answer straight from Stockfish for comparison.
 */
#pragma once
// Stockfish on one thread behind the window's controller, in a private home:
// the fixture of the analysis jobs' tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zw/analysis/epd_analysis.h"
#include "zw/analysis/game_analysis.h"
#include "zw/analysis/position_analysis.h"
#include "zw/component.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/error_log.h"
#include "zw/epd/epd_moves.h"
#include "zw/profile_file.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"
#include "zw/testdata/shared_data.h"

namespace zw::analysis {

namespace fs = std::filesystem;

inline const char* const kStockfish = "/usr/games/stockfish";
inline const std::string kRelayon = std::string(ZW_STAGE_DIR) + "/librelayon.so";
inline constexpr int kDepth = 9;

// argc and argv are static because QCoreApplication needs them to stay valid for its whole life;
// the application is created once and kept.
inline void ensureApp() {
    static int argc = 1;
    static char name[] = "analysis_engine_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Stockfish's own best move at the test depth, asked directly over UCI.
inline std::string stockfishBestMove(const std::string& fen) {
    QProcess p;
    p.start(kStockfish, {});
    if (!p.waitForStarted(10000)) return {};
    // Waits for a complete "bestmove" line; at + 9 skips "bestmove " to reach the move. It returns
    // an empty string when the launch fails or 60 seconds pass without output.
    const std::string script =
        "uci\nsetoption name Threads value 1\nucinewgame\nisready\nposition fen " + fen +
        "\ngo depth " + std::to_string(kDepth) + "\n";
    p.write(script.c_str());
    std::string out;
    while (p.waitForReadyRead(60000)) {
        out += p.readAll().toStdString();
        const auto at = out.find("bestmove ");
        if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
            p.write("quit\n");
            p.waitForFinished(10000);
            std::istringstream in(out.substr(at + 9));
            std::string move;
            in >> move;
            return move;
        }
    }
    p.kill();
    p.waitForFinished();
    return {};
}

// Scholar's mate: 3...Nf6?? allows mate in one; the other moves are sound.
inline constexpr const char* kScholar =
    "[Event \"t\"]\n[White \"w\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n";

class AnalysisEngineTest : public ::testing::Test {
  protected:
    // Tests are skipped, not failed, when Stockfish or the relay library is missing. The folder
    // named after the test is wiped first, so leftovers from an earlier run cannot affect it.
    void SetUp() override {
        if (!fs::exists(kStockfish)) GTEST_SKIP() << kStockfish << " is not installed";
        if (!fs::exists(kRelayon)) GTEST_SKIP() << kRelayon << " is not built";
        ensureApp();
        dir_ = fs::path(ZW_TEST_BIN_DIR) / "analysis" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "engines");
        // Home, config, data and registry all point into the test folder, so settings and logs
        // stay out of the user's own.
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("ZW_REGISTRY_DIR", (dir_ / "config").c_str(), 1);
        setRegistryDir(dir_ / "config");
        setErrorLogFolder(dir_);
        ASSERT_EQ(registerServer(kRelayon), S_OK);
        ProfileFile ini(dir_ / "engines" / "relayon.ini");
        ini.setString("sf", "EnginePath", kStockfish);
        ini.setString("sf", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);
        apartment_ = QtApartment::create();
        host_ = std::make_unique<EngineHost>(apartment_);
        EngineSetup setup;
        setup.profileDir = dir_ / "engines";
        LEVEL level{};
        level.mode = LEVEL_TIME_PER_MOVE;
        level.time1 = 7;
        setup.level = level;
        ASSERT_EQ(host_->load(EngineChoice{CLSID_CChessRelayon6.toString(), "sf"}, setup), S_OK)
            << host_->lastError();
        ctl_ = std::make_unique<GameController>(*host_, createGame());
        ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    }
    // Destroyed in reverse order of creation: the controller uses the host, and the host was
    // created with the apartment.
    void TearDown() override {
        ctl_.reset();
        host_.reset();
        apartment_.reset();
    }
    // A fixed-depth level, nine plies unless given.
    static LEVEL depthLevel(int depth = kDepth) {
        LEVEL l{};
        l.mode = LEVEL_DEPTH;
        l.depth1 = static_cast<std::int16_t>(depth);
        return l;
    }
    // Returns false when start refuses or the job does not finish within ms; finished is connected
    // before start so an early finish is still seen.
    template <typename Job>
    bool run(Job& job, int ms = 240000) {
        bool done = false;
        QObject::connect(&job, &Job::finished, [&](bool) { done = true; });
        if (!job.start()) return false;
        return apartment_->pumpUntil([&] { return done; }, std::chrono::milliseconds(ms));
    }
    // Loads the PGN into a new game and hands that game to the controller.
    void loadPgn(const std::string& pgn) {
        ComPtr<IPartitur4> game = createGame();
        ASSERT_GE(game->put_PGN(pgn), 0);
        ASSERT_EQ(ctl_->replaceGame(game), S_OK);
    }

    fs::path dir_;
    std::shared_ptr<QtApartment> apartment_;
    std::unique_ptr<EngineHost> host_;
    std::unique_ptr<GameController> ctl_;
};

}  // namespace zw::analysis
