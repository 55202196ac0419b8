// The connection against a scripted server on loopback: login, telnet answers,
// another board style, reconnection, the lag helper, and two consoles playing
// over the direct protocol.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QTcpServer>
#include <fstream>

#include "net_fixture.h"
#include "recording.h"
#include "zw/ics/connection.h"
#include "zw/ics/password_store.h"

namespace zw::ics {
namespace {

using testing::FakeServer;
using testing::waitFor;

// Counts processes in state Z whose parent is this process, using /proc/<pid>/stat. The state
// comes two characters after the last ')' and the parent id four characters after it, so searching
// from the right still works when a command name contains ')'.
int zombieChildren() {
    int zombies = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        // Lines too short to hold the state and the parent id are skipped.
        if (close == std::string::npos || close + 4 >= line.size()) continue;
        if (line[close + 2] == 'Z' && std::atoi(line.c_str() + close + 4) == getpid()) ++zombies;
    }
    return zombies;
}

// Listening on port 0 makes the system choose a free loopback port; the listener closes on return,
// so the port is only likely to be free still when it is used.
int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class NetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ensureApp();
        home_ = testing::privateHome();
        profile_.host = "127.0.0.1";
        profile_.login = "zwtester";
        profile_.password = "Pa55word-zw";
    }
    // The connection is configured but not opened, so each test calls connectToServer itself;
    // console text collects in shown_ and game events in link_.
    std::unique_ptr<Connection> connectTo(const FakeServer& server) {
        profile_.port = server.port();
        auto c = std::make_unique<Connection>(profile_);
        c->setDataDir(home_ / "data");
        c->session().setGameLink(&link_);
        QObject::connect(c.get(), &Connection::textShown,
                         [this](int, const QString& t) { shown_ += t.toStdString(); });
        return c;
    }
    std::filesystem::path home_;
    ConsoleProfile profile_;
    testing::RecordingLink link_;
    std::string shown_;
};

TEST_F(NetTest, LoginsAnswerTelnetAndKeepThePasswordOutOfTraces) {
    struct Case {
        const char* login;
        const char* expect;
    } cases[] = {{"zwtester", "PASSWORD Pa55word-zw"}, {"", "LOGIN guest"}};
    for (const auto& c : cases) {
        // A fresh home and a separate server subdirectory for each case keep the two runs' logs
        // and traces apart.
        home_ = testing::privateHome();
        std::filesystem::create_directories(home_ / c.login);
        FakeServer server(home_ / c.login, {"--scenario", "login"});
        ASSERT_TRUE(server.started());
        profile_.login = c.login;
        // createLog and the socket trace make the connection write the two trace files that are
        // checked below.
        profile_.createLog = 1;
        auto conn = connectTo(server);
        conn->setSocketTrace(true);
        ASSERT_TRUE(conn->connectToServer());
        ASSERT_TRUE(server.waitLog("CMD set style 12")) << server.logText();
        conn->session().quit();
        ASSERT_TRUE(server.waitLog("DONE"));
        conn->disconnectFromServer();
        const std::string log = server.logText();
        EXPECT_NE(log.find("TELNET fffc01"), std::string::npos) << log;  // WONT ECHO
        EXPECT_NE(log.find(c.expect), std::string::npos) << log;
        // After login the console identifies itself with an interface command.
        EXPECT_NE(log.find("CMD set interface Zugwerk 6.0 + Engine: Fairy-Max"), std::string::npos)
            << log;
        for (const char* trace : {"ICSTRACE.LOG", "TELNETTRACE.LOG"}) {
            const std::string t = testing::readText(home_ / "data" / trace);
            EXPECT_FALSE(t.empty()) << trace;
            // Neither trace file may contain the password.
            EXPECT_EQ(t.find("Pa55word"), std::string::npos) << trace;
        }
    }
}

TEST_F(NetTest, AnotherBoardStyleIsSwitchedToStyle12) {
    FakeServer server(home_, {"--scenario", "oldstyle"});
    ASSERT_TRUE(server.started());
    auto conn = connectTo(server);
    ASSERT_TRUE(conn->connectToServer());
    // The style 12 command is logged at least twice: once at login, and again after the server has
    // shown another board style.
    ASSERT_TRUE(server.waitLog("CMD refresh")) << server.logText();
    conn->session().quit();
    ASSERT_TRUE(server.waitLog("DONE"));
    const std::string log = server.logText();
    EXPECT_LT(log.find("CMD set style 12"), log.rfind("CMD set style 12"));
}

