// Two sides of an Auto232 match in one process, each a game controller with
// its own Stockfish, over a pseudo-terminal pair and over TCP.
#include "zw/devices/auto232_match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "auto232_line.h"
#include "controller_fixture.h"
#include "zw/component.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/profile_file.h"

namespace zw::auto232 {
namespace {

using namespace std::chrono_literals;

// SetUp skips the suite when this library or the engine binary is absent.
const std::string kRelayon = std::string(ZW_STAGE_DIR) + "/librelayon.so";
const char* const kStockfish = "/usr/games/stockfish";

// Each TEST_P runs once per value, named Pty or Tcp by the generator given to
// INSTANTIATE_TEST_SUITE_P.
enum class Line { Pty, Tcp };

class Auto232Match : public ::testing::TestWithParam<Line> {
  protected:
    // The order matters: the private home exists before the relay server is registered and the
    // engine profile written, and the profile holds the sf entry before either host loads it. Each
    // of the two sides gets its own EngineHost and GameController, and both share one frame.
    void SetUp() override {
        if (!std::filesystem::exists(kStockfish)) GTEST_SKIP() << kStockfish << " is not installed";
        if (!std::filesystem::exists(kRelayon)) GTEST_SKIP() << kRelayon << " is not built";
        test::ensureApp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("auto232.") + info->name();
        // A parameterised test name carries a slash before the value, for example ending in /Pty,
        // and it is used here as a directory name.
        for (char& c : name)
            if (c == '/') c = '_';
        home_ = std::make_unique<test::PrivateHome>(name);
        ASSERT_EQ(registerServer(kRelayon), S_OK);
        apartment_ = QtApartment::create();
        ProfileFile ini(home_->dir() / "engines" / "relayon.ini");
        std::filesystem::create_directories(home_->dir() / "engines");
        ini.load();
        ini.setString("sf", "EnginePath", kStockfish);
        ini.setString("sf", "Protocol", "16");
        ASSERT_EQ(ini.save(), S_OK);
        for (int i = 0; i < 2; ++i) {
            hosts_[i] = std::make_unique<EngineHost>(apartment_);
            EngineSetup setup;
            setup.profileDir = home_->dir() / "engines";
            LEVEL level{};
            level.mode = LEVEL_DEPTH;
            // A search depth of 2 keeps each engine move quick, so a whole match fits in the
            // bound.
            level.depth1 = 2;
            setup.level = level;
            ASSERT_EQ(hosts_[i]->load(EngineChoice{CLSID_CChessRelayon6.toString(), "sf"}, setup),
                      S_OK)
                << hosts_[i]->lastError();
            sides_[i] = std::make_unique<GameController>(*hosts_[i], createGame());
            sides_[i]->setFrame(&frame_);
        }
    }
    // Torn down in reverse of dependency: a Match refers to its GameController, and each
    // controller refers to its host, so matches go first and the apartment last.
    void TearDown() override {
        match_[0].reset();
        match_[1].reset();
        for (auto& s : sides_) s.reset();
        for (auto& h : hosts_) h.reset();
        apartment_.reset();
    }

    // Index 0 is always the master. The player names swap with the master flag, and the game and
    // trace files are kept apart so the two sides can be compared.
    MatchSettings settings(bool master) const {
        MatchSettings s;
        s.master = master;
        s.games = 2;
        s.maxMoves = 20;  // adjudicated after 40 plies: two short games
        s.thisPlayer = master ? "Stockfish A" : "Stockfish B";
        s.remotePlayer = master ? "Stockfish B" : "Stockfish A";
        s.event = "Line test";
        s.startPause = s.nextGamePause = s.newGamePause = s.lastGamePause = s.quitPause = 200ms;
        // A 2 s resend leaves room for slow engine replies before a packet is repeated.
        s.link.resend = 2s;
        s.link.ackPause = 1ms;
        s.gamesFile = home_->dir() / (master ? "master.pgn" : "slave.pgn");
        s.traceLevel = 1;
        s.traceFile = home_->dir() / (master ? "master.log" : "slave.log");
        return s;
    }

    // Opens both ends; the master starts.
    void connect() {
        MatchSettings m = settings(true), o = settings(false);
        std::string error;
        if (GetParam() == Line::Tcp) {
            m.tcpPort = o.tcpPort = testing::freePort();
            o.listenAddress = "127.0.0.1";
            m.remoteHost = "127.0.0.1";
            match_[1] = std::make_unique<Match>(*sides_[1], o);
            ASSERT_TRUE(match_[1]->open(error)) << error;
            match_[0] = std::make_unique<Match>(*sides_[0], m);
            ASSERT_TRUE(match_[0]->open(error)) << error;
        } else {
            testing::Pty pty;
            ASSERT_FALSE(pty.slavePath.empty());
            // The other side opens the line by its device name, as a user sets it.
            o.port = 1;
            o.serialDevice = pty.slavePath;
            o.fast = false;
            o.link.bytePause = 1ms;
            match_[1] = std::make_unique<Match>(*sides_[1], o);
            ASSERT_TRUE(match_[1]->open(error)) << error;
            match_[0] = std::make_unique<Match>(*sides_[0], m);
            // release() is required: pty is destroyed at the end of this block, and without it the
            // master fd the match now owns would be closed under it.
            match_[0]->openOn(pty.release(), false);
        }
        // done_ counts finished signals per side; they are connected only after both ends have
        // opened.
        for (int i = 0; i < 2; ++i)
            QObject::connect(match_[i].get(), &Match::finished, [this, i](bool) { ++done_[i]; });
        // Only the master starts; the other side follows the packets it receives.
        match_[0]->start();
    }

