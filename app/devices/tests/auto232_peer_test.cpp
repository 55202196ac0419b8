// One side of an Auto232 match against a hand-driven other side: the test
// writes and reads the packets itself, so repeats, odd orders and scores are
// under its control. The engine is scripted.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>

#include "auto232_line.h"
#include "controller_fixture.h"
#include "zw/devices/auto232_match.h"
#include "zw/registry.h"
#include "zw/settings/settings_root.h"

namespace zw::auto232 {
namespace {

using namespace std::chrono_literals;

class Auto232Peer : public test::ControllerTest {
  protected:
    void open(bool master, int games = 2) {
        ASSERT_FALSE(pty_.slavePath.empty());
        MatchSettings s;
        s.master = master;
        s.games = games;
        s.port = 1;
        s.serialDevice = pty_.slavePath;
        s.thisPlayer = "Here";
        s.remotePlayer = "There";
        s.startPause = 300ms;
        s.nextGamePause = s.newGamePause = s.lastGamePause = s.quitPause = 50ms;
        s.link.ackPause = 0ms;
        s.link.resend = 300ms;
        s.maxScore = 100;
        s.gamesFile = home_->dir() / "games.pgn";
        match_ = std::make_unique<Match>(*ctl_, s);
        std::string error;
        ASSERT_TRUE(match_->open(error)) << error;
    }
    void TearDown() override {
        match_.reset();
        ControllerTest::TearDown();
    }

    void send(Packet p) {
        const auto b = encode(p);
        ASSERT_EQ(::write(pty_.master, b.data(), b.size()), 5);
    }
    // The next packet from the match (each one acknowledged), the loop running meanwhile.
    std::optional<Packet> next(std::chrono::milliseconds bound = 20s) {
        std::optional<Packet> got;
        settleUntil(
            [&] {
                pollfd p{pty_.master, POLLIN, 0};
                while (!got && ::poll(&p, 1, 0) > 0) {
                    std::uint8_t byte;
                    if (::read(pty_.master, &byte, 1) != 1) break;
                    if (reader_.feed(byte) == PacketReader::Item::Packet) {
                        got = reader_.packet();
                        const std::uint8_t ack = kAck;
                        (void)!::write(pty_.master, &ack, 1);
                    }
                }
                return got.has_value();
            },
            static_cast<int>(bound.count()));
        return got;
    }
    Packet nextOfType(std::uint8_t type) {
        for (int i = 0; i < 50; ++i) {
            auto p = next();
            if (!p) break;
            if (p->type == type) return *p;
        }
        ADD_FAILURE() << "no packet of type " << int(type);
        return {};
    }