TEST_F(NetTest, ObservesAWholeGame) {
    FakeServer server(home_, {"--scenario", "observe"});
    ASSERT_TRUE(server.started());
    auto conn = connectTo(server);
    ASSERT_TRUE(conn->connectToServer());
    ASSERT_TRUE(server.waitLog("CMD set style 12"));
    conn->session().observe("bobby");
    ASSERT_TRUE(server.waitLog("CMD unobserve 463")) << server.logText();
    ASSERT_EQ(link_.starts.size(), 1u);
    // Moves made before observing began arrive as a list in SAN; later moves arrive one event
    // each, in coordinate form.
    EXPECT_EQ(link_.listMoves, (std::vector<std::string>{"e4", "e5"}));
    std::vector<std::string> moves;
    for (const auto& [m, fen] : link_.moves) moves.push_back(m);
    EXPECT_EQ(moves, (std::vector<std::string>{"f1c4", "b8c6", "d1h5", "g8f6", "h5f7"}));
    ASSERT_EQ(link_.ends.size(), 1u);
    // Result 1 stands for a White win here, which matches the mate Qxf7# in the observed game.
    EXPECT_EQ(link_.ends[0].first, 1);
    conn->session().quit();
    ASSERT_TRUE(server.waitLog("DONE"));
}

// The CONNECT times the server logged.
std::vector<double> connectTimes(const std::string& log) {
    std::vector<double> out;
    std::istringstream in(log);
    std::string word;
    while (in >> word)
        if (word == "CONNECT") {
            int n;
            double t;
            in >> n >> t;
            out.push_back(t);
        }
    return out;
}

TEST_F(NetTest, ReconnectsWithBackoffUntilDisconnect) {
    {
        FakeServer server(home_, {"--scenario", "drop", "--drops", "3"});
        ASSERT_TRUE(server.started());
        auto conn = connectTo(server);
        // Reconnects start at 100 ms; the server drops three times, so the log should show four
        // connects.
        conn->setAutoReconnect(true, 100, 10);
        ASSERT_TRUE(conn->connectToServer());
        ASSERT_TRUE(server.waitLog("CMD set style 12")) << server.logText();
        const auto t = connectTimes(server.logText());
        ASSERT_EQ(t.size(), 4u);
        // 100, 200 and 400 ms (timers may fire a little early; load only adds).
        EXPECT_GE(t[1] - t[0], 0.09);
        EXPECT_GE(t[2] - t[1], 0.18);
        EXPECT_GE(t[3] - t[2], 0.36);
        // The last gap must be longer than the first, which shows that the delay grew instead of
        // staying fixed.
        EXPECT_GT(t[3] - t[2], t[1] - t[0]);
        EXPECT_NE(shown_.find("Lost connection with server"), std::string::npos);
        conn->disconnectFromServer();
    }
    std::filesystem::create_directories(home_ / "again");
    FakeServer server(home_ / "again", {"--scenario", "drop", "--drops", "1000"});
    ASSERT_TRUE(server.started());
    auto conn = connectTo(server);
    // This server drops every connection, so reconnecting would go on; disconnectFromServer has to
    // stop it.
    conn->setAutoReconnect(true, 100, 0);
    ASSERT_TRUE(conn->connectToServer());
    ASSERT_TRUE(waitFor([&] { return connectTimes(server.logText()).size() >= 2; }));
    conn->disconnectFromServer();
    const std::size_t n = connectTimes(server.logText()).size();
    // A 1.5 s wait with no condition gives any pending reconnect timer time to fire; no new
    // connect may appear.
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(connectTimes(server.logText()).size(), n);
    EXPECT_EQ(conn->socketState(), Connection::Closed);
}

