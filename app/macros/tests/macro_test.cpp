// Macros over a real controller: the opening played by a macro, a handler that
// answers the engine (Stockfish), the sandbox, the time budget, the depth limit,
// and error lines.
#include <gtest/gtest.h>

#include <fstream>

#include "../../automation/tests/automation_fixture.h"
#include "zw/automation/controller_dispatch.h"
#include "zw/macros/macro_document.h"
#include "zw/macros/macro_host.h"

namespace zw::test {
namespace {

// Wraps the controller in a ControllerDispatch as the macro's Engine and connects the host to the
// controller's events; errors and print output are collected for the checks.
class MacroTest : public AutomationTest {
  protected:
    void start() {
        makeController();
        dispatch_ = makeObject<ControllerDispatch>(*automation_);
        host_macro_ =
            std::make_unique<MacroHost>(ComPtr<IDispatch>(dispatch_.get()), &automation_->events());
        host_macro_->setErrorSink([this](const std::string& e) { errors_.push_back(e); });
        host_macro_->setPrintSink([this](const std::string& p) { printed_.push_back(p); });
    }
    void TearDown() override {
        // The host goes first, so its stop disconnects from the events before the dispatch and
        // controller it points at are released.
        host_macro_.reset();
        dispatch_ = nullptr;
        AutomationTest::TearDown();
    }
    std::string errors() const {
        std::string all;
        for (const auto& e : errors_) all += e + "\n";
        return all;
    }