    testing::Pty pty_;
    PacketReader reader_;
    std::unique_ptr<Match> match_;
};

// Without a stored address the listening side stays on this computer; an
// address the user stored is kept and written back.
TEST_F(Auto232Peer, TheListenAddressDefaultsToThisComputer) {
    const SettingsRoot root(currentUser(), "Velmora", "Zugwerk 6.0");
    const struct {
        const char* stored;  // nullptr: none
        std::string expected;
    } cases[] = {{nullptr, "127.0.0.1"}, {"", "127.0.0.1"}, {"0.0.0.0", "0.0.0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        RegKey key;
        ASSERT_EQ(currentUser().createKey(root.path() + "\\Autoplay", key), S_OK);
        key.deleteValue("ListenAddress");
        if (c.stored) key.setString("ListenAddress", c.stored);
        MatchSettings s = readMatchSettings(root);
        EXPECT_EQ(s.listenAddress, c.expected);
        writeMatchSettings(root, s);
        EXPECT_EQ(readMatchSettings(root).listenAddress, c.expected);
    }
}

TEST_F(Auto232Peer, TheMasterAdjudicatesByScoreFromWhitesSide) {
    open(true);
    match_->start();
    ASSERT_EQ(nextOfType(kMatchStart), (Packet{kMatchStart, 2, kControlAware}));
    send({kMatchAccept, 0, kControlAware});
    // The other side plays White at once; this side's engine answers as Black
    // with a score of three pawns for itself, above the one-pawn limit.
    engine_->score = 300;
    ASSERT_TRUE(settleUntil([&] { return match_->progress().running && index() == -1; }));
    send({kMove, 12, 28});
    const Packet reply = next().value_or(Packet{});
    EXPECT_TRUE(reply.isMove()) << int(reply.type);
    const Packet end = nextOfType(kGameEnd);
    EXPECT_EQ(end, (Packet{kGameEnd, RESULT_BLACK, 1}));
    EXPECT_EQ(result(), RESULT_BLACK);
    EXPECT_EQ(match_->progress().wins, 1);
    EXPECT_EQ(nextOfType(kSaveGame), (Packet{kSaveGame, 1, 0}));
}

TEST_F(Auto232Peer, ADrawOfferEarlyInTheGameIsDeclined) {
    open(true);
    match_->start();
    nextOfType(kMatchStart);
    send({kMatchAccept, 0, kControlAware});
    ASSERT_TRUE(nextOfType(kMove).isMove());  // the master opens the first game
    send({kControl, kDrawOffer, 0});
    EXPECT_EQ(nextOfType(kControl), (Packet{kControl, kDrawDecline, 0}));
    EXPECT_EQ(result(), RESULT_NONE);
}

TEST_F(Auto232Peer, RepeatedControlPacketsCountAndSaveOnce) {
    open(false);
    std::vector<std::string> statuses;
    QObject::connect(match_.get(), &Match::progressChanged, [&] {
        if (statuses.empty() || statuses.back() != match_->progress().status)
            statuses.push_back(match_->progress().status);
    });
    // 300 games: more than the start packet's byte holds.
    send({kMatchStart, 300 & 0xFF, kControlAware});
    EXPECT_EQ(nextOfType(kMatchAccept), (Packet{kMatchAccept, 0, kControlAware}));
    send({kGamesHigh, 1, 0});
    send({kMatchStart, 300 & 0xFF, kControlAware});  // a repeat: no second match
    ASSERT_TRUE(settleUntil([&] { return match_->progress().games == 300; }));
    send({kMove, 12, 28});
    ASSERT_TRUE(nextOfType(kMove).isMove());  // this side's engine answers as Black
    for (int i = 0; i < 2; ++i) send({kGameEnd, RESULT_WHITE, 1});
    for (int i = 0; i < 2; ++i) send({kSaveGame, 1, 0});
    for (int i = 0; i < 2; ++i) send({kControl, kNewGame, 2});
    ASSERT_TRUE(settleUntil([&] { return match_->progress().game == 2; }));
    settle(300);
    EXPECT_EQ(match_->progress().game, 2);
    EXPECT_EQ(match_->progress().losses, 1);
    EXPECT_EQ(match_->progress().wins + match_->progress().draws + match_->progress().unknown, 0);
    EXPECT_EQ(match_->savedGames(), 1);
    EXPECT_EQ(index(), -1);  // the second game has begun, once
    // The counts shown are the match's, not a byte's.
    EXPECT_NE(
        std::find(statuses.begin(), statuses.end(), "Match in progress, playing game 1 of 300"),
        statuses.end())
        << ::testing::PrintToString(statuses);
    const std::vector<std::string> between = {"Game 1 of 300 finished",
                                              "Match in progress, playing game 2 of 300"};
    EXPECT_NE(std::search(statuses.begin(), statuses.end(), between.begin(), between.end()),
              statuses.end())
        << ::testing::PrintToString(statuses);
    send({kMatchOver, 0, 0});
    ASSERT_TRUE(settleUntil([&] { return match_->progress().done; }));
    EXPECT_FALSE(match_->progress().error);
}

TEST_F(Auto232Peer, AMasterNobodyAnswersGivesUpAfterThreeSends) {
    open(true);
    bool failed = false;
    QObject::connect(match_.get(), &Match::finished, [&](bool error) { failed = error; });
    match_->start();
    ASSERT_TRUE(settleUntil([&] { return match_->progress().done; }));
    EXPECT_TRUE(failed);
    EXPECT_EQ(match_->progress().status,
              "Unable to start match, this is most likely the remote site is not responding.");
    // The three sends, unanswered (the peer here only listens).
    std::string bytes(64, '\0');
    const ssize_t n = ::read(pty_.master, bytes.data(), bytes.size());
    EXPECT_EQ(n, 15);
}

TEST(Auto232Texts, CountsAndScores) {
    Progress p;
    EXPECT_EQ(countsText(p), "0 / 0 / 0 / 0    0.0% / 0.0% / 0.0% / 0.0%");
    p.wins = 3;
    p.losses = 1;
    p.draws = 2;
    EXPECT_EQ(scoreText(p), "4.0 - 2.0");
    EXPECT_EQ(countsText(p), "3 / 1 / 2 / 0    50.0% / 16.7% / 33.3% / 0.0%");
}

}  // namespace
}  // namespace zw::auto232