TEST_F(NetTest, ConnectsThroughALagHelperThatStartsLate) {
    FakeServer server(home_, {"--scenario", "login"});
    ASSERT_TRUE(server.started());
    profile_.lagControl = LAG_SPECIAL;
    profile_.helperPath = "/usr/bin/python3";
    profile_.helperParams = std::string(ZW_SOURCE_DIR) + "/ics/tests/fake_helper.py %1 %2 -p %3";
    profile_.helperProxyHost = "127.0.0.1";
    profile_.helperProxyPort = static_cast<std::int16_t>(freePort());
    auto conn = connectTo(server);
    ASSERT_TRUE(conn->connectToServer());
    ASSERT_TRUE(server.waitLog("CMD set style 12")) << server.logText() << shown_;
    conn->disconnectFromServer();
    // The helper was ended and reaped: no child of ours is left a zombie.
    EXPECT_EQ(zombieChildren(), 0);
}

TEST_F(NetTest, TwoConsolesPlayDirectly) {
    const int port = freePort();
    // One console listens as DIRECT_SERVER and accepts challenges automatically; the other
    // connects to it as DIRECT_CLIENT on the same free port.
    ConsoleProfile hostProfile, guestProfile;
    hostProfile.type = DIRECT_SERVER;
    hostProfile.port = port;
    hostProfile.login = "hosting";
    hostProfile.autoChallengeAccept = true;
    guestProfile.type = DIRECT_CLIENT;
    guestProfile.host = "127.0.0.1";
    guestProfile.port = port;
    guestProfile.login = "visiting";
    Connection hostConn(hostProfile), guestConn(guestProfile);
    testing::RecordingLink hostLink, guestLink;
    hostConn.session().setGameLink(&hostLink);
    guestConn.session().setGameLink(&guestLink);
    ASSERT_TRUE(hostConn.connectToServer());
    EXPECT_EQ(hostConn.socketState(), Connection::Listening);
    ASSERT_TRUE(guestConn.connectToServer());
    // The handshake is done once the guest reports the host's login as the remote name.
    ASSERT_TRUE(waitFor([&] { return guestConn.session().remoteName() == "hosting"; }));
    // The guest asks to play Black, so the host gets White, as both start events confirm.
    guestConn.session().challengeDirect('b', 5, 3);
    ASSERT_TRUE(waitFor([&] { return !guestLink.starts.empty() && !hostLink.starts.empty(); }));
    EXPECT_EQ(guestLink.starts[0].blackSide, Side::User);
    EXPECT_EQ(hostLink.starts[0].whiteSide, Side::User);
    // The host moves first as White, and the guest receives the move in the same coordinate form.
    EXPECT_TRUE(hostConn.session().doMove("e2e4"));
    ASSERT_TRUE(waitFor([&] { return !guestLink.moves.empty(); }));
    EXPECT_EQ(guestLink.moves[0].first, "e2e4");
    guestConn.session().resign();
    ASSERT_TRUE(waitFor([&] { return !hostLink.ends.empty(); }));
    // Black resigning ends the host's game with result 1 and the reason text.
    EXPECT_EQ(hostLink.ends[0], std::make_pair(1, std::string("Black resigns")));
    guestConn.disconnectFromServer();
    hostConn.disconnectFromServer();
}

TEST_F(NetTest, PasswordsFallBackToAPrivateFile) {
    // privateHome unset the session bus, so no keyring is reachable; the store falls back to this
    // file and sets a warning.
    PasswordStore store(home_ / "data" / "ics-passwords");
    ASSERT_TRUE(store.store("freechess.org", "zwtester", "se\ncret"));
    EXPECT_FALSE(store.warning().empty());
    struct stat st {};
    ASSERT_EQ(::stat((home_ / "data" / "ics-passwords").c_str(), &st), 0);
    // The fallback file has mode 0600, so only its owner can read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(store.lookup("freechess.org", "zwtester"), std::optional<std::string>("se\ncret"));
    EXPECT_EQ(store.lookup("freechess.org", "other"), std::nullopt);
    // Part of the stored password must not appear in the file as plain text.
    EXPECT_EQ(testing::readText(home_ / "data" / "ics-passwords").find("cret"), std::string::npos);
    ASSERT_TRUE(store.remove("freechess.org", "zwtester"));
    EXPECT_EQ(store.lookup("freechess.org", "zwtester"), std::nullopt);
}

}  // namespace
}  // namespace zw::ics
