// What real engines rarely do, played by a scripted engine (fake_engine.py).
#include <algorithm>
#include <fstream>
#include <regex>

#include "engine_fixture.h"
#include "zw/component.h"
#include "zw/engine/level_ms.h"
#include "zw/registry.h"

namespace zw::relayon::test {
namespace {

const std::string kFake =
    std::string(ZW_SOURCE_DIR) + "/engineadapter/relayon/tests/fake_engine.py";

class FakeEngineTest : public EngineTest {
  protected:
    // Starts the fake engine with `script` as a WinBoard 2 (or other) engine.
    Status startScript(const std::string& script, int protocol = 2,
                       std::map<std::string, std::string> extra = {},
                       EngineTimeouts timeouts = {}) {
        const auto file = dir_ / "script.txt";
        std::ofstream(file) << script;
        writeProfile("fake", {"fake", "/usr/bin/python3", kFake + " " + file.string(), protocol},
                     extra);
        return start("fake", &timeouts);
    }
    static std::string xboard(const std::string& onGo) {
        return "on protover\n  say feature myname=\"Fake\" done=1\non go\n" + onGo;
    }
    std::vector<int> messageIds() const {
        std::vector<int> ids;
        for (auto& m : site_->messages) ids.push_back(m.first);
        return ids;
    }
};

TEST_F(FakeEngineTest, DoneZeroThenSilenceWaitsTheLongWait) {
    EngineTimeouts t;
    t.featureDone0WaitMs = 400;
    ASSERT_EQ(startScript("on protover\n  say feature done=0\n", 2, {}, t), S_OK);
    // The init string follows only after the long wait ran out.
    const std::string s = sent();
    EXPECT_EQ(s.find("xboard\nprotover 2\n"), 0u);
    EXPECT_NE(s.find("new\nhard\npost\n"), std::string::npos);
    pump(50);
    EXPECT_EQ(site_->name(), "python3");
}

TEST_F(FakeEngineTest, ErrorAfterTimeStopsTheClocksAndIsSaved) {
    ASSERT_EQ(
        startScript("on protover\n  say feature done=1\non time\n"
                    "  say Error (unknown command): time\non go\n  sleep 100\n  say move e2e4\n"),
        S_OK);
    EXPECT_EQ(engine_->profile().options & 6, 2);
    setLevel(LEVEL_INCREMENT, 0, 60, 0, 1);
    EXPECT_EQ(computeMove(), "e2e4");
    EXPECT_EQ(engine_->profile().options & 6, 0);
    // A later save of the profile keeps them cleared.
    const auto file = dir_ / "saved.ini";
    ASSERT_EQ(engine_->profile().save(file, "fake"), S_OK);
    ProfileFile saved(file);
    ASSERT_EQ(saved.load(), S_OK);
    EXPECT_EQ(saved.getInt("fake", "Options", -1), 0);
}

TEST_F(FakeEngineTest, MoveForms) {
    struct Case {
        const char* output;
        const char* move;  // "" = an empty line for the host
    } cases[] = {
        {"1. ... e2e4", "e2e4"}, {"move g1f3", "g1f3"},        {"move e2e5", ""},  // illegal
        {"move Nf3", "g1f3"},    {"My move is : Nf3", "g1f3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        ASSERT_EQ(startScript(xboard(std::string("  say ") + c.output + "\n")), S_OK);
        EXPECT_EQ(computeMove(), c.move);
        engine_->Stop();
    }
}

// An engine that leaves "go" unread until more input comes (as GNU Chess 6 may) gets a
// "ping"; one that shows it is searching gets none.
TEST_F(FakeEngineTest, ASilentEngineIsPingedOnceItShouldMove) {
    ASSERT_EQ(startScript("on protover\n  say feature ping=1 done=1\n"
                          "on ping\n  say pong 1\n  say move e2e4\n"),
              S_OK);
    EXPECT_EQ(computeMove(), "e2e4");
    EXPECT_NE(sent().find("ping 1\n"), std::string::npos);
    engine_->Stop();

    ASSERT_EQ(startScript("on protover\n  say feature ping=1 done=1\n"
                          "on go\n  say 1 12 0 20 e2e4\n  sleep 1200\n  say move e2e4\n"),
              S_OK);
    EXPECT_EQ(computeMove(), "e2e4");
    EXPECT_EQ(sent().find("\nping "), std::string::npos);
}

// A stopped search's answer is taken back in force mode, and what the engine still
// says for it before the pong is no answer to the next search.
TEST_F(FakeEngineTest, AStoppedSearchIsTakenBackInForceModeAndFenced) {
    ASSERT_EQ(startScript("on protover\n  say feature ping=1 done=1\n"
                          "on go\n  sleep 200\n  say move e2e4\n"
                          "on ?\n  say move e2e4\n"
                          "on undo\n  say move g1f3\n"
                          "on ping\n  say pong 1\n"),
              S_OK);
    ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
    ASSERT_EQ(engine_->StopComputing(1), S_OK);
    ASSERT_EQ(site_->moves.size(), 1u);
    EXPECT_EQ(site_->moves[0].vlen, 0);  // cancelled
    EXPECT_NE(sent().find("?\nforce\nundo\nping 1\n"), std::string::npos) << sent();
    EXPECT_EQ(computeMove(), "e2e4");
    pump(300);
    EXPECT_EQ(site_->moves.size(), 2u);
}

TEST_F(FakeEngineTest, OptionFeaturesBecomeVariables) {
    ASSERT_EQ(startScript("on protover\n"
                          "  say feature option=\"Resign -check 0\"\n"
                          "  say feature option=\"Resign Threshold -spin 800 200 1200\"\n"
                          "  say feature option=\"Style -combo Solid /// *Normal /// Risky\"\n"
                          "  say feature option=\"Book -file /books/a.bin\"\n"
                          "  say feature option=\"Clear Hash -button\"\n"
                          "  say feature option=\"Odd -colour red\"\n"
                          "  say feature done=1\n"),
              S_OK);
    std::int32_t n = 0;
    engine_->get_VariableDefsCount(&n);
    std::vector<std::string> defs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) engine_->get_VariableDefs(i, &defs[static_cast<std::size_t>(i)]);
    EXPECT_EQ(defs,
              (std::vector<std::string>{
                  "Resign\tInteger(0|1)", "Resign Threshold\tInteger(200-1200)",
                  "Style\tString(Solid|Normal|Risky)", "Book\tFilename", "Clear Hash\tAction"}));
    std::string value;
    ASSERT_EQ(engine_->get_Variable("Style", &value), S_OK);
    EXPECT_EQ(value, "Normal");
    const std::string s = sent();
    EXPECT_NE(s.find("accepted option\n"), std::string::npos);
    EXPECT_NE(s.find("rejected option\n"), std::string::npos);  // the unknown type
    // A button goes at once; values with the next new game.
    ASSERT_EQ(engine_->put_Variable("Clear Hash", ""), S_OK);
    ASSERT_EQ(engine_->put_Variable("Resign Threshold", "900"), S_OK);
    ASSERT_EQ(engine_->NewGame(), S_OK);
    EXPECT_NE(sent().find("option Clear Hash\n"), std::string::npos) << sent();
    EXPECT_NE(sent().find("option Resign Threshold=900\n"), std::string::npos) << sent();
}

TEST_F(FakeEngineTest, EveryStartNamesTheEngine) {
    ASSERT_EQ(startScript("on protover\n  say feature myname=\"First\" done=1\n"), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return site_->name() == "First"; }, 5000));
    // A restart of the same object.
    site_->messages.clear();
    engine_->Stop();
    ASSERT_EQ(engine_->Start(site_.get()), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return site_->name() == "First"; }, 5000));
    // A switch to another profile while running.
    std::ofstream(dir_ / "second.txt") << "on protover\n  say feature myname=\"Second\" done=1\n";
    writeProfile("second",
                 {"second", "/usr/bin/python3", kFake + " " + (dir_ / "second.txt").string(), 2});
    site_->messages.clear();
    ASSERT_EQ(engine_->put_EngineProfileKey("second"), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return site_->name() == "Second"; }, 5000));
}

