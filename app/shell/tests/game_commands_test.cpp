/*
 * Tests the game command layer. gameCommandUi decides from a GameCommandState whether a menu
 * command is known, enabled and checked. runGameCommand carries out a command on a session and
 * asks or informs the user through Prompts. pasteText sorts clipboard text into a game, a position
 * or a move list and feeds it to the session. planClose and decideClose turn the stored
 * save-settings value into the close dialog and its result, and the status-pane helpers format
 * engine progress and clocks. Scripted subclasses of Prompts and PlaceholderSession record what
 * was asked, told and executed, so the tests check the order of effects as well as results.
 */
#include "zw/shell/game_commands.h"

#include <gtest/gtest.h>

#include "zw/shell/close_policy.h"
#include "zw/shell/game_command_runner.h"
#include "zw/shell/paste_text.h"

namespace zw::shell {
namespace {

using namespace gamestate;

// Builds a state from a state word and the play modes of both sides. The server flag sets
// serverGame and serverSession together, so in these tests a server game always comes with a
// session.
GameCommandState state(std::uint32_t word, int white, int black, bool setup = false,
                       bool server = false) {
    GameCommandState s;
    s.stateWord = word;
    s.whiteMode = white;
    s.blackMode = black;
    s.setupMode = setup;
    s.serverGame = server;
    s.serverSession = server;
    return s;
}

TEST(GameCommandRules, EnablingTable) {
    struct Case {
        int id;
        GameCommandState s;
        bool enabled;
    };
    // Each variant sets one extra flag the rules read: the engine running on the server,
    // navigation forbidden by the server, a pending draw offer, a waiting book move, or clipboard
    // text in a local or a server game.
    GameCommandState engineActive = state(0, Player, Remote, false, true);
    engineActive.serverEngineActive = true;
    GameCommandState remoteNoNav = state(0, Player, Remote);
    remoteNoNav.serverAllowsNavigation = false;
    GameCommandState offer = state(0, Computer, Player);
    offer.whiteToMove = true;  // the engine's turn
    GameCommandState offerPending = offer;
    offerPending.drawOfferPending = true;
    GameCommandState book = state(Stopped, Player, Computer);
    book.nextBookMoveWaiting = true;
    GameCommandState clip = state(0, Player, Computer);
    clip.clipboardHasText = true;
    GameCommandState clipServer = clip;
    clipServer.serverGame = true;

    // Reading the table: ComputerMove and StartGame want the Stopped word, while Immediate wants
    // Computing. Setup mode disables these engine commands. In a server game against a Remote
    // side, engine-driven commands stay off unless serverEngineActive is set. Resign is enabled
    // against a Remote side but not against the Computer. Paste needs clipboard text and no server
    // game.
    const Case cases[] = {
        {cmd::ComputerMove, state(Stopped, Player, Computer), true},
        {cmd::ComputerMove, state(Computing, Player, Computer), false},
        {cmd::ComputerMove, state(Stopped, Player, Computer, true), false},
        {cmd::ComputerMove, state(Stopped, Computer, Player), false},  // the engine's turn
        {cmd::ComputerMove, state(0, Player, Remote, false, true), false},
        {cmd::ComputerMove, engineActive, true},
        {cmd::Immediate, state(Computing, Player, Computer), true},
        {cmd::Immediate, state(Computing, Player, Computer, true), false},
        {cmd::Immediate, state(Stopped, Player, Computer), false},
        {cmd::StopGame, state(Computing, Player, Computer, true, true), true},
        {cmd::StartGame, state(Stopped, Player, Computer), true},
        {cmd::StartGame, state(0, Player, Computer), false},
        {cmd::StartGame, state(Stopped, Player, Computer, true), false},
        {cmd::Back, state(Stopped, Player, Computer), true},
        {cmd::Back, state(Computing, Player, Computer), false},
        {cmd::Forward, state(Stopped, Player, Computer, true), false},
        {cmd::MainVariation, state(0, Player, Remote), true},
        {cmd::FastBack, remoteNoNav, false},
        {cmd::DeleteMoves, state(Computing, Player, Player), false},
        {cmd::DeleteMoves, state(0, Player, Remote, false, true), false},
        {cmd::DeleteMoves, state(Stopped, Player, Player), true},
        {cmd::Resign, state(Computing, Player, Remote), true},
        {cmd::Resign, state(Computing, Player, Computer), false},
        {cmd::OfferDraw, state(0, Player, Computer), true},
        {cmd::OfferDraw, offer, false},
        {cmd::OfferDraw, offerPending, true},
        {cmd::Hint, state(0, Player, Computer), true},
        {cmd::Hint, state(0, Player, Remote, false, true), false},
        {cmd::NextBest, state(Stopped, Player, Computer), false},
        {cmd::NextBest, book, true},
        {cmd::AnalysisMode, state(Analysing, Player, Player), false},
        {cmd::AnalysisMode, state(PositionAnalysis, Player, Player), false},
        {cmd::AnalysisMode, state(Stopped, Player, Player), true},
        {cmd::AnalysisMode, state(0, Player, Remote, false, true), false},
        {cmd::AnalysisMode, engineActive, true},
        {cmd::Clocks, state(Computing, Player, Computer), false},
        {cmd::CopyGame, state(Computing, Player, Computer, true, true), true},
        {cmd::Paste, state(0, Player, Computer), false},  // empty clipboard
        {cmd::Paste, clip, true},
        {cmd::Paste, clipServer, false},
        {cmd::EngineActive, state(0, Player, Computer), false},
        {cmd::EngineActive, state(0, Player, Remote, false, true), true},
        {cmd::NewGame, state(Analysing, Player, Player), false},
        {cmd::NewGame, state(0, Player, Remote, false, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.id << " state " << c.s.stateWord
                                          << " modes " << c.s.whiteMode << c.s.blackMode);
        const CommandUi ui = gameCommandUi(c.id, c.s);
        EXPECT_TRUE(ui.known);
        EXPECT_EQ(ui.enabled, c.enabled);
    }
    // An id outside the command set, like 12345, is reported as unknown, which is different from
    // known but disabled.
    EXPECT_FALSE(gameCommandUi(12345, GameCommandState{}).known);
}

// autoRun 2 checks FastBack but not FastForward. The analysis-mode check disappears once a side
// plays as Computer, even though the analysisMode flag stays set.
TEST(GameCommandRules, CheckMarks) {
    GameCommandState s = state(Stopped, Player, Player);
    s.autoRun = 2;
    s.analysisMode = true;
    EXPECT_FALSE(gameCommandUi(cmd::FastForward, s).checked);
    EXPECT_TRUE(gameCommandUi(cmd::FastBack, s).checked);
    EXPECT_TRUE(gameCommandUi(cmd::AnalysisMode, s).checked);
    s.blackMode = Computer;  // analysis mode is not shown against the engine
    EXPECT_FALSE(gameCommandUi(cmd::AnalysisMode, s).checked);
}

// Answers every confirm with answer and records, in call order, the ids it was asked to confirm
// and the ids it was told.
class ScriptedPrompts : public Prompts {
  public:
    bool answer = true;
    std::vector<int> asked, told;
    bool confirm(int id) override {
        asked.push_back(id);
        return answer;
    }
    void inform(int id) override { told.push_back(id); }
};

// The placeholder with a score and index to offer draws against.
class ScoredSession : public PlaceholderSession {
  public:
    // moveIndex and lastScore report index and score. computeStarts counts startCompute calls,
    // which succeed without running an engine.
    int index = 0, score = 0;
    int computeStarts = 0;
    std::vector<int> executed;
    int moveIndex() const override { return index; }
    int lastScore() const override { return score; }
    Status startCompute() override {
        ++computeStarts;
        return S_OK;
    }
    // Each id is recorded and still passed on to the placeholder, so the session state changes as
    // usual.
    Status execute(int id) override {
        executed.push_back(id);
        return PlaceholderSession::execute(id);
    }
};

// The engine accepts a draw from move index 20 on, when its own-side score is below 50. Worked
// example: at index 40 with White to move, the engine plays Black, so a White score of -50 is +50
// for it and it refuses, while -49 is +49 and it accepts. The runner asks 7082 first, then tells
// 7085 on acceptance or 7083 on refusal, and the result becomes 3 or stays 0.
TEST(GameCommandRunner, DrawOfferAgainstTheEngine) {
    struct Case {
        int index, score;
        bool whiteToMove;
        bool accepted;
    };
    // Scores are White's view; the engine is the side not to move.
    const Case cases[] = {{19, 0, true, false},  {20, 0, true, true},    {40, -50, true, false},
                          {40, -49, true, true}, {40, 50, false, false}, {40, 49, false, true},
                          {40, 300, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " " << c.score);
        EXPECT_EQ(engineAcceptsDraw(c.index, c.score, c.whiteToMove), c.accepted);
        ScoredSession session;
        session.index = c.index;
        session.score = c.score;
        // One move hands the turn to Black, which the engine-plays-White cases need.
        if (!c.whiteToMove) session.playMove("e4");
        // The human takes the side to move and the engine the other side, so the offer is made on
        // the human's turn.
        session.setPlayModes(c.whiteToMove ? Player : Computer, c.whiteToMove ? Computer : Player);
        ScriptedPrompts prompts;
        runGameCommand(session, cmd::OfferDraw, prompts);
        EXPECT_EQ(prompts.asked, std::vector<int>{7082});
        EXPECT_EQ(prompts.told, std::vector<int>{c.accepted ? 7085 : 7083});
        EXPECT_EQ(session.result(), c.accepted ? 3 : 0);
    }
}

TEST(GameCommandRunner, ResignationAndComputerMove) {
    ScoredSession session;
    ScriptedPrompts prompts;
    prompts.answer = false;
    // A declined confirmation returns S_FALSE and leaves the game result at 0.
    EXPECT_EQ(runGameCommand(session, cmd::Resign, prompts), S_FALSE);
    EXPECT_EQ(session.result(), 0);
    prompts.answer = true;
    EXPECT_EQ(runGameCommand(session, cmd::Resign, prompts), S_OK);
    EXPECT_EQ(session.result(), 2);  // White resigned

    // Against a Remote side the resignation goes to the server session only.
    ScoredSession remote;
    // Against a Remote side, the confirmed Resign reaches the session only through execute, and
    // the local result is left untouched.
    remote.setPlayModes(Player, Remote);
    runGameCommand(remote, cmd::Resign, prompts);
    EXPECT_EQ(remote.result(), 0);
    EXPECT_EQ(remote.executed, std::vector<int>{cmd::Resign});

    // Computer move: the engine takes the side to move, analysis mode goes off.
    ScoredSession game;
    // Analysis mode is switched on first, so the test can see ComputerMove switch it off. executed
    // is cleared afterwards, so only the later commands are recorded.
    game.execute(cmd::AnalysisMode);
    game.executed.clear();
    ASSERT_EQ(runGameCommand(game, cmd::ComputerMove, prompts), S_OK);
    // White was to move, so the engine takes White and the human gets Black.
    EXPECT_EQ(game.commandState().whiteMode, Computer);
    EXPECT_EQ(game.commandState().blackMode, Player);
    EXPECT_FALSE(game.commandState().analysisMode);
    EXPECT_EQ(game.computeStarts, 1);
    // Now the engine is to move: refused.
    EXPECT_EQ(runGameCommand(game, cmd::ComputerMove, prompts), S_FALSE);
    EXPECT_EQ(game.computeStarts, 1);
}

// classifyPaste drops a UTF-8 byte-order mark and leading blank lines before a game. It keeps a
// brace comment in front of a PGN header. A board with side, castling and en-passant fields is a
// position. Text after those four fields becomes the annotation, unless it is just the two move
// counters, which stay in the body. A trailing newline is trimmed.
TEST(Paste, RecognisesGamesPositionsAndMoveLists) {
    struct Case {
        const char* text;
        PastedText::Kind kind;
        const char* body;
        const char* annotation;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF[Event \"x\"]\n1. e4 *", PastedText::Pgn, "[Event \"x\"]\n1. e4 *", ""},
        {"\n\r\n  [Event \"x\"]", PastedText::Pgn, "[Event \"x\"]", ""},
        {"{from a mail} [Event \"x\"]", PastedText::Pgn, "{from a mail} [Event \"x\"]", ""},
        // Six fields: the counters stay counters.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n", PastedText::Position,
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", ""},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"ruy.1\";",
         PastedText::Position, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
         "bm Bb5; id \"ruy.1\";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PastedText p = classifyPaste(c.text);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.body, c.body);
        EXPECT_EQ(p.annotation, c.annotation);
    }
    // A move list is split at spaces, tabs, commas and the dot after a move number, so 2.Nf3 gives
    // 2 and Nf3. The numbers stay in the list.
    const PastedText list = classifyPaste("1. e4 e5 2.Nf3, Nc6\t3. Bb5");
    EXPECT_EQ(list.kind, PastedText::MoveList);
    EXPECT_EQ(list.moves,
              (std::vector<std::string>{"1", "e4", "e5", "2", "Nf3", "Nc6", "3", "Bb5"}));
}

TEST(Paste, MoveNumbersAreSkippedAndTheFirstBadMoveEnds) {
    PlaceholderSession session;
    // The moves are played in order, with move numbers skipped. The first token the session
    // rejects ends the paste, so Bb5 after it is never played.
    const PasteResult r = pasteText(session, "1. e4 e5 2. Nf3 Nc6 Qxx9-not-a-move 3. Bb5");
    EXPECT_EQ(r.kind, PasteResult::Moves);
    EXPECT_EQ(session.moves(), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
    EXPECT_TRUE(session.sound());  // switched off only while the list plays

    PlaceholderSession position;
    // A pasted position keeps its counters 5 and 60 in the session's FEN and adds no annotation.
    pasteText(position, "8/8/8/8/8/8/8/K6k w - - 5 60");
    EXPECT_EQ(position.fen(), "8/8/8/8/8/8/8/K6k w - - 5 60");
    EXPECT_TRUE(position.annotation().empty());
}

// Worked reading: stored values 0 and 1 ask the user, with the box unticked or ticked, and the
// user's choice is saved and written back as 0 or 1. Stored values 2 and 3 never ask. They mean
// never save and always save, and they leave the stored value unchanged whatever is ticked.
TEST(ClosePolicy, SaveSettingsValues) {
    struct Case {
        std::uint32_t stored;
        bool ask, ticked;  // plan
        bool userTicks;
        bool save;
        std::optional<std::uint32_t> writeBack;
    };
    const Case cases[] = {
        {0, true, false, false, false, 0u},
        {0, true, false, true, true, 1u},
        {1, true, true, false, false, 0u},
        {1, true, true, true, true, 1u},
        {2, false, false, true, false, std::nullopt},
        {3, false, true, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const ClosePlan plan = planClose(c.stored);
        EXPECT_EQ(plan.ask, c.ask);
        EXPECT_EQ(plan.saveTicked, c.ticked);
        const CloseDecision d = decideClose(c.stored, c.userTicks);
        EXPECT_EQ(d.save, c.save);
        EXPECT_EQ(d.writeBack, c.writeBack);
    }
}

}  // namespace
}  // namespace zw::shell

namespace zw::shell {
namespace {

// The positional fields are: computing own move, analysing, completion, and two counts. A bar
// shows only while the engine computes its own move with a completion, and the percent is capped
// at 100. A completion of -1 turns the pane into the two counts as text, the same text that
// analysis shows.
TEST(StatusPanes, ProgressAndClocks) {
    struct Case {
        EngineProgress p;
        bool bar;
        int percent;
        const char* text;
    };
    const Case cases[] = {
        {{false, false, 40, 100, 10}, false, 0, ""},   // idle: nothing
        {{true, false, 40, 100, 10}, true, 40, ""},    // own move with a completion
        {{true, false, 140, 100, 10}, true, 100, ""},  // at most 100
        {{true, false, -1, 12345, 678}, false, 0, "12345 - 678"},
        {{false, true, 40, 5, 6}, false, 0, "5 - 6"},  // analysis shows the counts
    };
    for (const Case& c : cases) {
        const ProgressPane pane = progressPane(c.p);
        EXPECT_EQ(pane.bar, c.bar);
        EXPECT_EQ(pane.percent, c.percent);
        EXPECT_EQ(pane.text, c.text);
    }
    // The clock shows hours, minutes and seconds with two digits each: 3725 seconds gives
    // 01:02:05. A negative time shows nothing.
    EXPECT_EQ(clockPaneText(0), "00:00:00");
    EXPECT_EQ(clockPaneText(3725), "01:02:05");
    EXPECT_EQ(clockPaneText(-1), "");
}

}  // namespace
}  // namespace zw::shell
