/*
 * Drives Session end to end through fakes: a fixture builds a session over RecordingHost,
 * RecordingLink and ManualClock, feeds server text through receive, steps time with tick, and
 * checks the bytes sent and the calls made to the game link. Cases cover logon, observing and
 * playing, game ends, challenges, chat channels, engine analysis output and connection loss. The
 * last tests wire two sessions together through queues to run the direct protocol between two
 * copies.
 */
#include "zw/ics/session.h"

#include <gtest/gtest.h>

#include "recording.h"

namespace zw::ics {
namespace {

using testing::board12;
using testing::kAfterE4E5Rows;
using testing::kAfterE4Rows;
using testing::kStartRows;

class SessionTest : public ::testing::Test {
  protected:
    SessionTest() {
        profile.login = "zwtester";
        profile.password = "s3cret";
    }
    // Each call replaces the previous session. Host and link persist, so earlier records remain
    // unless a test clears them.
    Session& make() {
        session = std::make_unique<Session>(host, profile);
        session->setClock(clock.fn());
        session->setGameLink(&link);
        return *session;
    }
    // Connected and past the logon steps.
    Session& loggedIn() {
        Session& s = make();
        s.connected();
        s.receive("login: ");
        s.receive("password: ");
        // After the password, the two prompts bring the interface and style 12 commands. take()
        // then discards that output so each test starts with an empty send buffer.
        s.receive("\nfics% ");
        s.receive("\nfics% ");
        host.take();
        return s;
    }
    testing::RecordingHost host;
    testing::RecordingLink link;
    testing::ManualClock clock;
    ConsoleProfile profile;
    std::unique_ptr<Session> session;
};

// The password is sent as typed but must not appear in any trace text.
TEST_F(SessionTest, NamedLoginMasksThePasswordInTraces) {
    Session& s = make();
    s.connected();
    s.receive("Welcome\n\nlogin: ");
    EXPECT_EQ(host.take(), "zwtester\n");
    s.receive("password: ");
    EXPECT_EQ(host.take(), "s3cret\n");
    s.receive("\n**** Starting FICS session as zwtester ****\n\nfics% ");
    // The first prompt brings the interface announcement with the engine name, and the second
    // brings the style 12 request. Only after that is the session IDLE.
    EXPECT_EQ(host.take(), "set interface Zugwerk 6.0 + Engine: Fairy-Max\n");
    s.receive("\nfics% ");
    EXPECT_EQ(host.take(), "set style 12\n");
    EXPECT_EQ(s.state(), Session::IDLE);
    for (const auto& [event, text] : host.traces)
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << event;
}

// With no login name the session logs in as guest. A 2000 ms step is enough each time to move past
// a prompt that never comes, and 300000 ms of silence brings a bare newline as a keep-alive.
TEST_F(SessionTest, GuestLoginAndTimeouts) {
    profile.login.clear();
    Session& s = make();
    s.connected();
    clock.now += 2000;  // a server that never says "login: "
    s.tick();
    EXPECT_EQ(host.take(), "guest\n");
    s.receive("Press return to enter the server as \"GuestQXYZ\":");
    EXPECT_EQ(host.take(), "\n");
    clock.now += 2000;  // and never shows its prompt
    s.tick();
    EXPECT_EQ(host.take(), "set interface Zugwerk 6.0 + Engine: Fairy-Max\n");
    clock.now += 2000;
    s.tick();
    EXPECT_EQ(host.take(), "set style 12\n");
    clock.now += 300000;  // keep-alive
    s.tick();
    EXPECT_EQ(host.take(), "\n");
}

TEST_F(SessionTest, ObservingAGameWithItsMoveList) {
    Session& s = loggedIn();
    // This board (relation 0) starts an observed game. Its FEN gets e3 as the en passant square
    // from dp 4, the session asks for the move list, and clocks go over in milliseconds (290 s
    // becomes 290000).
    s.receive(board12(kAfterE4Rows, 'B', 7, "bobby", "alice", 0, 290, 300, 1, "P/e2-e4", "e4", 4));
    ASSERT_EQ(link.starts.size(), 1u);
    EXPECT_TRUE(link.starts[0].observing);
    EXPECT_EQ(link.starts[0].white, "bobby");
    EXPECT_EQ(link.starts[0].fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(host.take(), "moves 7\n");
    EXPECT_EQ(link.whiteMs, 290000);
    // A board that comes while the list is read waits for the list.
    s.receive(
        "\nMovelist for game 7:\n\nbobby (1500) vs. alice (1400) --- Sun Apr 12, 12:39 EDT 2009\n"
        "Unrated blitz match, initial time: 5 minutes, increment: 0 seconds.\n\n"
        "Move  bobby                   alice\n----  ---------------------   "
        "---------------------\n");
    // This board arrives between the list header and its moves. Its move e7e5 reaches the link
    // only after the list has ended at the prompt.
    s.receive(
        board12(kAfterE4E5Rows, 'W', 7, "bobby", "alice", 0, 290, 295, 2, "P/e7-e5", "e5", 4));
    s.receive("  1.  e4      (0:00.000)\n      {Still in progress} *\n\nfics% ");
    EXPECT_EQ(link.listMoves, (std::vector<std::string>{"e4"}));  // never "bobby" or "alice"
    ASSERT_EQ(link.moves.size(), 1u);
    EXPECT_EQ(link.moves[0].first, "e7e5");
    // The same board again hands nothing over.
    s.receive(
        board12(kAfterE4E5Rows, 'W', 7, "bobby", "alice", 0, 289, 295, 2, "P/e7-e5", "e5", 4));
    EXPECT_EQ(link.moves.size(), 1u);
    // "1-0" reaches the link as result 1 with the reason text. The session then unobserves and
    // returns to NONE.
    s.receive("{Game 7 (bobby vs. alice) alice resigns} 1-0\n");
    ASSERT_EQ(link.ends.size(), 1u);
    EXPECT_EQ(link.ends[0], std::make_pair(1, std::string("alice resigns")));
    EXPECT_EQ(host.take(), "unobserve 7\n");
    EXPECT_EQ(s.relation(), Session::NONE);
}

// Each case gets a fresh session and a cleared link. The expected codes are 1-0 to 1, 0-1 to 2,
// 1/2-1/2 to 3 and * to 0. Another game number, or the same text inside a tell, ends nothing.
TEST_F(SessionTest, GameEndResults) {
    struct Case {
        const char* line;
        int result;  // -1: not our game, nothing ends
    } cases[] = {
        {"{Game 12 (Alpha vs. Beta) Beta resigns} 1-0", 1},
        {"{Game 12 (Alpha vs. Beta) Alpha checkmated} 0-1", 2},
        {"{Game 12 (Alpha vs. Beta) Game drawn by repetition} 1/2-1/2", 3},
        {"{Game 12 (Alpha vs. Beta) Game aborted on move 1} *", 0},
        {"{Game 13 (Gamma vs. Delta) Delta resigns} 1-0", -1},
        {"Foo tells you: {Game 12 (Alpha vs. Beta) Beta resigns} 1-0", -1},
    };
    for (const auto& c : cases) {
        // Clears the records of the previous case, because the link object outlives each session.
        link = {};
        Session& s = loggedIn();
        s.receive(board12(kStartRows, 'W', 12, "Alpha", "Beta", 1, 300, 300, 1, "none", "none"));
        s.receive(std::string(c.line) + "\n");
        if (c.result < 0) {
            EXPECT_TRUE(link.ends.empty()) << c.line;
        } else {
            ASSERT_EQ(link.ends.size(), 1u) << c.line;
            EXPECT_EQ(link.ends[0].first, c.result) << c.line;
        }
    }
}

// With computerPlays set, the engine takes our side, and ratings come from the Creating line. Our
// move goes out in coordinates ending in \r\n, and its echo is not handed back to the link.
TEST_F(SessionTest, PlayingSendsMovesAndFlagsTheOpponentOnly) {
    profile.computerPlays = true;
    Session& s = loggedIn();
    s.receive("Creating: zwtester (1600) bobby (1500) unrated blitz 5 0\n");
    s.receive("{Game 3 (zwtester vs. bobby) Creating unrated blitz match.}\n");
    s.receive(board12(kStartRows, 'W', 3, "zwtester", "bobby", 1, 300, 300, 1, "none", "none"));
    ASSERT_EQ(link.starts.size(), 1u);
    EXPECT_EQ(link.starts[0].whiteSide, Side::Engine);
    EXPECT_EQ(link.starts[0].blackSide, Side::Remote);
    EXPECT_EQ(link.starts[0].whiteRating, "1600");
    EXPECT_EQ(host.take(), "kibitz Fairy-Max welcomes you! Interface: Zugwerk 6.0\n");
    EXPECT_TRUE(s.doMove("Pe2-e4"));
    EXPECT_EQ(host.take(), "e2e4\r\n");
    // Our own move comes back: nothing to hand over.
    s.receive(
        board12(kAfterE4Rows, 'B', 3, "zwtester", "bobby", -1, 299, 300, 1, "P/e2-e4", "e4", 4));
    EXPECT_TRUE(link.moves.empty());
    // Our own clock low: no flag. The opponent's at zero: flag, once.
    s.receive(
        board12(kAfterE4E5Rows, 'W', 3, "zwtester", "bobby", 1, 0, 30, 2, "P/e7-e5", "e5", 4));
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(link.moves.size(), 1u);
    s.receive(
        board12(kAfterE4E5Rows, 'W', 3, "zwtester", "bobby", 1, 10, 0, 2, "P/e7-e5", "e5", 4));
    // Two boards in a row show the opponent at 0, yet only one flag goes out.
    s.receive(board12(kAfterE4E5Rows, 'W', 3, "zwtester", "bobby", 1, 9, 0, 2, "P/e7-e5", "e5", 4));
    EXPECT_EQ(host.take(), "flag\n");
}

// Playing black flips the board. The white clock already at 0 is only flagged once the move list
// has ended; before that, only "moves 4" is sent.
TEST_F(SessionTest, PlayingBlackFlipsAndFlagsWhite) {
    Session& s = loggedIn();
    s.receive(board12(kAfterE4Rows, 'B', 4, "bobby", "zwtester", 1, 0, 300, 1, "P/e2-e4", "e4", 4));
    ASSERT_EQ(link.starts.size(), 1u);
    EXPECT_TRUE(link.starts[0].flipped);
    EXPECT_EQ(link.starts[0].blackSide, Side::User);
    EXPECT_EQ(host.take(), "moves 4\n");
    s.receive("Movelist for game 4:\nfics% ");
    s.receive(board12(kAfterE4Rows, 'B', 4, "bobby", "zwtester", 1, 0, 299, 1, "P/e2-e4", "e4", 4));
    EXPECT_EQ(host.take(), "flag\n");
}

// With maxRematch 2, bobby's third challenge is declined while a new opponent is accepted. With
// auto-accept off, the challenge goes to the host and nothing is sent.
TEST_F(SessionTest, ChallengesWithTheRematchLimit) {
    profile.autoChallengeAccept = true;
    profile.maxRematch = 2;
    Session& s = loggedIn();
    const std::string challenge = "Challenge: bobby (1500) zwtester (1600) unrated blitz 5 0.\n";
    for (int game = 1; game <= 2; ++game) {
        s.receive(challenge);
        EXPECT_EQ(host.take(), "accept bobby\n");
        s.receive(
            board12(kStartRows, 'W', game, "zwtester", "bobby", 1, 300, 300, 1, "none", "none"));
        s.receive("{Game " + std::to_string(game) + " (zwtester vs. bobby) bobby resigns} 1-0\n");
        host.take();
    }
    s.receive(challenge);
    EXPECT_EQ(host.take(), "decline bobby\n");
    s.receive("Challenge: carol (1500) zwtester (1600) unrated blitz 5 0.\n");
    EXPECT_EQ(host.take(), "accept carol\n");
    // Takes effect for the new session that loggedIn builds next.
    profile.autoChallengeAccept = false;
    Session& manual = loggedIn();
    manual.receive(challenge);
    EXPECT_EQ(host.take(), "");
    EXPECT_EQ(host.challenges.back(), "bobby");
}

TEST_F(SessionTest, ChannelsAndOldBoardStyles) {
    Session& s = loggedIn();
    // The backslash line continues the tell and stays on its channel. The line after a prompt
    // falls back to the standard channel.
    s.receive("bobby tells you: hello\n\\   and more\n");
    s.receive("fics% \nplain text\n");
    s.receive("alice(50): channel talk\nbobby shouts: hi all\nbobby(1500)[7] kibitzes: nice\n");
    EXPECT_EQ(host.channelOf("hello"), CH_TELL);
    EXPECT_EQ(host.channelOf("and more"), CH_TELL);
    EXPECT_EQ(host.channelOf("plain text"), CH_STANDARD);
    EXPECT_EQ(host.channelOf("channel talk"), CH_TELL);
    EXPECT_EQ(host.channelOf("hi all"), CH_SHOUT);
    EXPECT_EQ(host.channelOf("nice"), CH_KIBITZ);
    // A <10> board and a #@# line are the wrong board styles. Together they bring one style 12
    // request and one refresh.
    s.receive("<10>\n#@#000bobby   :alice   *\n");
    EXPECT_EQ(host.take(), "set style 12\nrefresh\n");
    s.receive("bobby offers you a draw.\n");
    EXPECT_EQ(link.draws, 1);
}

// With output 3, lines go out as tells to analysisTarget; with output 1, they go out as kibitz.
// They are refused with no game, below the set depth, or within the interval of the last one.
TEST_F(SessionTest, EngineLinesGoOutAtTheSetDepthAndInterval) {
    profile.analysisOutput = 3;  // tell
    profile.analysisTarget = "zwchannel";
    profile.analysisDepth = 5;
    profile.analysisInterval = 4000;
    Session& s = loggedIn();
    EXPECT_FALSE(s.analysisLine(30, 9, false, false, "e2e4"));  // no game
    s.receive(board12(kStartRows, 'W', 9, "zwtester", "bobby", 1, 300, 300, 1, "none", "none"));
    host.take();
    EXPECT_FALSE(s.analysisLine(30, 4, false, false, "e2e4"));  // too shallow
    // A score of -125 prints as -1.25 at depth 6. The newline in the line is stripped, joining
    // "e7e5" and "quit".
    EXPECT_TRUE(s.analysisLine(-125, 6, false, false, "e2e4 e7e5\nquit"));
    EXPECT_EQ(host.take(), "tell zwchannel -1.25/6 e2e4 e7e5quit\n");
    clock.now += 1000;
    EXPECT_FALSE(s.analysisLine(30, 8, false, false, "d2d4"));  // too soon
    EXPECT_FALSE(s.analysisLine(30, 8, true, true, "d2d4"));    // final lines not asked for
    clock.now += 4000;
    profile.includeFinal = 1;
    s.profile().includeFinal = 1;
    s.profile().analysisOutput = 1;
    // With both flags set, this line passes even at depth 1 and is marked book.
    EXPECT_TRUE(s.analysisLine(0, 1, true, true, "d2d4"));
    EXPECT_EQ(host.take(), "kibitz +0.00/1 book d2d4\n");
}

// Closing during a game ends it with result 0 and the close reason. After that nothing is in play
// and moves are refused.
TEST_F(SessionTest, LostConnectionEndsTheGame) {
    Session& s = loggedIn();
    s.receive(board12(kStartRows, 'W', 9, "zwtester", "bobby", 1, 300, 300, 1, "none", "none"));
    s.closed("Lost connection with server");
    ASSERT_EQ(link.ends.size(), 1u);
    EXPECT_EQ(link.ends[0], std::make_pair(0, std::string("Lost connection with server")));
    EXPECT_FALSE(s.playing());
    EXPECT_FALSE(s.doMove("e2e4"));
}

// Two sessions wired back to back: the program's own protocol.
// Sent bytes wait in a queue until pumped, as they would in a socket.
struct Wire : ConsoleHost {
    Session* peer = nullptr;
    // The other side's inbound queue. It must be set before this session sends anything.
    std::vector<std::string>* queue = nullptr;
    std::vector<std::pair<int, std::string>> shown;
    std::vector<std::string> challenges;
    void send(const std::string& b) override { queue->push_back(b); }
    void show(int ch, const std::string& t) override { shown.emplace_back(ch, t); }
    void challenge(const std::string& n, const std::string&) override { challenges.push_back(n); }
};

TEST(DirectProtocol, TwoCopiesPlayAndResign) {
    ConsoleProfile serverProfile, clientProfile;
    serverProfile.type = DIRECT_SERVER;
    serverProfile.login = "hosting";
    clientProfile.type = DIRECT_CLIENT;
    clientProfile.login = "visiting";
    Wire serverWire, clientWire;
    Session server(serverWire, serverProfile), client(clientWire, clientProfile);
    testing::RecordingLink serverLink, clientLink;
    server.setGameLink(&serverLink);
    client.setGameLink(&clientLink);
    std::vector<std::string> toClient, toServer;
    serverWire.queue = &toClient;
    clientWire.queue = &toServer;
    // Delivers in alternating rounds until both queues are empty, so replies sent from within
    // receive are delivered too.
    auto pump = [&] {
        while (!toClient.empty() || !toServer.empty()) {
            auto c = std::exchange(toClient, {});
            for (const auto& b : c) client.receive(b);
            auto v = std::exchange(toServer, {});
            for (const auto& b : v) server.receive(b);
        }
    };
    client.connected("127.0.0.1:5555");
    server.connected("127.0.0.1:40000");  // its prompt makes the client say hello
    pump();
    EXPECT_EQ(server.remoteName(), "visiting");
    EXPECT_EQ(client.remoteName(), "hosting");
    // The client asks to play white; the 3 comes back as the start's minutes.
    client.challengeDirect('w', 3, 2);
    pump();
    ASSERT_EQ(serverWire.challenges.size(), 1u);
    // Accepting starts the game on both sides: on the client white is the user, and on the server
    // white is Remote.
    server.accept();
    pump();
    ASSERT_EQ(clientLink.starts.size(), 1u);
    ASSERT_EQ(serverLink.starts.size(), 1u);
    EXPECT_EQ(clientLink.starts[0].whiteSide, Side::User);
    EXPECT_EQ(serverLink.starts[0].whiteSide, Side::Remote);
    EXPECT_EQ(serverLink.starts[0].minutes, 3);
    // The long form is sent on the wire as the coordinate move e2e4.
    EXPECT_TRUE(client.doMove("Pe2-e4"));
    pump();
    ASSERT_EQ(serverLink.moves.size(), 1u);
    EXPECT_EQ(serverLink.moves[0].first, "e2e4");
    EXPECT_TRUE(server.doMove("e7-e5"));
    pump();
    ASSERT_EQ(clientLink.moves.size(), 1u);
    client.offerDraw();
    pump();
    EXPECT_EQ(serverLink.draws, 1);
    // Both links record result 1, and the client's reason is "Black resigns".
    server.resign();  // Black resigns
    pump();
    ASSERT_EQ(clientLink.ends.size(), 1u);
    EXPECT_EQ(clientLink.ends[0], std::make_pair(1, std::string("Black resigns")));
    EXPECT_EQ(serverLink.ends[0].first, 1);
}

// Until the hello arrives, a direct server answers any line with "Login first" and shows its
// prompt again.
TEST(DirectProtocol, ServerWantsTheHelloFirst) {
    ConsoleProfile p;
    p.type = DIRECT_SERVER;
    testing::RecordingHost host;
    Session s(host, p);
    s.connected();
    EXPECT_EQ(host.take(), "\n????% ");
    s.receive("<99> e2e4 300\n");
    EXPECT_EQ(host.take(), "Login first\n\n????% ");
}

}  // namespace
}  // namespace zw::ics