TEST_F(FakeEngineTest, AnIllegalMoveMakesTheEngineGetTheWholePositionAgain) {
    ASSERT_EQ(startScript(xboard("  say move e2e5\n")), S_OK);
    EXPECT_EQ(computeMove(), "");
    const std::size_t before = sent().size();
    computeMove();
    EXPECT_NE(sent().find("new\n", before), std::string::npos);
}

TEST_F(FakeEngineTest, CrashMidSearchIsReported) {
    ASSERT_EQ(startScript(xboard("  sleep 100\n  crash\n")), S_OK);
    EXPECT_EQ(computeMove(), "");
    pump(50);
    bool named = false;
    for (auto& m : site_->messages)
        named =
            named || (m.first == MSG_SHOW_TEXT && m.second.find("signal 11") != std::string::npos);
    EXPECT_TRUE(named);
    EXPECT_EQ(engine_->StartComputerMove(0), S_FALSE);
    EXPECT_EQ(engine_->Stop(), S_OK);
}

TEST_F(FakeEngineTest, LongLinesArriveInPieces) {
    ASSERT_EQ(
        startScript(xboard("  say telluser " + std::string(800, 'x') + "\n  say move e2e4\n")),
        S_OK);
    EXPECT_EQ(computeMove(), "e2e4");
    pump(50);
    ASSERT_TRUE(site_->hasMessage(MSG_TO_OPPONENT));
    for (auto& m : site_->messages)
        if (m.first == MSG_TO_OPPONENT) {
            EXPECT_EQ(m.second.size(), 699u);
        }
}

