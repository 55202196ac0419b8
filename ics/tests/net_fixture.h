/*
 * Test support shared by the network tests. ensureApp creates one QCoreApplication for the
 * process. privateHome gives each test a fresh home and points the environment's configuration and
 * data variables into it. waitFor keeps the Qt event loop running until a condition holds or a
 * time bound passes. FakeServer runs the script fake_ics.py, learns the port it chose from a file
 * the script writes, and lets tests wait on lines in the script's log instead of sleeping.
 */
#pragma once
// A private home per test, the scripted server started on a loopback port, and
// waiting on the event loop with a bound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace zw::ics::testing {

inline void ensureApp() {
    // argc and argv are static because QCoreApplication keeps references to them for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "ics_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

inline std::filesystem::path privateHome() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::path(ZW_TEST_BIN_DIR) / "ics" /
               (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "data");
    // Settings, data and registry entries that the code under test writes through these variables
    // end up in the private directory.
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("ZW_REGISTRY_DIR", (dir / "config").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no keyring: the file store is tested
    return dir;
}

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the event loop until `done` or the bound; false on the bound.
inline bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        // Each round processes events for up to 20 ms and then sleeps 2 ms, so the bound is
        // checked again after each round.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

class FakeServer {
  public:
    FakeServer(const std::filesystem::path& dir, const QStringList& args) : dir_(dir) {
        const auto script = std::filesystem::path(ZW_SOURCE_DIR) / "ics/tests/fake_ics.py";
        proc_.setProgram("/usr/bin/python3");
        proc_.setArguments(QStringList{QString::fromStdString(script.string()), "--port-file",
                                       QString::fromStdString((dir / "port").string()), "--log",
                                       QString::fromStdString(log().string())} +
                           args);
        // Forwarded channels make the script's own output appear in the test output.
        proc_.setProcessChannelMode(QProcess::ForwardedChannels);
        proc_.start();
        // started_ is true only if the process launched within 10 s and wrote its port file within
        // 30 s; otherwise port_ stays 0.
        started_ = proc_.waitForStarted(10000) &&
                   waitFor([&] { return std::filesystem::exists(dir_ / "port"); }, 30000);
        if (started_) port_ = std::stoi(readText(dir_ / "port"));
    }
    ~FakeServer() {
        if (proc_.state() != QProcess::NotRunning) {
            // A server that is still running is killed, and the destructor waits up to 5 s for it
            // to end.
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    bool started() const { return started_; }
    int port() const { return port_; }
    std::filesystem::path log() const { return dir_ / "server.log"; }
    std::string logText() const { return readText(log()); }
    bool logHas(const std::string& s) const { return logText().find(s) != std::string::npos; }
    bool waitLog(const std::string& s, int ms = 30000) const {
        return waitFor([&] { return logHas(s); }, ms);
    }

  private:
    std::filesystem::path dir_;
    QProcess proc_;
    bool started_ = false;
    int port_ = 0;
};

}  // namespace zw::ics::testing
