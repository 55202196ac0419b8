// The automation members over a real game object and a host without an engine:
// range checks, remote draws and resignation, remote moves, level paths, the
// member table and its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "automation_fixture.h"
#include "zw/automation/controller_dispatch.h"
#include "zw/automation/database_dispatch.h"

namespace zw::test {
namespace {

// 32 plies of a Ruy Lopez: a current index above 29, White to move.
const char* const kLongGame =
    "[Event \"t\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 "
    "8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 b4 15. Nb1 h6 "
    "16. Bh4 c5 *\n";

// An empty text matches any message of that type.
bool sawMessage(const RecordingFrame& f, int type, const std::string& text = {}) {
    for (const auto& m : f.messages)
        if (m.type == type && (text.empty() || m.text == text)) return true;
    return false;
}

class Automation : public AutomationTest {
  protected:
    // Every test of this suite starts with a controller over an empty game and a host without an
    // engine.
    void SetUp() override {
        AutomationTest::SetUp();
        makeController();
    }
    void play(std::initializer_list<const char*> moves) {
        // A failed ASSERT here returns only from play, not from the test, which then carries on.
        for (const char* m : moves) ASSERT_TRUE(automation_->doMove(m)) << m;
    }
};

TEST_F(Automation, OutOfRangeValuesChangeNothing) {
    // Modes are first set to a valid pair, so each refused call below can be checked against it.
    ASSERT_EQ(automation_->setPlayMode(MODE_PLAYER, MODE_PLAYER), S_OK);
    struct Case {
        std::int32_t white, black;
    };
    // Modes outside 0 to 2 are refused with S_FALSE, and the earlier pair stays in place.
    for (auto c : {Case{3, 0}, Case{0, 3}, Case{-1, 0}, Case{0, -1}}) {
        EXPECT_EQ(automation_->setPlayMode(c.white, c.black), S_FALSE) << c.white << c.black;
        std::int32_t w = -9, b = -9;
        automation_->getPlayMode(&w, &b);
        EXPECT_EQ(w, MODE_PLAYER);
        EXPECT_EQ(b, MODE_PLAYER);
    }
    // Results below 0 or above 3 are refused without ending the game, 70000 included, which is too
    // large for a short.
    for (std::int32_t r : {-1, 4, 70000}) EXPECT_EQ(automation_->gameEnded(r), S_FALSE) << r;
    EXPECT_EQ(result(), RESULT_NONE);
    // Only colours 0 and 1 exist; for others setting and rotating answer S_FALSE and the clock
    // reads 0.
    for (std::int32_t c : {-1, 2}) {
        EXPECT_EQ(automation_->rotateBoard(c), S_FALSE);
        EXPECT_EQ(automation_->setClock(c, 1000), S_FALSE);
        EXPECT_EQ(automation_->clock(c), 0);
    }
    // A negative time is an argument error, not a no-op like a bad colour.
    EXPECT_EQ(automation_->setClock(0, -1), E_INVALIDARG);
    // With no moves played the index runs from -1 (the start) upward, so -2 and 40 are both out of
    // range.
    EXPECT_EQ(automation_->setMoveIndex(-2), E_INVALIDARG);
    EXPECT_EQ(automation_->setMoveIndex(40), E_INVALIDARG);
}

TEST_F(AutomationTest, SetClockStoresTheTimeAndTellsTheClockViews) {
    // Clocks live in the engine host: it needs an engine to hold them.
    if (!loadStockfish(3)) GTEST_SKIP() << "Stockfish or the adapter is not installed";
    makeController();
    struct Recorder : View {
        std::vector<int> codes;
        void onUpdate(View*, int code, const Hint*) override { codes.push_back(code); }
    } views;
    ctl_->addView(&views);
    // 90000 ms for colour 1, read back unchanged.
    ASSERT_EQ(automation_->setClock(1, 90000), S_OK);
    EXPECT_EQ(automation_->clock(1), 90000);
    EXPECT_NE(std::find(views.codes.begin(), views.codes.end(), VIEW_CLOCKS), views.codes.end());
    ctl_->removeView(&views);
}

TEST_F(Automation, RemoteResignationCreditsTheOtherSide) {
    struct Case {
        const char* name;
        int white, black;
        bool blackToMove;
        int result;
        bool told;  // the winner sees "Tegenstander geeft op !"
    };
    // Whichever side is to move, the side that is not Remote gets the win.
    const Case cases[] = {
        {"remote white, white to move", MODE_REMOTE, MODE_PLAYER, false, RESULT_BLACK, true},
        {"remote white, black to move", MODE_REMOTE, MODE_PLAYER, true, RESULT_BLACK, true},
        {"remote black, white to move", MODE_PLAYER, MODE_REMOTE, false, RESULT_WHITE, true},
        {"remote black, black to move", MODE_PLAYER, MODE_REMOTE, true, RESULT_WHITE, true},
        {"engine wins, not told", MODE_REMOTE, MODE_COMPUTER, false, RESULT_BLACK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a new game with no messages recorded.
        automation_->newGame();
        frame_.messages.clear();
        // Both sides are players while the setup move is made, then the case's modes are applied.
        ASSERT_EQ(automation_->setPlayMode(MODE_PLAYER, MODE_PLAYER), S_OK);
        if (c.blackToMove) play({"e4"});
        ASSERT_EQ(automation_->setPlayMode(c.white, c.black), S_OK);
        EXPECT_EQ(automation_->resign(), S_OK);
        EXPECT_EQ(result(), c.result);
        EXPECT_EQ(sawMessage(frame_, 100, "Tegenstander geeft op !"), c.told);
        // A game that has its result is not resigned twice.
        EXPECT_EQ(automation_->resign(), S_FALSE);
        EXPECT_EQ(result(), c.result);
    }
}

TEST_F(Automation, DrawOffersOfTheRemoteSide) {
    EXPECT_EQ(automation_->offerDraw(), S_FALSE);  // White is not Remote
    EXPECT_EQ(automation_->acceptDraw(), S_FALSE);
    EXPECT_EQ(automation_->declineDraw(), S_FALSE);

    // With White Remote, the offer is made and the frame is told.
    ASSERT_EQ(automation_->setPlayMode(MODE_REMOTE, MODE_PLAYER), S_OK);
    ASSERT_EQ(automation_->offerDraw(), S_OK);
    EXPECT_TRUE(sawMessage(frame_, 7093));
    // Declining clears the pending offer.
    EXPECT_EQ(automation_->declineDraw(), S_OK);
    EXPECT_TRUE(sawMessage(frame_, 7083));
    EXPECT_FALSE(ctl_->drawOffered());

    // A second offer, this time accepted, ends the game drawn.
    ASSERT_EQ(automation_->offerDraw(), S_OK);
    EXPECT_EQ(automation_->acceptDraw(), S_OK);
    EXPECT_EQ(result(), RESULT_DRAWN);
    EXPECT_TRUE(sawMessage(frame_, 7085));
}

TEST_F(Automation, TheEngineDecidesADrawOfferByMoveIndexAndScore) {
    struct Case {
        const char* pgn;
        bool accepted;
    };
    // Two cases: four plies stay below the move index the engine accepts at; the 32-ply game is
    // above it.
    const Case cases[] = {{"1. e4 e5 2. Nf3 Nc6 *\n", false}, {kLongGame, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pgn);
        frame_.messages.clear();
        ASSERT_EQ(automation_->setPlayMode(MODE_PLAYER, MODE_PLAYER), S_OK);
        ASSERT_EQ(automation_->setPgn(c.pgn), S_OK);
        ASSERT_EQ(automation_->setPlayMode(MODE_REMOTE, MODE_COMPUTER), S_OK);
        EXPECT_EQ(automation_->offerDraw(), S_OK);
        EXPECT_EQ(result(), c.accepted ? RESULT_DRAWN : RESULT_NONE);
        EXPECT_TRUE(sawMessage(frame_, c.accepted ? 7085 : 7083));
        // Whether accepted or declined, no offer remains pending.
        EXPECT_FALSE(ctl_->drawOffered());
    }
}

TEST_F(Automation, GameEndedWithAPendingOfferSaysDrawAccepted) {
    ASSERT_EQ(automation_->setPlayMode(MODE_REMOTE, MODE_PLAYER), S_OK);
    ASSERT_EQ(automation_->offerDraw(), S_OK);
    frame_.messages.clear();
    // Ending the game drawn while an offer is pending is reported as the offer accepted, and the
    // offer is cleared.
    EXPECT_EQ(automation_->gameEnded(RESULT_DRAWN), S_OK);
    EXPECT_EQ(result(), RESULT_DRAWN);
    EXPECT_FALSE(ctl_->drawOffered());
    EXPECT_TRUE(sawMessage(frame_, 7085));

    automation_->newGame();
    // The control character is removed from the reason before it is shown: "flag\x01 fell" appears
    // as "flag fell".
    EXPECT_EQ(automation_->gameEndedEx(RESULT_WHITE, "flag\x01 fell"), S_OK);
    EXPECT_EQ(result(), RESULT_WHITE);
    EXPECT_TRUE(sawMessage(frame_, 100, "flag fell"));
}

TEST_F(Automation, RemoteMovesCarryThePositionAfterThem) {
    ASSERT_EQ(automation_->setPlayMode(MODE_PLAYER, MODE_REMOTE), S_OK);
    const std::string start = automation_->fen();
    // The position the client already sees: nothing happens.
    EXPECT_EQ(automation_->doMove2("e4", start), S_OK);
    EXPECT_EQ(automation_->moveIndex(), -1);

    play({"e4"});
    const std::string after = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
    // After e4 (index 0), e5 plus the position it leads to is played as a move, so the index
    // becomes 1.
    EXPECT_EQ(automation_->doMove2("e5", after), S_OK);
    EXPECT_EQ(automation_->moveIndex(), 1);
    EXPECT_TRUE(samePosition(automation_->fen(), after));

    // No single move leads there: the position is taken as it is.
    const std::string far = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    // The move does not lead from the current position to far, so the position replaces the game
    // state.
    EXPECT_EQ(automation_->doMove2("Kd7", far), S_OK);
    EXPECT_TRUE(samePosition(automation_->fen(), far));

    // An empty or malformed position is refused and the board stays as it was.
    for (const char* bad : {"", "nonsense", "8/8/8 w"}) {
        EXPECT_EQ(automation_->doMove2("e4", bad), E_INVALIDARG) << bad;
        EXPECT_TRUE(samePosition(automation_->fen(), far));
    }
}

TEST_F(Automation, LevelNamesStayInsideTheirRoot) {
    const auto root = dir_ / "levels";
    std::filesystem::create_directories(root / "sub");
    for (const auto& f : {root / "blitz.lev", root / "sub" / "deep.lev", dir_ / "secret.lev"})
        std::ofstream(f) << "x";
    // A link inside the root that points outside it.
    std::filesystem::create_symlink(dir_ / "secret.lev", root / "link.lev");
    std::vector<std::filesystem::path> loaded;
    // Level names are resolved against these roots, and the loader records each file it would
    // load.
    automation_->setLevelRoots({root});
    automation_->setLevelLoader([&](const std::filesystem::path& p) {
        loaded.push_back(p);
        return S_OK;
    });
    struct Case {
        std::string name;
        Status status;
    };
    // Three names resolve inside the root; leaving it by .. or by the link is E_ACCESSDENIED,
    // while an absolute path, a missing file or an empty name is E_INVALIDARG.
    const Case cases[] = {
        {"blitz.lev", S_OK},           {"sub/deep.lev", S_OK},
        {"sub/../blitz.lev", S_OK},    {"../secret.lev", E_ACCESSDENIED},
        {"link.lev", E_ACCESSDENIED},  {(dir_ / "secret.lev").string(), E_INVALIDARG},
        {"missing.lev", E_INVALIDARG}, {"", E_INVALIDARG},
    };
    for (const auto& c : cases) EXPECT_EQ(automation_->setLevel(c.name), c.status) << c.name;
    ASSERT_EQ(loaded.size(), 3u);
    // Every loaded path starts with the root's path.
    for (const auto& p : loaded) EXPECT_EQ(p.string().rfind(root.string(), 0), 0u) << p;
    // The last accepted name was sub/../blitz.lev, yet the level reads blitz.lev: the name is kept
    // normalised.
    EXPECT_EQ(automation_->level(), "blitz.lev");
}

TEST_F(Automation, ClientTextIsPlainAndCapped) {
    // The escape, carriage return and delete bytes are dropped; the newline and the printable rest
    // stay.
    EXPECT_EQ(plainClientText("a\x1b[31mb\r\nc\x7f"), "a[31mb\nc");
    std::string longText(kClientTextCap - 1, 'x');
    // cap - 1 plus four bytes is cap + 3; the first two-byte character would end past the cap, so
    // it is dropped whole and the text stays at cap - 1 bytes.
    longText += "\xc3\xa9\xc3\xa9";  // a two-byte character across the cap
    const std::string shown = plainClientText(longText);
    EXPECT_EQ(shown.size(), kClientTextCap - 1);
    // Markup is not interpreted: the text arrives as typed, with message type 100.
    automation_->showMessage("<b>bold</b>");
    ASSERT_FALSE(frame_.messages.empty());
    EXPECT_EQ(frame_.messages.back().type, 100);
    EXPECT_EQ(frame_.messages.back().text, "<b>bold</b>");
}

TEST_F(Automation, APgnThatFailsLeavesTheGame) {
    play({"e4", "e5"});
    const std::string before = automation_->pgn();
    const Status s = automation_->setPgn("1. e4 e5 2. Ke3 Qxz9 *");
    // Whether the bad PGN is refused is not checked; only if it is refused, the game must be
    // unchanged.
    if (failed(s)) {
        EXPECT_EQ(automation_->pgn(), before);
    }
    ASSERT_EQ(automation_->setPgn("1. d4 d5 *\n"), S_OK);
    // Two plies loaded, so the index is 1.
    EXPECT_EQ(automation_->moveIndex(), 1);
}

// ---- the member table -------------------------------------------------------------

struct RecordingSink : ComObject<IDispatch> {
    // Holds each event's id and a copy of its arguments, in the order fired.
    std::vector<std::pair<DispId, std::vector<Variant>>> calls;
    // Name lookup always fails; the events are only invoked by id.
    Status getIdsOfNames(std::string_view, DispId*) override { return DISP_E_UNKNOWNNAME; }
    Status invoke(DispId id, InvokeKind, DispatchArgs args, Variant*) override {
        calls.emplace_back(id, std::vector<Variant>(args.begin(), args.end()));
        return S_OK;
    }
};

TEST_F(Automation, MemberTableByNameAndId) {
    auto d = makeObject<ControllerDispatch>(*automation_);
    // Names are matched without regard to case: game, MOVEINDEX and doMove all resolve.
    const std::pair<const char*, DispId> ids[] = {
        {"IsAnalyzing", 1}, {"game", 4},         {"MOVEINDEX", 5},    {"Level", 7},
        {"doMove", 8},      {"AnalyseGame", 9},  {"NewGame", 12},     {"GetPlayMode", 14},
        {"DoMove2", 15},    {"DeclineDraw", 19}, {"GameEndedEx", 22}, {"Clocks", 26}};
    for (auto [name, id] : ids) {
        DispId got = 0;
        ASSERT_EQ(d->getIdsOfNames(name, &got), S_OK) << name;
        EXPECT_EQ(got, id) << name;
    }
    DispId none = 0;
    EXPECT_EQ(d->getIdsOfNames("Format", &none), DISP_E_UNKNOWNNAME);

    auto sink = makeObject<RecordingSink>();
    // The cookie identifies this sink when it is disconnected below.
    const Cookie cookie = automation_->events().connect(sink);
    Variant r;
    ASSERT_EQ(invokeByName(*d, "DoMove", InvokeKind::Method, {Variant("e4")}, &r), S_OK);
    EXPECT_EQ(r, Variant(true));
    ASSERT_EQ(invokeByName(*d, "MoveIndex", InvokeKind::PropertyGet, {}, &r), S_OK);
    EXPECT_EQ(r, Variant(std::int32_t{0}));
    // Wider than the wire's short: refused, not wrapped.
    EXPECT_EQ(invokeByName(*d, "SetPlayMode", InvokeKind::Method,
                           {Variant(std::int32_t{65536}), Variant(std::int32_t{0})}, &r),
              DISP_E_OVERFLOW);
    ASSERT_EQ(invokeByName(*d, "SetPlayMode", InvokeKind::Method,
                           {Variant(std::int32_t{2}), Variant(std::int32_t{1})}, &r),
              S_OK);
    ASSERT_EQ(invokeByName(*d, "GetPlayMode", InvokeKind::Method, {}, &r), S_OK);
    // Both modes are packed into one value, White's times 16 plus Black's: 2 * 16 + 1 = 33.
    EXPECT_EQ(r, Variant(std::int32_t{2 * 16 + 1}));
    // This controller has no database registry set, so the member answers E_NOTIMPL;
    // DatabaseMembers sets one.
    EXPECT_EQ(invokeByName(*d, "OpenDatabase", InvokeKind::Method, {Variant("x.db")}, &r),
              E_NOTIMPL);
    ASSERT_EQ(invokeByName(*d, "NewGame", InvokeKind::Method, {}, &r), S_OK);
    automation_->events().disconnect(cookie);

    // Other events may come between, so only the first and the last are checked.
    ASSERT_GE(sink->calls.size(), 2u);
    EXPECT_EQ(sink->calls[0].first, EVENT_DO_MOVE);
    EXPECT_EQ(sink->calls[0].second.at(0), Variant("e4"));
    EXPECT_EQ(sink->calls.back().first, EVENT_NEW_GAME);
    EXPECT_EQ(controllerEventName(EVENT_ASYNC_RESULT), "AsyncResult");
}

TEST_F(Automation, AnalyseGameRefusesBadRequestsBeforeTouchingAnything) {
    play({"e4", "e5", "Nf3"});
    std::filesystem::create_directories(dir_ / "afolder");
    const std::string missing = (dir_ / "no" / "such" / "log.txt").string();
    struct Case {
        const char* what;
        std::int32_t flags, seconds;
        std::string log;
        Status expected;
    };
    // Each case breaks one rule; the last breaks none and fails only for the missing engine.
    const Case cases[] = {
        {"test positions are no game", 0x200, 1, "", E_INVALIDARG},
        {"White only and Black only", 0x180, 1, "", E_INVALIDARG},
        {"no time per move", 0, 0, "", E_INVALIDARG},
        {"more seconds than the level holds", 0, 70000, "", E_INVALIDARG},
        {"a relative log", 0, 1, "analysis.log", E_INVALIDARG},
        {"a log in a missing folder", 0, 1, missing, E_INVALIDARG},
        {"a log that is a folder", 0, 1, (dir_ / "afolder").string(), E_INVALIDARG},
        // Everything in order, but the host has no engine.
        {"no engine", 0x8, 1, (dir_ / "fine.log").string(), E_FAIL},
    };
    for (const auto& c : cases) {
        // The call covers plies 1 to 0 with the case's flags, seconds and log.
        EXPECT_EQ(automation_->analyseGame(1, 0, 0, 0, c.flags, c.seconds, c.log), c.expected)
            << c.what;
        // Every refusal leaves a reason behind, starts no analysis and keeps the position at ply
        // 2, after Nf3.
        EXPECT_FALSE(automation_->lastError().empty()) << c.what;
        EXPECT_FALSE(automation_->isAnalyzing()) << c.what;
        EXPECT_EQ(automation_->analysisJob(), nullptr) << c.what;
        EXPECT_EQ(automation_->moveIndex(), 2) << c.what;
    }
    // No case creates its log file, the one without an engine included.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fine.log"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "analysis.log"));
}

TEST_F(Automation, UpdateGameDetailsTellsTheViewsAndTheDevices) {
    // One object serves as view and devices, so one call is seen from both sides.
    struct Recorder : View, Devices {
        std::vector<int> codes;
        int headers = 0;
        void onUpdate(View*, int code, const Hint*) override { codes.push_back(code); }
        void header() override { ++headers; }
    } rec;
    ctl_->addView(&rec);
    ctl_->setDevices(&rec);
    auto d = makeObject<ControllerDispatch>(*automation_);
    Variant r;
    ASSERT_EQ(invokeByName(*d, "UpdateGameDetails", InvokeKind::Method, {}, &r), S_OK);
    EXPECT_NE(std::find(rec.codes.begin(), rec.codes.end(), VIEW_DETAILS), rec.codes.end());
    // The devices are asked for the header exactly once per call.
    EXPECT_EQ(rec.headers, 1);
    ctl_->setDevices(nullptr);
    ctl_->removeView(&rec);
}

// Three games of our own: the tests never write into shared data.
const char* const kThreeGames =
    "[Event \"a\"]\n[White \"Anna\"]\n[Black \"Bert\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 "
    "3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"b\"]\n[White \"Carl\"]\n[Black \"Dora\"]\n[Result \"*\"]\n\n1. d4 d5 *\n\n"
    "[Event \"c\"]\n[White \"Emil\"]\n[Black \"Fay\"]\n[Result \"1/2-1/2\"]\n\n1. c4 c5 "
    "1/2-1/2\n\n";

class DatabaseMembers : public Automation {
  protected:
    void SetUp() override {
        Automation::SetUp();
        file_ = dir_ / "three.pgn";
        // A fresh copy of the three games for each test.
        std::ofstream(file_, std::ios::binary) << kThreeGames;
        // With a registry set, OpenDatabase can open files.
        automation_->setDatabases(&registry_);
    }
    std::vector<std::uint32_t> pointers(DatabaseAutomation& db) {
        std::vector<std::uint32_t> out;
        std::uint32_t p = 0;
        EXPECT_EQ(db.findFirst(p), S_OK);
        // findNext answers 0 after the last game; the cap of 10 ends the walk if it never does.
        while (p != 0 && out.size() < 10) {
            out.push_back(p);
            // p is both the pointer to search after and the result.
            EXPECT_EQ(db.findNext(p, p), S_OK);
        }
        return out;
    }
    DatabaseRegistry registry_;
    std::filesystem::path file_;
};

TEST_F(DatabaseMembers, PathsThatNameNoDatabaseAreRefused) {
    std::filesystem::create_directories(dir_ / "folder.pgn");
    // Empty, relative, missing and folder paths are each refused with E_INVALIDARG and a reason.
    const std::string cases[] = {"", "three.pgn", (dir_ / "missing.pgn").string(),
                                 (dir_ / "folder.pgn").string()};
    for (const auto& path : cases) {
        Status s = S_OK;
        EXPECT_EQ(automation_->openDatabase(path, s), nullptr) << path;
        EXPECT_EQ(s, E_INVALIDARG) << path;
        EXPECT_FALSE(automation_->lastError().empty()) << path;
    }
    // In process the member answers null, as its callers expect.
    auto d = makeObject<ControllerDispatch>(*automation_);
    // Starts as 7, so the empty result below proves the member overwrote it.
    Variant r(std::int32_t{7});
    ASSERT_EQ(invokeByName(*d, "OpenDatabase", InvokeKind::Method, {Variant("three.pgn")}, &r),
              S_OK);
    EXPECT_EQ(r, Variant());
    EXPECT_TRUE(registry_.databases().empty());
}

TEST_F(DatabaseMembers, FindLoadSaveAndDeleteOnAPgnFile) {
    Status s = E_FAIL;
    DatabaseAutomation* db = automation_->openDatabase(file_.string(), s);
    ASSERT_NE(db, nullptr) << automation_->lastError();
    // Opening the same file again answers the object already open.
    EXPECT_EQ(automation_->openDatabase(file_.string(), s), db) << "the same file twice";
    const auto found = pointers(*db);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(db->gameCount(), 3);

    std::string pgn;
    ASSERT_EQ(db->loadGame(found[1], pgn), S_OK);
    EXPECT_NE(pgn.find("Carl"), std::string::npos) << pgn;
    // A pointer inside a game, one past its start, names no game.
    EXPECT_EQ(db->loadGame(found[1] + 1, pgn), E_INVALIDARG) << "inside a game";
    std::uint32_t none = 1;
    EXPECT_EQ(db->findNext(0xFFFFFF, none), E_INVALIDARG);
    // A refused search sets the result to 0.
    EXPECT_EQ(none, 0u);

    // Replace the second game, delete the first, add one; written as one file.
    std::uint32_t written = 0;
    // A text of only white space is not a game.
    EXPECT_EQ(db->saveGame(found[1], " \r\n", written), E_INVALIDARG);
    const std::string replaced = "[White \"Xaver\"]\n[Black \"Dora\"]\n\n1. d4 Nf6 *\n";
    ASSERT_EQ(db->saveGame(found[1], replaced, written), S_OK) << db->error();
    EXPECT_NE(written, 0u);
    EXPECT_EQ(db->deleteGame(0), E_INVALIDARG) << "a client names its game";
    ASSERT_EQ(db->deleteGame(found[0]), S_OK) << db->error();
    // Pointer 0 adds a game instead of replacing one.
    ASSERT_EQ(db->saveGame(0, "[White \"Yuki\"]\n\n1. e4 *\n", written), S_OK) << db->error();
    EXPECT_TRUE(db->doc().modified());
    ASSERT_EQ(db->save(), S_OK) << db->error();
    // Saving writes the file and clears the modified flag.
    EXPECT_FALSE(db->doc().modified());

    std::ifstream in(file_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("Anna"), std::string::npos) << text;
    EXPECT_EQ(text.find("Carl"), std::string::npos) << text;
    // The replaced game keeps its place, before Emil's, and the added game goes after them.
    EXPECT_LT(text.find("Xaver"), text.find("Emil")) << text;
    EXPECT_LT(text.find("Emil"), text.find("Yuki")) << text;

    // In process: the table's members and a game object for LoadGame.
    auto d = makeObject<ControllerDispatch>(*automation_);
    Variant r;
    ASSERT_EQ(invokeByName(*d, "OpenDatabase", InvokeKind::Method, {Variant(file_.string())}, &r),
              S_OK);
    ComPtr<IDispatch> dbd;
    ASSERT_EQ(r.toDispatch(dbd), S_OK);
    ASSERT_TRUE(dbd);
    Variant first, game, count;
    // The lower-case name resolves too; the key list is an empty string.
    ASSERT_EQ(invokeByName(*dbd, "findfirstgame", InvokeKind::Method, {Variant("")}, &first), S_OK);
    EXPECT_NE(first, Variant(std::int32_t{0}));
    ASSERT_EQ(invokeByName(*dbd, "LoadGame", InvokeKind::Method, {first}, &game), S_OK);
    ComPtr<IUnknown> obj;
    ASSERT_EQ(game.toObject(obj), S_OK);
    EXPECT_TRUE(obj);
    ASSERT_EQ(invokeByName(*dbd, "GameCount", InvokeKind::PropertyGet, {}, &count), S_OK);
    // Three games: three read, one deleted, one added, 3 - 1 + 1 = 3.
    EXPECT_EQ(count, Variant(std::int32_t{3}));
}

}  // namespace
}  // namespace zw::test