TEST_F(FakeEngineTest, StopEndsAnEngineThatIgnoresQuit) {
    EngineTimeouts t;
    t.processExitWaitMs = 300;
    ASSERT_EQ(
        startScript("on protover\n  say feature done=1\non quit\n  say bye\n  say 1-0\n  hang\n", 2,
                    {}, t),
        S_OK);
    EXPECT_EQ(engine_->Stop(), S_OK);
    pump(50);
    for (auto& m : site_->messages) EXPECT_NE(m.first, MSG_SHOW_TEXT) << m.second;
}

TEST_F(FakeEngineTest, BlackToMoveInEditModeStartsWithForceAndA2A3) {
    ASSERT_EQ(startScript("", 1), S_OK);
    CHSBRD pos{};
    ASSERT_EQ(chess::readFen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", pos), 0);
    ASSERT_EQ(engine_->put_Position(&pos), S_OK);
    EXPECT_NE(sent().find("new\nrandom\nforce\na2a3\nedit\n#\nKe1\nPe2\nc\nKe8\nc\n.\n"),
              std::string::npos)
        << sent();
}

TEST_F(FakeEngineTest, ThinkingCurrentMoveAndBookMoves) {
    ASSERT_EQ(startScript(xboard("  say stat01: 100 2000 5 10 20 d2d4\n"
                                 "  say  5 31 100 12345 1. e4 e5 2. Nf3 (x)\n  say move e2e4\n") +
                              "on getvar\n  say var: bookmoves[1/2]=e2e4 Priority=1 Score=10\n"
                              "  say var: bookmoves[2/2]=d2d4 Priority=5 Score=-3\n",
                          2, {{"Options", "18"}}),
              S_OK);
    EXPECT_EQ(computeMove(), "e2e4");
    ASSERT_EQ(site_->thinking.size(), 1u);
    const MAINVAR& t = site_->thinking[0];
    EXPECT_EQ(t.iCommand, MAINVAR_THINKING);
    EXPECT_EQ(t.depth, 5);
    EXPECT_EQ(t.score, 31);
    EXPECT_EQ(t.vlen, 3);
    EXPECT_EQ(site_->moves.back().vlen, 3);  // the move keeps its line
    ASSERT_EQ(site_->nextMoves.size(), 1u);
    EXPECT_EQ(std::get<0>(site_->nextMoves[0]), 5 + 256 * 20);
    EXPECT_EQ(std::get<1>(site_->nextMoves[0]), 10);
    B_STATS st{};
    engine_->GetProgress(&st, nullptr);
    EXPECT_EQ(st.analize_cnt, 12345u);

    W_BOOKMOVES book{};
    ASSERT_EQ(engine_->GetBookMoves(&book), S_OK);
    ASSERT_EQ(book.NmbrOfMoves, 2);
    EXPECT_EQ(coordinateText(book.MOVES[0].move), "e2e4");
    EXPECT_EQ(book.MOVES[0].flag & 0x40, 0x40);
    EXPECT_EQ(book.MOVES[0].score, 10);
    EXPECT_EQ(book.MOVES[1].flag & 0x40, 0);
    EXPECT_EQ(book.MOVES[1].score, -3);
}

TEST_F(FakeEngineTest, GameEndLines) {
    struct Case {
        const char* line;
        std::vector<int> messages;  // after the name
        bool ends;                  // the game ended: the move after it is no answer
    } cases[] = {
        {"0-1 {Black mates}", {MSG_SHOW_TEXT}, true},
        {"White resigns", {MSG_RESIGNS}, true},
        {"resign", {MSG_RESIGNS}, true},
        {"computer mates", {MSG_CHECKMATE, MSG_SHOW_TEXT}, true},
        {"1/2-1/2 {Draw by repetition}", {MSG_SHOW_TEXT}, true},
        {"Black", {MSG_SHOW_TEXT}, true},
        {"tellopponent good game", {MSG_TO_OPPONENT}, false},
        // Move prompts, GNU Chess 6's with blanks.
        {"White (1) : White (1) : Thinking...", {}, false},
        {"Black(2): ", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        site_->messages.clear();
        site_->moves.clear();
        ASSERT_EQ(startScript(xboard(std::string("  say ") + c.line + "\n  say move e2e4\n")),
                  S_OK);
        computeMove();
        pump(50);
        std::vector<int> ids = messageIds();
        ids.erase(ids.begin());  // the name
        EXPECT_EQ(ids, c.messages);
        // A game end while computing leaves the host an empty move line.
        ASSERT_FALSE(site_->moves.empty());
        EXPECT_EQ(site_->moves.front().vlen, c.ends ? 0 : 1);
        engine_->Stop();
    }
}

TEST_F(FakeEngineTest, TrafficLogHasOneStampedLinePerWrite) {
    const auto log = dir_ / "engine.log";
    ASSERT_EQ(startScript(xboard("  say move e2e4\n"), 2, {{"Logfile", log.string()}}), S_OK);
    EXPECT_EQ(computeMove(), "e2e4");
    engine_->Stop();
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // "hh:mm:ss.mmm" and the direction, each line ended by CR LF.
    const std::regex line(R"(\d\d:\d\d:\d\d\.\d\d\d(->|<-)[^\r\n]*\r\n)");
    std::vector<std::string> lines;
    std::string joined;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        joined += it->str();
        lines.push_back(it->str().substr(12, it->str().size() - 14));
    }
    EXPECT_EQ(joined, text);  // nothing outside the stamped lines
    // The two start lines are two writes, and the engine's lines are marked "<-".
    const auto at = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) - lines.begin();
    };
    EXPECT_EQ(at("->xboard"), 0);
    EXPECT_EQ(at("->protover 2"), 1);
    EXPECT_LT(at("<-feature myname=\"Fake\" done=1"), static_cast<long>(lines.size()));
    EXPECT_LT(at("->go"), at("<-move e2e4"));
    EXPECT_LT(at("<-move e2e4"), static_cast<long>(lines.size()));
}

