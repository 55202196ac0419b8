/*
 * Drives a ConsoleAutomation over a Session fed by recording host and link objects and a manual
 * clock, and checks that its game commands follow both the connection state and the current game.
 * The automation gets two callbacks: one reports whether the socket is up, the other records each
 * connect or disconnect request and returns true. Before login, the draw and resign calls return
 * 1, moves and new games fail, and nothing is sent. After login, newGame sends the profile's seek.
 * Once a style 12 board shows the tester as White, a move, a draw offer and a resignation reach
 * the host in that order.
 */
#include "zw/ics/console_automation.h"

#include <gtest/gtest.h>

#include "recording.h"

namespace zw::ics {
namespace {

using testing::board12;
using testing::kStartRows;

TEST(ConsoleAutomation, MembersFollowTheConnectionAndTheGame) {
    testing::RecordingHost host;
    testing::RecordingLink link;
    testing::ManualClock clock;
    ConsoleProfile p;
    p.login = "zwtester";
    p.autoSeek = "seek 5 0\\nsought";
    Session s(host, p);
    s.setClock(clock.fn());
    s.setGameLink(&link);
    bool socketUp = false;
    std::vector<bool> requests;
    // The first lambda reads socketUp by reference, so setting it later changes what the
    // automation sees; the second appends each requested state so the order of connect and
    // disconnect calls can be checked.
    ConsoleAutomation a(s, {[&] { return socketUp; },
                            [&](bool on) {
                                requests.push_back(on);
                                return true;
                            }});

    // Not connected: the game commands answer 1 and send nothing.
    EXPECT_EQ(a.offerDraw(), 1);
    EXPECT_EQ(a.resign(), 1);
    EXPECT_EQ(a.acceptDraw(), 1);
    EXPECT_EQ(a.declineDraw(), 1);
    EXPECT_EQ(a.gameState(), 0);
    EXPECT_EQ(a.doMove("e2e4"), E_FAIL);
    EXPECT_EQ(a.newGame(), E_FAIL);
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(a.position(), "");
    // The host type is range checked: -1, 3 and 70000 are all refused with E_INVALIDARG, while
    // DIRECT_SERVER and SERVER_CLIENT are accepted before any session runs.
    for (const int bad : {-1, 3, 70000}) EXPECT_EQ(a.setHostType(bad), E_INVALIDARG) << bad;
    EXPECT_EQ(a.setHostType(DIRECT_SERVER), S_OK);
    EXPECT_EQ(a.hostType(), DIRECT_SERVER);
    EXPECT_EQ(a.setHostType(SERVER_CLIENT), S_OK);
    EXPECT_EQ(a.connect(true), S_OK);
    EXPECT_EQ(requests, std::vector<bool>{true});

    socketUp = true;
    s.connected();
    s.receive("login: ");
    s.receive("password: ");
    s.receive("\nfics% \nfics% ");
    host.take();
    EXPECT_EQ(a.setHostType(DIRECT_CLIENT), E_FAIL);  // not under a running session
    EXPECT_EQ(a.gameState(), Session::NONE);
    EXPECT_EQ(a.newGame(), S_OK);
    // autoSeek holds a literal backslash and n, and newGame turns each into a line break, so two
    // commands go out, each ending in a newline.
    EXPECT_EQ(host.take(), "seek 5 0\nsought\n");

    s.receive(board12(kStartRows, 'W', 3, "zwtester", "bobby", 1, 300, 300, 1, "none", "none"));
    host.take();
    EXPECT_EQ(a.playColors(), 1);
    EXPECT_EQ(a.gameState(), Session::PLAYING_WHITE);
    EXPECT_EQ(a.newGame(), E_FAIL);  // a game is running
    EXPECT_EQ(a.doMove("Pb1-c3"), S_OK);
    EXPECT_EQ(a.offerDraw(), 0);
    EXPECT_EQ(a.resign(), 0);
    // The move given as Pb1-c3 goes out as b1c3 ending in CR LF, while draw and resign end in a
    // bare newline.
    EXPECT_EQ(host.take(), "b1c3\r\ndraw\nresign\n");
    EXPECT_EQ(a.connect(false), S_OK);
    EXPECT_EQ(requests, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace zw::ics