    bool pumpUntil(const std::function<bool()>& f, std::chrono::milliseconds bound) {
        return apartment_->pumpUntil(f, bound);
    }

    std::string read(const std::filesystem::path& p) const {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Collects the value of every Result tag, in file order.
    std::vector<std::string> results(const std::filesystem::path& p) const {
        const std::string text = read(p);
        std::vector<std::string> out;
        const std::regex tag("\\[Result \"([^\"]*)\"\\]");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), tag);
             it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }
    // zwpgn reads every game back and finds every move legal.
    void expectLegalGames(const std::filesystem::path& p, int games) {
        const std::string cmd = std::string(ZW_STAGE_DIR) + "/zwpgn check " + p.string();
        FILE* f = popen(cmd.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buf[512];
        std::string out;
        while (fgets(buf, sizeof buf, f)) out += buf;
        ASSERT_EQ(pclose(f), 0) << out;
        EXPECT_NE(out.find("games " + std::to_string(games) + " "), std::string::npos) << out;
        EXPECT_NE(out.find(" stopped 0"), std::string::npos) << out;
    }

    std::unique_ptr<test::PrivateHome> home_;
    std::shared_ptr<QtApartment> apartment_;
    std::unique_ptr<EngineHost> hosts_[2];
    std::unique_ptr<GameController> sides_[2];
    std::unique_ptr<Match> match_[2];
    test::RecordingFrame frame_;
    int done_[2] = {0, 0};
};

TEST_P(Auto232Match, TwoGamesCompleteOnBothSidesWithTheSameResults) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // 600 s covers two engine games of up to 40 plies each.
    ASSERT_TRUE(pumpUntil([&] { return done_[0] && done_[1]; }, 600s))
        << match_[0]->progress().status << " / " << match_[1]->progress().status;
    const Progress& m = match_[0]->progress();
    const Progress& o = match_[1]->progress();
    EXPECT_FALSE(m.error);
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.status, "Auto232 match completed.");
    EXPECT_EQ(m.wins + m.losses + m.draws, 2) << countsText(m);
    // One side's wins are the other's losses.
    EXPECT_EQ(m.wins, o.losses);
    EXPECT_EQ(m.losses, o.wins);
    EXPECT_EQ(m.draws, o.draws);
    // Every game must have ended with a known result on both sides.
    EXPECT_EQ(m.unknown + o.unknown, 0);
    std::printf("master %s (%s), other side %s\n", countsText(m).c_str(), scoreText(m).c_str(),
                countsText(o).c_str());

    // Each side saved each game once, with the same results in the same order.
    EXPECT_EQ(match_[0]->savedGames(), 2);
    EXPECT_EQ(match_[1]->savedGames(), 2);
    const auto mr = results(home_->dir() / "master.pgn");
    EXPECT_EQ(mr.size(), 2u);
    EXPECT_EQ(mr, results(home_->dir() / "slave.pgn"));
    // "*" is the PGN result for an unfinished game.
    for (const auto& r : mr) EXPECT_NE(r, "*");
    expectLegalGames(home_->dir() / "master.pgn", 2);
    expectLegalGames(home_->dir() / "slave.pgn", 2);
    EXPECT_NE(read(home_->dir() / "master.pgn").find("[Round \"2-2\"]"), std::string::npos);
    // With trace level 1 the master logs what it sends in hex; these are the five bytes of the
    // start packet for two games, as in the link test.
    EXPECT_NE(read(home_->dir() / "master.log").find(" >> 42 20 02 66 43"), std::string::npos);
}

TEST_P(Auto232Match, ALostLineMidGameIsReportedOnBothSides) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // CurrentMoveIndex is -1 before the first move, so adding 1 gives the number of plies played.
    auto plies = [&](int i) {
        std::int32_t ix = -1;
        sides_[i]->game()->get_CurrentMoveIndex(&ix);
        return ix + 1;
    };
    ASSERT_TRUE(pumpUntil([&] { return plies(0) >= 6 && plies(1) >= 6; }, 300s));
    // The non-master side breaks the line once each side has at least six plies, which is
    // mid-game; both sides must then end with an error, and neither engine may still be computing.
    match_[1]->breakLine();
    ASSERT_TRUE(pumpUntil([&] { return done_[0] && done_[1]; }, 120s));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(match_[i]->progress().error);
        EXPECT_EQ(match_[i]->progress().status, "Communication error !");
        EXPECT_FALSE(sides_[i]->hasState(STATE_COMPUTING));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, Auto232Match, ::testing::Values(Line::Pty, Line::Tcp),
                         [](const auto& info) { return info.param == Line::Pty ? "Pty" : "Tcp"; });

}  // namespace
}  // namespace zw::auto232
