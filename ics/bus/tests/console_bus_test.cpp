// The console's members driven by another process (gdbus) over a private
// session bus. Run under dbus-run-session (ctest does); skipped without a bus.
#include "zw/ics/console_bus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "../../tests/recording.h"

namespace zw::ics {
namespace {

// Whether gdbus exited with code 0, and what it printed.
struct Reply {
    bool ok;
    QString text;  // the result, or the error
};

// gdbus calls back into this process, so the event loop runs while it waits.
Reply gdbus(const QString& path, const QString& method, const QStringList& args) {
    QProcess p;
    // Merged channels put gdbus's error output, which holds the error name, into the reply text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // baseService is this process's unique name on the bus, so the call comes back here.
    QStringList all = {
        "call",          "--session", "--dest",   QDBusConnection::sessionBus().baseService(),
        "--object-path", path,        "--method", method};
    p.start("/usr/bin/gdbus", all + args);
    if (!p.waitForStarted(10000)) return {false, "gdbus did not start"};
    QElapsedTimer t;
    t.start();
    // Without the events processed here this process could not answer, and gdbus would wait until
    // the 60-second limit.
    while (p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return {false, "gdbus did not finish"};
    }
    const QString out = QString::fromUtf8(p.readAll()).trimmed();
    // ok is true only for a normal exit with code 0; the steps expecting an error reply expect it
    // false.
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out};
}

TEST(ConsoleBus, AnotherProcessDrivesTheConsole) {
    // Static because QCoreApplication keeps references to argc and argv for its lifetime.
    static int argc = 1;
    static char name[] = "ics_bus_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus: run under dbus-run-session";
    if (!QFile::exists("/usr/bin/gdbus")) GTEST_SKIP() << "needs /usr/bin/gdbus";

    testing::RecordingHost host;
    ConsoleProfile profile;
    profile.login = "zwtester";
    Session session(host, profile);
    bool up = false;
    // The first callback reports the link; the second records the new state in up and opens or
    // closes the session.
    ConsoleAutomation automation(session, {[&] { return up; },
                                           [&](bool on) {
                                               up = on;
                                               if (on)
                                                   session.connected();
                                               else
                                                   session.closed("closed");
                                               return true;
                                           }});
    auto bus = ConsoleBus::publish(QDBusConnection::sessionBus(), automation);
    ASSERT_NE(bus, nullptr);
    const QString iface = ConsoleBus::kInterface;
    const auto call = [&](const char* member, QStringList args = {}) {
        return gdbus(bus->path(), iface + "." + member, args);
    };
    const auto property = [&](const char* member) {
        return gdbus(bus->path(), "org.freedesktop.DBus.Properties.Get", {iface, member});
    };

    // The steps run in order and depend on each other. The host type is set while offline and
    // refused once connected. gdbus prints a returned int as a tuple, so the offline draw offer
    // answers (1,) and the online one (0,). The last step disconnects.
    struct Step {
        const char* what;
        std::function<Reply()> run;
        bool ok;
        const char* text;  // a fragment of the reply
    } steps[] = {
        {"offline draw offer", [&] { return call("OfferDraw"); }, true, "(1,)"},
        {"type out of range", [&] { return call("SetHostType", {"5"}); }, false, "InvalidArgs"},
        {"type set", [&] { return call("SetHostType", {"2"}); }, true, "()"},
        {"type read", [&] { return property("HostType"); }, true, "<2>"},
        {"type back", [&] { return call("SetHostType", {"0"}); }, true, "()"},
        {"connect", [&] { return call("Connect", {"true"}); }, true, "()"},
        {"type while connected", [&] { return call("SetHostType", {"1"}); }, false, "Failed"},
        {"move while not playing", [&] { return call("DoMove", {"e2e4"}); }, false, "Failed"},
        {"state", [&] { return property("GameState"); }, true, "<1>"},
        {"online draw offer", [&] { return call("OfferDraw"); }, true, "(0,)"},
        {"position", [&] { return property("Position"); }, true, "<''>"},
        {"disconnect", [&] { return call("Connect", {"false"}); }, true, "()"},
    };
    for (const auto& step : steps) {
        // Each failure names its step.
        SCOPED_TRACE(step.what);
        const Reply r = step.run();
        EXPECT_EQ(r.ok, step.ok) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(step.text)) << r.text.toStdString();
    }
    // The last step turned the link off through the callback.
    EXPECT_FALSE(up);
    // The online draw offer reached the server as the line "draw".
    EXPECT_NE(host.sent.find("draw\n"), std::string::npos);
}

}  // namespace
}  // namespace zw::ics
