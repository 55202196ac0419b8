// Server games on a real game controller: a whole observed game, and the
// console's engine (Stockfish) playing the scripted server's Fairy-Max to mate
// with White and with Black.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "net_fixture.h"
#include "zw/component.h"
#include "zw/databases/database_doc.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/enginehost/engine_choice.h"
#include "zw/ics/connection.h"
#include "zw/ics/controller_link.h"
#include "zw/partitur/partitur.h"
#include "zw/profile_file.h"

namespace zw::ics {
namespace {

// Path of the relay library in the staged build; the engine test is skipped when this file is
// absent.
const std::string kRelayon = std::string(ZW_STAGE_DIR) + "/librelayon.so";

// Builds a real GameController, optionally with an engine loaded through the relay library, and
// connects it to the scripted server through a Connection and a ControllerLink.
class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The application object must exist and the registry must point into the private home
        // before the apartment and the engine host are created.
        zw::test::ensureApp();
        home_ = testing::privateHome();
        setRegistryDir(home_ / "config");
        apartment_ = QtApartment::create();
        profile_.host = "127.0.0.1";
        profile_.login = "zwtester";
        profile_.password = "pw";
    }
    // Objects are released in dependency order: the link holds the session, the controller and the
    // engine host; the controller holds the host; and the host holds the apartment.
    void TearDown() override {
        link_.reset();
        conn_.reset();
        ctl_.reset();
        host_.reset();
        apartment_.reset();
    }
    void makeController(bool withEngine) {
        host_ = std::make_unique<EngineHost>(apartment_);
        if (withEngine) {
            // The relay has to be registered before its class id can be loaded; the ini file then
            // names the engine path and protocol under the section "sf", which the EngineChoice
            // below selects.
            ASSERT_EQ(registerServer(kRelayon), S_OK);
            const auto profiles = home_ / "engines";
            std::filesystem::create_directories(profiles);
            ProfileFile ini(profiles / "relayon.ini");
            ini.load();
            ini.setString("sf", "EnginePath", "/usr/games/stockfish");
            ini.setString("sf", "Protocol", "16");
            ASSERT_EQ(ini.save(), S_OK);
            EngineSetup setup;
            setup.profileDir = profiles;
            LEVEL level{};
            // The engine searches to a fixed depth, with depth1 set to 8.
            level.mode = LEVEL_DEPTH;
            level.depth1 = 8;
            setup.level = level;
            ASSERT_EQ(host_->load(EngineChoice{CLSID_CChessRelayon6.toString(), "sf"}, setup), S_OK)
                << host_->lastError();
        }
        ctl_ = std::make_unique<GameController>(*host_, createGame());
        // Each result the controller emits through gameEnded is appended to results_.
        QObject::connect(ctl_.get(), &GameController::gameEnded,
                         [this](int r) { results_.push_back(r); });
    }
    void connectTo(const testing::FakeServer& server) {
        profile_.port = server.port();
        conn_ = std::make_unique<Connection>(profile_);
        // The link joins the session, the controller and the engine host before the socket opens,
        // so the first board the server sends already has a receiver; saved games go to
        // ServerGames.pgn in the private home.
        link_ = std::make_unique<ControllerLink>(conn_->session(), *ctl_, host_.get());
        link_->setSaveFile(home_ / "ServerGames.pgn");
        ASSERT_TRUE(conn_->connectToServer());
    }
    std::string pgn() const {
        std::string out;
        ctl_->game()->get_PGN(&out);
        return out;
    }

    std::filesystem::path home_;
    std::shared_ptr<QtApartment> apartment_;
    std::unique_ptr<EngineHost> host_;
    std::unique_ptr<GameController> ctl_;
    std::unique_ptr<Connection> conn_;
    std::unique_ptr<ControllerLink> link_;
    ConsoleProfile profile_;
    std::vector<int> results_;
};