TEST_F(FakeEngineTest, ConsoleEchoesTheTrafficToTheHost) {
    // A host with an engine-output view gets the lines through its apartment.
    ASSERT_EQ(startScript(xboard("  say move e2e4\n"), 2, {{"Console", "1"}}), S_OK);
    EXPECT_EQ(computeMove(), "e2e4");
    pump(50);
    const auto& c = site_->console;
    auto has = [&](const std::string& tail) {
        return std::any_of(c.begin(), c.end(), [&](const std::string& l) {
            return l.size() == 12 + tail.size() && l.compare(12, std::string::npos, tail) == 0;
        });
    };
    EXPECT_TRUE(has("->xboard"));
    EXPECT_TRUE(has("<-move e2e4"));
    engine_->Stop();
    engine_.reset();
    pump(50);  // the echo of the last lines, posted before Stop returned

    // A command-line host (no engine-output view) gets them on standard error.
    site_->console.clear();
    writeProfile("fake",
                 {"fake", "/usr/bin/python3", kFake + " " + (dir_ / "script.txt").string(), 2},
                 {{"Console", "1"}});
    auto engine = makeObject<CChessEngine>();
    engine->InitNew();
    engine->put_EngineProfileDir(dir_.c_str());
    engine->put_EngineProfileKey("fake");
    testing::internal::CaptureStderr();
    ASSERT_EQ(engine->Start(nullptr), S_OK);
    engine->Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("->protover 2\n"), std::string::npos) << err;
    EXPECT_NE(err.find("<-feature myname=\"Fake\" done=1\n"), std::string::npos) << err;
    EXPECT_TRUE(site_->console.empty());
}

