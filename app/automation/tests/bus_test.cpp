// Clients in other processes drive a game window over a private session bus:
// the Python client under tests/ (games, databases, analysis, the introspection
// file against what is served), and gdbus for the errors. Run under
// dbus-run-session (ctest does); without a session bus the tests are skipped.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <cstdio>
#include <fstream>

#include "automation_fixture.h"
#include "zw/automation/automation_service.h"

namespace zw::test {
namespace {

const char* const kPython = "/usr/bin/python3";
const std::string kClient = std::string(ZW_SOURCE_DIR) + "/app/automation/tests/bus_client.py";

class BusTest : public AutomationTest {
  protected:
    void SetUp() override {
        AutomationTest::SetUp();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus: run under dbus-run-session";
        if (!loadStockfish(3)) GTEST_SKIP() << kStockfish << " or the adapter is not there";
        makeController();
        service_.reset(AutomationService::start(QDBusConnection::sessionBus()));
        ASSERT_NE(service_, nullptr);
        ASSERT_NE(service_->publish(*ctl_, *host_, &frame_), nullptr);
    }
    void TearDown() override {
        service_.reset();
        AutomationTest::TearDown();
    }

    // Runs a client scenario while this process serves the bus; its exit status.
    int client(const char* scenario) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kPython, {QString::fromStdString(kClient), scenario, service_->serviceName()});
        if (!p.waitForStarted(10000)) return -1;
        pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 900000);
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
            ADD_FAILURE() << "client did not finish";
        }
        std::printf("%s", p.readAll().constData());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    std::unique_ptr<AutomationService> service_;
};

TEST_F(BusTest, ClientPlaysAWholeGameAgainstStockfish) {
    ASSERT_EQ(client("game"), 0);
    // The game's PGN reads back with every ply legal.
    const auto file = dir_ / "game.pgn";
    std::ofstream(file) << automation_->pgn();
    const std::string cmd = std::string(ZW_STAGE_DIR) + "/zwpgn check " + file.string();
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    EXPECT_NE(out.find("games 1 "), std::string::npos) << out;
    EXPECT_NE(out.find(" stopped 0"), std::string::npos) << out;
}

TEST_F(BusTest, RemoteSidePlaysOffersADrawAndResigns) {
    EXPECT_EQ(client("remote"), 0);
}

TEST_F(BusTest, BadArgumentsComeBackAsBusErrors) {
    EXPECT_EQ(client("errors"), 0);
}

// Without a program around it the service opens databases itself.
TEST_F(BusTest, ClientFindsLoadsChangesAndSavesAGameOfARealCollection) {
    EXPECT_EQ(client("database"), 0);
}

TEST_F(BusTest, ClientAnalysesAShortGameAndHearsTheEnd) {
    EXPECT_EQ(client("analysis"), 0);
}

TEST_F(BusTest, TheServedInterfacesAreTheDocumentedOnes) {
    EXPECT_EQ(client("interface"), 0);
}

}  // namespace
}  // namespace zw::test