TEST_F(GameTest, AnObservedGameIsOnTheBoardMoveByMove) {
    makeController(false);
    testing::FakeServer server(home_, {"--scenario", "observe"});
    ASSERT_TRUE(server.started());
    profile_.autoSave = true;
    connectTo(server);
    // The style 12 command is sent after login, so waiting for it means the observe request below
    // goes to a logged-in session.
    ASSERT_TRUE(server.waitLog("CMD set style 12"));
    conn_->session().observe("bobby");
    // The console sends unobserve for game 463 once the observed game has ended, so by then every
    // move has been played into the controller.
    ASSERT_TRUE(server.waitLog("CMD unobserve 463")) << server.logText();
    const std::string game = pgn();
    EXPECT_NE(game.find("1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7#"), std::string::npos) << game;
    EXPECT_NE(game.find("[White \"bobby\"]"), std::string::npos) << game;
    EXPECT_NE(game.find("[Site \"127.0.0.1\"]"), std::string::npos) << game;
    EXPECT_NE(game.find("1-0"), std::string::npos) << game;
    EXPECT_NE(testing::readText(home_ / "ServerGames.pgn").find("Qxf7#"), std::string::npos);
    // Navigation being allowed and the session still observing must never be true together.
    EXPECT_FALSE(link_->allowsNavigation() && conn_->session().relation() == Session::OBSERVING);
    conn_->session().quit();
}

TEST_F(GameTest, AnObservedGameGoesToTheOpenDatabase) {
    makeController(false);
    db::initLibrary();
    const auto tdb = home_ / "server.tdb";
    ASSERT_FALSE(db::createDatabase(tdb, "server games").failed());
    db::OpenResult opened = db::openDatabase(tdb);
    ASSERT_TRUE(opened.doc) << opened.error.message();
    testing::FakeServer server(home_, {"--scenario", "observe"});
    ASSERT_TRUE(server.started());
    profile_.autoSave = true;
    connectTo(server);
    std::vector<std::string> messages;
    // With a current database supplied, autosave writes to that database instead of the PGN file,
    // as the missing ServerGames.pgn below confirms.
    link_->currentDatabase = [&] { return opened.doc.get(); };
    link_->onMessage = [&](const std::string& m) { messages.push_back(m); };
    ASSERT_TRUE(server.waitLog("CMD set style 12"));
    conn_->session().observe("bobby");
    ASSERT_TRUE(server.waitLog("CMD unobserve 463")) << server.logText();
    ASSERT_EQ(opened.doc->findFirst(false), TAVX_OK);
    CPartitur saved;
    ASSERT_TRUE(opened.doc->loadGame(0, saved));
    std::string pgn;
    saved.get_PGN(&pgn);
    EXPECT_NE(pgn.find("Qxf7#"), std::string::npos) << pgn;
    EXPECT_NE(opened.doc->findNext(false), TAVX_OK);  // one game, saved once
    EXPECT_FALSE(std::filesystem::exists(home_ / "ServerGames.pgn"));
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Game saved to server.tdb"),
              messages.end());
    conn_->session().quit();
}

TEST_F(GameTest, TheEnginePlaysTheServerToMate) {
    // The test is skipped unless the relay library and both engine programs are installed.
    if (!std::filesystem::exists(kRelayon) || !std::filesystem::exists("/usr/games/stockfish") ||
        !std::filesystem::exists("/usr/games/fairymax"))
        GTEST_SKIP() << "needs librelayon.so, Stockfish and Fairy-Max";
    for (const char* colour : {"white", "black"}) {
        SCOPED_TRACE(colour);
        // TearDown and then SetUp give each colour its own home, apartment and controller; the
        // fixture also runs them around the whole test.
        TearDown();
        SetUp();
        makeController(true);
        std::filesystem::create_directories(home_ / colour);
        // Each colour has its own subdirectory, so the port file and server log of the first run
        // cannot mix with those of the second.
        testing::FakeServer server(home_ / colour, {"--scenario", "play", "--color", colour,
                                                    "--depth", "1", "--max-plies", "400"});
        ASSERT_TRUE(server.started());
        profile_.computerPlays = true;
        connectTo(server);
        // Allows up to 600000 ms, ten minutes, for the game to reach a result within the 400-ply
        // limit.
        ASSERT_TRUE(server.waitLog("RESULT", 600000)) << server.logText();
        const std::string log = server.logText();
        EXPECT_EQ(log.find("ILLEGAL"), std::string::npos) << log;
        const std::string expect =
            std::string("RESULT fairy checkmated ") + (colour[0] == 'w' ? "1-0" : "0-1");
        EXPECT_NE(log.find(expect), std::string::npos) << log;
        // The session must drop back to no relation to any game before quitting.
        ASSERT_TRUE(testing::waitFor([&] { return conn_->session().relation() == Session::NONE; }));
        conn_->session().quit();
        server.waitLog("DONE", 10000);
    }
}

}  // namespace
}  // namespace zw::ics