TEST_F(FakeEngineTest, PersonalityRenamesAndBookfileIsTheMainBook) {
    // Variables come from the engine's own profile file, named after the executable.
    const auto exe = dir_ / "fake";
    std::filesystem::create_symlink(kFake, exe);
    std::ofstream(dir_ / "fake.zweini")
        << "[Engine]\n[Variables]\nPersonality=String()\nbookfile=String()\n";
    std::ofstream(dir_ / "script.txt") << xboard("  say move e2e4\n");
    // Protocol 1: the name is the executable's, whenever the engine gets going.
    writeProfile("fake", {"fake", exe.string(), (dir_ / "script.txt").string(), 1});
    ASSERT_EQ(start("fake"), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return !site_->name().empty(); }, 5000));  // the first name
    struct Case {
        const char* personality;
        const char* name;
    } cases[] = {
        {"/data/personalities/Aggressive Player.per", "fake - Aggressive Player"},
        {"<empty>", "fake"},
        {"", "fake"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.personality);
        site_->messages.clear();
        ASSERT_EQ(engine_->put_Variable("Personality", c.personality), S_OK);
        ASSERT_EQ(engine_->put_Variable("bookfile", "/books/main.bin"), S_OK);
        ASSERT_EQ(engine_->NewGame(), S_OK);  // unsent variables go with a new game
        pump(50);
        EXPECT_EQ(lastLineWith("setvar Personality"),
                  std::string("setvar Personality ") + c.personality);
        EXPECT_EQ(lastLineWith("setvar bookfile"), "setvar bookfile /books/main.bin");
        EXPECT_EQ(site_->name(), c.name);
    }
    W_INFO info{};
    ASSERT_EQ(engine_->GetInfo(&info), S_OK);
    EXPECT_STREQ(info.MainBook, "/books/main.bin");
}