    ComPtr<ControllerDispatch> dispatch_;
    std::unique_ptr<MacroHost> host_macro_;
    std::vector<std::string> errors_;
    std::vector<std::string> printed_;
};

TEST_F(MacroTest, AMacroPlaysTheOpeningWithNamesInAnyCase) {
    start();
    // Names match in any case, and engine:domove works because engine is the same table as Engine,
    // which callMember treats as the colon call's self.
    ASSERT_TRUE(host_macro_->run(R"(
        Engine.SetPlayMode(0, 0)
        for _, m in ipairs({"e4", "e5", "Nf3"}) do assert(Engine.DoMove(m)) end
        engine = Engine
        engine:domove("Nc6")
        print(Engine.moveindex, Engine.IsComputing)
    )")) << errors();
    EXPECT_EQ(automation_->moveIndex(), 3);
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_[0], "3\tfalse");
}

TEST_F(MacroTest, AHandlerAnswersEveryEngineMove) {
    // Skipped when the engine adapter cannot be loaded. The handler also hears its own DoMove
    // calls, which is why it counts events and answers only even ones.
    if (!loadStockfish(2)) GTEST_SKIP() << kStockfish << " or the adapter is not there";
    start();
    ASSERT_TRUE(host_macro_->run(R"(
        local replies = {"Ng1", "Nf3", "Ng1"}
        local seen, answered = 0, 0
        function Engine_DoMove(move)
            seen = seen + 1
            -- Even events are the engine's moves (Black).
            if seen % 2 == 0 and answered < #replies then
                answered = answered + 1
                Engine.DoMove(replies[answered])
                if answered == #replies then Engine.ShowMessage("answered " .. answered) end
            end
        end
        Engine.SetPlayMode(0, 1)
        Engine.DoMove("Nf3")
    )")) << errors();
    ASSERT_TRUE(pumpUntil([&] { return automation_->moveIndex() >= 7; }, 300000))
        << "index " << automation_->moveIndex() << "\n"
        << errors();
    EXPECT_TRUE(errors_.empty()) << errors();
    ASSERT_FALSE(frame_.messages.empty());
    EXPECT_EQ(frame_.messages.back().text, "answered 3");
    host_macro_->stop();
    EXPECT_FALSE(host_macro_->running());
}

TEST_F(MacroTest, ErrorsCarryTheirLine) {
    start();
    struct Case {
        const char* text;
        const char* starts;
    };
    const Case cases[] = {
        {"Engine.DoMove('e4')\nlocal x = = 1\n", "2: "},
        {"local a = 1\n\nerror('stop here')\n", "3: stop here"},
        {"Engine.NoSuchMember(1)", "1: Engine has no member NoSuchMember"},
        {"Engine.SetPlayMode(70000, 0)", "1: Engine.SetPlayMode: "},
    };
    for (const auto& c : cases) {
        errors_.clear();
        EXPECT_FALSE(host_macro_->run(c.text)) << c.text;
        ASSERT_EQ(errors_.size(), 1u) << c.text;
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(errors_[0].rfind(c.starts, 0), 0u) << errors_[0];
        // A macro with an error still runs until it is stopped.
        EXPECT_TRUE(host_macro_->running());
    }
}

TEST_F(MacroTest, TheTimeBudgetStopsARunawayLoop) {
    start();
    host_macro_->setTimeBudget(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(host_macro_->run("local n = 0\nwhile true do n = n + 1 end\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].rfind("2: the macro ran longer than 200 ms", 0), 0u) << errors_[0];
    // A handler's runaway loop is stopped the same way and the game goes on.
    errors_.clear();
    // Defining the handler succeeds; its loop runs only when newGame raises the event, and the
    // budget stops it without stopping the game.
    ASSERT_TRUE(host_macro_->run("function Engine_NewGame() while true do end end"));
    automation_->newGame();
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(automation_->doMove("e4"));
}

TEST_F(MacroTest, TheSandboxHasNoFilesProcessesOrBinaryChunks) {
    start();
    const auto marker = dir_ / "written";
    const std::string path = marker.string();
    // How each fails: io is never opened; os holds only clock, time, date and difftime; dofile,
    // require and string.dump are nil; the text-only load refuses the precompiled-chunk header, so
    // assert gets nil; the growing table hits the memory limit.
    const std::string cases[] = {
        "io.open('" + path + "', 'w')",
        "os.execute('touch " + path + "')",
        "os.remove('" + path + "')",
        "dofile('/etc/passwd')",
        "require('io')",
        "assert(load(string.dump(function() end)))",
        "assert(load('\\27Lua'))",
        "local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(1000) end",
    };
    for (const auto& text : cases) {
        errors_.clear();
        EXPECT_FALSE(host_macro_->run(text)) << text;
        EXPECT_EQ(errors_.size(), 1u) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Text chunks and os.time still work after the sandbox cases.
    EXPECT_TRUE(host_macro_->run("assert(load('return 1 + 1')() == 2) assert(os.time() > 0)"))
        << errors();
}

TEST_F(MacroTest, HandlersThatRaiseTheirOwnEventNestOnlySoDeep) {
    start();
    host_macro_->setDepthLimit(4);
    // Each Engine.NewGame raises the event again inside the handler, so handlers nest until depth
    // 4, where deliver reports once and refuses; the next run shows macros still run.
    ASSERT_TRUE(host_macro_->run(R"(
        calls = 0
        function engine_newgame() calls = calls + 1 Engine.NewGame() end
    )")) << errors();
    automation_->newGame();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("nested more than 4 deep"), std::string::npos) << errors_[0];
    ASSERT_TRUE(host_macro_->run("Engine.DoMove('d4')"));
}

TEST_F(MacroTest, StoppedMacrosAndMissingGamesHearNothing) {
    start();
    ASSERT_TRUE(host_macro_->run("function Engine_DoMove(m) print(m) end"));
    ASSERT_TRUE(automation_->doMove("e4"));
    // After stop disconnects the sink the handler hears e4 only.
    host_macro_->stop();
    ASSERT_TRUE(automation_->doMove("e5"));
    EXPECT_EQ(printed_, std::vector<std::string>{"e4"});

    MacroHost orphan(nullptr, nullptr);
    std::vector<std::string> errs;
    orphan.setErrorSink([&](const std::string& e) { errs.push_back(e); });
    EXPECT_FALSE(orphan.run("Engine.DoMove('e4')"));
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].rfind("1: ", 0), 0u) << errs[0];
}

TEST_F(MacroTest, AMacroAnalysesTheGameAndHearsTheEnd) {
    if (!loadStockfish(6)) GTEST_SKIP() << kStockfish << " or the adapter is not there";
    start();
    // The log keeps what it held; the analysis is added after it.
    const auto log = dir_ / "analysis.log";
    std::ofstream(log) << "earlier\n";
    const std::string script = R"(
        Engine.SetPlayMode(0, 0)
        for _, m in ipairs({"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6"}) do Engine.DoMove(m) end
        Engine.MoveIndex = 2
        function Engine_EndAnalizeGame(cancelled)
            print("ended", cancelled, Engine.IsAnalyzing, Engine.MoveIndex)
        end
        -- The current level (a fixed depth), annotations.
        print("started", Engine.AnalyseGame(1, 0, 0, 0, 1 + 8, 0, ")" +
                               log.string() + R"("), Engine.IsAnalyzing)
        print("again", Engine.AnalyseGame(1, 0, 0, 0, 1 + 8, 0, "") ~= 0)
        print("locked", Engine.DoMove("a6"), Engine.NewGame(), Engine.MoveIndex)
    )";
    ASSERT_TRUE(host_macro_->run(script)) << errors();
    // Three prints happen during the run; the fourth comes from Engine_EndAnalizeGame when the
    // analysis ends, so the test pumps events until it arrives.
    ASSERT_EQ(printed_.size(), 3u) << errors();
    EXPECT_EQ(printed_[0], "started\t0\ttrue");
    EXPECT_EQ(printed_[1], "again\ttrue") << "one analysis at a time";
    EXPECT_EQ(printed_[2].rfind("locked\tfalse\tfalse\t", 0), 0u) << printed_[2];
    ASSERT_TRUE(pumpUntil([&] { return printed_.size() >= 4; }, 600000)) << errors();
    EXPECT_EQ(printed_[3], "ended\tfalse\tfalse\t2") << "back on the move it showed";
    EXPECT_TRUE(errors_.empty()) << errors();
    // 3...Nf6 allows mate: the analysis says so in its annotation.
    const std::string pgn = automation_->pgn();
    std::string note;
    ASSERT_EQ(ctl_->game()->get_Annotations(5, &note), S_OK);
    EXPECT_EQ(note.rfind("#1", 0), 0u) << pgn;
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The log was appended to, so the earlier text still begins it.
    EXPECT_EQ(text.rfind("earlier\n", 0), 0u) << text;
    EXPECT_NE(text.find("; Analysis completed"), std::string::npos) << text;
}

TEST(MacroDocument, TextRoundTripsByteForByte) {
    const auto file = std::filesystem::path(ZW_TEST_BIN_DIR) / "macro_roundtrip" / "m.zwlua";
    std::filesystem::create_directories(file.parent_path());
    // 20 bytes: the 19 before the literal's NUL plus the NUL, so a CR LF pair, a two-byte UTF-8
    // letter and an embedded zero must survive the round trip.
    const std::string text = std::string("-- caf\xc3\xa9\r\nprint(1)\n\0x\xff", 20);
    ASSERT_EQ(saveMacro(file, text), S_OK);
    std::string back;
    ASSERT_EQ(loadMacro(file, &back), S_OK);
    EXPECT_EQ(back, text);
    // A missing file makes loadMacro fail.
    EXPECT_TRUE(failed(loadMacro(file.parent_path() / "missing.zwlua", &back)));
}

}  // namespace
}  // namespace zw::test