TEST_F(FakeEngineTest, ClocksFollowTheLevelAndTheMovesPlayed) {
    ASSERT_EQ(startScript(xboard("  say move e2e4\n"), 2, {{"Options", "6"}}), S_OK);
    // The clocks do not run before the game starts: every value here is exact.
    struct Case {
        int mode, time1, moves1, time2, moves2;
        int plies;  // moves played, from 1. e4
        std::int32_t wtime, btime;
    } cases[] = {
        {LEVEL_INCREMENT, 60, 0, 2, 0, 3, 60000 + 2 * 2000, 60000 + 2000},
        // 2 moves in 30 s, then 1 move per 10 s: White's 2nd and 3rd move add time.
        {LEVEL_TOURNAMENT, 30, 2, 10, 1, 5, 30000 + 2 * 10000, 30000 + 10000},
        // No second period: only the end of the first adds time.
        {LEVEL_TOURNAMENT, 30, 2, 10, 0, 5, 30000 + 10000, 30000 + 10000},
        {LEVEL_TOURNAMENT, 30, 3, 10, 0, 4, 30000, 30000},
        // Other modes count up from zero.
        {LEVEL_TIME_PER_MOVE, 5, 0, 0, 0, 2, 0, 0},
    };
    static const char* kMoves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.moves2);
        ASSERT_EQ(engine_->NewGame(), S_OK);
        setLevel(c.mode, 0, c.time1, c.moves1, c.time2, c.moves2);
        for (int i = 0; i < c.plies; ++i) {
            MOVES r{};
            ASSERT_EQ(engine_->DoMove(kMoves[i], &r), S_OK);
        }
        CLOCKS clocks{};
        ASSERT_EQ(engine_->get_CLOCKS(&clocks), S_OK);
        EXPECT_EQ(clocks.wtime, c.wtime);
        EXPECT_EQ(clocks.btime, c.btime);
    }
    // Options bit 2: the clocks go to the idle engine at once, in centiseconds, at
    // least 1, its own (Black after a new game) first.
    ASSERT_EQ(engine_->NewGame(), S_OK);
    setLevel(LEVEL_INCREMENT, 0, 60, 0, 1);
    CLOCKS set{CLOCKS_BOTH_VALID, {}, 4, 12345};
    const std::size_t before = sent().size();
    ASSERT_EQ(engine_->put_CLOCKS(&set), S_OK);
    EXPECT_EQ(sent().substr(before), "time 1234\notim 1\n");
}

// Names from the host must not smuggle commands of their own.
TEST_F(FakeEngineTest, HostNamesReachTheEngineAsOneLine) {
    ASSERT_EQ(startScript("on protover\n  say feature name=1 ics=1 done=1\non go\n"
                          "  say move e2e4\n"),
              S_OK);
    ASSERT_EQ(engine_->put_Feature(FEATURE_ICS_NAME, "Bob\nquit"), S_OK);
    ASSERT_EQ(engine_->put_Feature(FEATURE_ICS, "fics\x7f\tquit"), S_OK);
    EXPECT_EQ(computeMove(), "e2e4");
    doMove("e2e4");
    ASSERT_EQ(engine_->MoveBack(1), S_OK);  // force mode: the ICS name goes now
    const std::string s = sent();
    EXPECT_NE(s.find("\nname Bobquit\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nics ficsquit\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("\nquit"), std::string::npos) << s;
}

// The piece-letter record is 10 bytes; a host that sends it with one trailing byte (an
// 11-byte block) gets the malformed-block status, and nothing in that block takes effect.
TEST_F(FakeEngineTest, ParameterBlocksAreTakenWholeOrNotAtAll) {
    ASSERT_EQ(startScript(xboard("  say move e2e4\n")), S_OK);
    ParameterBlock letters;
    letters.pieceLetters(" NBRQK");
    ASSERT_EQ(letters.size(), 10);
    std::vector<std::uint8_t> hostForm = letters.bytes();
    hostForm.push_back(0);
    ParameterBlock ponder;
    ponder.hostMarker().flag(PAR_PONDER_ON);
    std::vector<std::uint8_t> ponderPadded = ponder.bytes();
    ponderPadded.push_back(0);
    struct Case {
        const char* label;
        std::vector<std::uint8_t> block;
        Status status;
    } cases[] = {
        {"piece letters", letters.bytes(), S_OK},
        {"piece letters and a zero byte", hostForm, ENGINE_S_BADPARAMS},
        {"pondering and a zero byte", ponderPadded, ENGINE_S_BADPARAMS},
        {"record longer than the block", {5, PAR_PONDER_ON, 0}, ENGINE_S_BADPARAMS},
        {"record shorter than its head", {1, PAR_PONDER_ON}, ENGINE_S_BADPARAMS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(engine_->SetParameters(c.block.data(), static_cast<std::int16_t>(c.block.size())),
                  c.status);
    }
    // The rejected pondering record changed nothing: a new game still says "easy".
    const std::size_t before = sent().size();
    ASSERT_EQ(engine_->NewGame(), S_OK);
    EXPECT_NE(sent().find("easy\n", before), std::string::npos) << sent().substr(before);
    EXPECT_EQ(sent().find("hard\n", before), std::string::npos);
}

// Each level in commands the engine obeys: "sd" and "depth" for depths, "st" for a time per move
// (with decimals only for engines that read them, else one move per period told by
// "time"), minutes:seconds bases, and no clock messages where there is no clock.
TEST_F(FakeEngineTest, LevelsReachTheEngineInAFormItObeys) {
    struct Case {
        const char* engine;  // the name the engine announces
        int mode, depth1;
        std::int64_t time1Ms, time2Ms;
        int moves1;
        const char* level;  // the level lines
        const char* clock;  // the clock lines before "go" ("" = none)
    } cases[] = {
        {"Fake", LEVEL_DEPTH, 6, 0, 0, 0, "level 1 9999 0\nsd 6\ndepth 6\n", ""},
        {"Fake", LEVEL_TIME_PER_MOVE, 0, 5000, 0, 0, "st 5\n", "time 500\notim 500\n"},
        {"Fake", LEVEL_TIME_PER_MOVE, 0, 200, 0, 0, "level 1 0:01 0\n", "time 20\notim 20\n"},
        {"Fairy-Max 5.0b", LEVEL_TIME_PER_MOVE, 0, 50, 0, 0, "st 0.05\n", "time 5\notim 5\n"},
        {"Fairy-Max 5.0b", LEVEL_TIME_PER_MOVE, 0, 1250, 0, 0, "st 1.25\n", "time 125\notim 125\n"},
        {"Fake", LEVEL_TOURNAMENT, 0, 90000, 0, 40, "level 40 1:30 0\n", "time 9000\notim 9000\n"},
        {"Fake", LEVEL_INCREMENT, 0, 120000, 1500, 0, "level 0 2 1\n", "time 12000\notim 12000\n"},
        {"Fairy-Max 5.0b", LEVEL_INCREMENT, 0, 500, 250, 0, "level 0 0:01 0.25\n",
         "time 50\notim 50\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " mode " + std::to_string(c.mode) + " " +
                     std::to_string(c.time1Ms));
        ASSERT_EQ(startScript(std::string("on protover\n  say feature myname=\"") + c.engine +
                                  "\" done=1\non go\n  say move e2e4\n",
                              2, {{"Options", "0"}}),
                  S_OK);
        ASSERT_EQ(engine_->NewGame(), S_OK);
        LEVEL l{};
        l.mode = static_cast<std::uint16_t>(c.mode);
        l.depth1 = static_cast<std::int16_t>(c.depth1);
        l.moves1 = static_cast<std::uint16_t>(c.moves1);
        ASSERT_TRUE(setLevelTime1Ms(l, c.time1Ms));
        ASSERT_TRUE(setLevelTime2Ms(l, c.time2Ms));
        const std::size_t before = sent().size();
        ASSERT_EQ(engine_->put_LEVEL(&l), S_OK);
        EXPECT_EQ(sent().substr(before), c.level);
        // Clock lines only where the engine needs them to keep to the level; the
        // profile's Options bit 1 asks for them before every move.
        engine_->Stop();
        ASSERT_EQ(startScript(std::string("on protover\n  say feature myname=\"") + c.engine +
                                  "\" done=1\non go\n  say move e2e4\n",
                              2, {{"Options", "2"}}),
                  S_OK);
        ASSERT_EQ(engine_->NewGame(), S_OK);
        ASSERT_EQ(engine_->put_LEVEL(&l), S_OK);
        const std::size_t beforeGo = sent().size();
        EXPECT_EQ(computeMove(), "e2e4");
        const std::string go = sent().substr(beforeGo);
        EXPECT_EQ(go.substr(0, go.find("go\n")), "white\n" + std::string(c.clock)) << go;
        engine_->Stop();
    }
}

TEST_F(FakeEngineTest, StartFailureAsksTheHost) {
    writeProfile("missing", {"missing", "/nonexistent/engine", "", 2});
    site_->answerYes = false;
    EXPECT_LT(start("missing"), 0);
    EXPECT_EQ(site_->questions, 1);
    EXPECT_EQ(site_->lastQuestion.rfind("engine not found: /nonexistent/engine\n", 0), 0u)
        << site_->lastQuestion;
    EXPECT_EQ(engine_->startError(), "engine not found: /nonexistent/engine");
}

TEST_F(FakeEngineTest, AUciEngineThatNeverAnswersFailsToStartWithTheReason) {
    EngineTimeouts t;
    t.uciokWaitMs = 600;
    EXPECT_EQ(startScript("on uci\n  say id name Mute\n", 16, {}, t), E_FAIL);
    EXPECT_NE(engine_->startError().find("no \"uciok\""), std::string::npos)
        << engine_->startError();
    EXPECT_EQ(engine_->Stop(), S_FALSE);  // nothing left running
}

}  // namespace
}  // namespace zw::relayon::test

namespace zw::relayon::test {
namespace {

TEST(RelayonServer, RegistersItsClassAndProgIds) {
    char tmpl[] = "/tmp/relayon_reg.XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    const auto previous = registryDir();
    setRegistryDir(dir);
    ASSERT_EQ(registerServer(std::filesystem::path(ZW_STAGE_DIR) / "librelayon.so"), S_OK);
    ClassInfo info;
    ASSERT_EQ(classInfo(CLSID_CChessRelayon6, info), S_OK);
    EXPECT_EQ(info.name, "Winboard adapter");
    EXPECT_EQ(info.progId, "Relayon.ChessIf6.1");
    EXPECT_EQ(info.versionIndependentProgId, "Relayon.ChessIf6");
    for (const char* progId : {"Relayon.ChessIf6.1", "Relayon.ChessIf6", "Relayon.ChessIf"}) {
        ComPtr<IChessEngine2> engine;
        ASSERT_EQ(createInstance(progId, engine), S_OK) << progId;
        // Nothing runs before Load or InitNew.
        EXPECT_EQ(engine->Start(nullptr), E_UNEXPECTED);
        EXPECT_TRUE(engine.as<IChessExtProp2>());
        // Hosts that know only the base interfaces get them too.
        EXPECT_TRUE(engine.as<IChessEngine>());
        EXPECT_TRUE(engine.as<IChessExtProp>());
        EXPECT_TRUE(engine.as<IChessEngineFeatures>());
        EXPECT_FALSE(engine.as<IChessBook>());
        auto persist = engine.as<IPersistStreamInit>();
        ASSERT_TRUE(persist);
        Guid id;
        EXPECT_EQ(persist->GetClassID(&id), S_OK);
        EXPECT_EQ(id, IChessEngine::IID);
        EXPECT_EQ(persist->IsDirty(), S_FALSE);
    }
    EXPECT_EQ(unregisterServer(std::filesystem::path(ZW_STAGE_DIR) / "librelayon.so"), S_OK);
    setRegistryDir(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zw::relayon::test
