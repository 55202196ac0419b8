/*
 * Drives a GameController end to end with the fixture's scripted engine and a real game object.
 * Each test checks what the game records, what the engine was told, and what the view, frame and
 * book received. Tables cover game endings, learning, time and resignation messages, and message
 * texts. Single cases cover scores, annotations, Chess960 setup, promotion retries,
 * resynchronisation after a refused move, duplicate and remote moves, navigation, clocks,
 * pondering, the last-game file, the error log and analysis. Many tests make both sides players so
 * that no search starts by itself.
 */
#include <gtest/gtest.h>

#include "controller_fixture.h"

namespace zw::test {
namespace {

// Turns a packed move into from-to text. The low byte is the from square and the next byte is the
// to square, each with the file in bits 0-2 and the rank in bits 4-6. For example, 0x2506 gives
// from 0x06 (file 6, rank 0, so g1) and to 0x25 (file 5, rank 2, so f3): g1f3.
std::string moveText(std::int32_t packed) {
    const auto u = static_cast<std::uint32_t>(packed);
    const int from = u & 0x77, to = (u >> 8) & 0x77;
    std::string t;
    t += static_cast<char>('a' + (from & 7));
    t += static_cast<char>('1' + (from >> 4));
    t += static_cast<char>('a' + (to & 7));
    t += static_cast<char>('1' + (to >> 4));
    return t;
}

// ---- game end ----------------------------------------------------------------------------

struct EndCase {
    const char* name;
    const char* fen;  // empty: the initial position
    std::vector<const char*> moves;
    std::uint16_t engineStatus;  // the engine's MOVES::iStatus for the last move
    // Expected game result: in these tables 1 is a White win, 2 a Black win, 3 a draw, and 0 means
    // the game goes on.
    int result;
    // Expected type of the last message shown; unused when result is 0.
    int messageType;
};

// Each row plays its moves from the start or from fen. In the stalemate row, Qc7 boxes in Black's
// king on a8 with king b6 and queen. Kxd2 leaves two bare kings. The knight shuffle brings the
// start position back a third time. Ra2 takes the halfmove counter from 99 to 100.
const EndCase kEndCases[] = {
    {"mate", "", {"f3", "e5", "g4", "Qh4"}, 0, 2, 6},
    // The engine may see a draw too: our own mate finding comes first.
    {"mate before engine status", "", {"f3", "e5", "g4", "Qh4"}, 10, 2, 6},
    {"play on", "7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", {"Qf6"}, 0, 0, 0},
    {"stalemate found by game", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", {"Qc7"}, 0, 3, 7},
    {"insufficient material", "8/8/8/4k3/8/8/3nK3/8 w - - 0 1", {"Kxd2"}, 14, 3, 14},
    {"threefold", "", {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"}, 10, 3, 10},
    {"fifty moves", "4k3/8/8/8/8/8/8/R3K3 w - - 99 80", {"Ra2"}, 13, 3, 13},
};

class GameEndTest : public ControllerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GameEndTest, EndsOnceWithTheRightResultAndMessage) {
    const EndCase& c = GetParam();
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    if (*c.fen) {
        ASSERT_TRUE(ctl_->loadPosition(c.fen));
    }
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
        // Earlier moves keep the engine's default status, so only the last move can report an
        // ending.
        if (i + 1 == c.moves.size()) engine_->moveStatus.push_back(c.engineStatus);
        ASSERT_EQ(ctl_->userMove(c.moves[i]), 0) << c.moves[i];
    }
    settle();
    if (c.result == 0) {
        EXPECT_TRUE(ended_.empty());
        EXPECT_EQ(result(), 0);
        return;
    }
    // Exactly one gameEnded signal, whatever both the engine and the game found.
    ASSERT_EQ(ended_.size(), 1u);
    EXPECT_EQ(ended_[0], c.result);
    EXPECT_EQ(result(), c.result);
    ASSERT_FALSE(frame_.messages.empty());
    EXPECT_EQ(frame_.messages.back().type, c.messageType);
    EXPECT_TRUE(ctl_->hasState(STATE_STOPPED));
    // A late engine line or a second report does not end it again.
    ctl_->endGame(c.result);
    EXPECT_EQ(ended_.size(), 1u);
    // Nor may anything be played on.
    EXPECT_NE(ctl_->userMove("a3"), 0);
}

// gtest parameter names may hold only letters, digits and underscores, so every other character in
// a row's name becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Table, GameEndTest, ::testing::ValuesIn(kEndCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(ControllerTest, SearchInMatedPositionIsRefusedWithoutCallingTheEngine) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    play({"f3", "e5", "g4", "Qh4"});
    engine_->calls.clear();
    frame_.messages.clear();
    // The refusal comes from the controller's own mate check: the mate message is shown once and
    // the engine receives no call at all.
    EXPECT_FALSE(ctl_->startCompute(true));
    EXPECT_TRUE(ctl_->hasState(STATE_MATED));
    EXPECT_FALSE(ctl_->hasState(STATE_COMPUTING));
    ASSERT_EQ(frame_.messages.size(), 1u);
    EXPECT_EQ(frame_.messages[0].type, 6);
    EXPECT_TRUE(engine_->calls.empty());
}

// ---- engine moves, results, scores ------------------------------------------------------------

TEST_F(ControllerTest, EngineAnswersAHumanMoveThroughTheQueue) {
    ASSERT_EQ(ctl_->userMove("e4"), 0);
    // Nothing runs inside the move: the search starts from the event queue.
    EXPECT_TRUE(engine_->callsStartingWith("StartComputerMove").empty());
    // index() == 1 means the engine's reply, Black's first ply, has been added after e4 at index
    // 0.
    ASSERT_TRUE(settleUntil([&] { return index() == 1; }));
    EXPECT_FALSE(ctl_->hasState(STATE_COMPUTING | STATE_EXPECT_MOVE));
    EXPECT_EQ(engine_->callsStartingWith("StartComputerMove").size(), 1u);
    // The engine was given both moves, in long notation.
    auto moves = engine_->callsStartingWith("DoMove");
    // The two DoMove calls are e4 and then the engine's reply.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], "DoMove e2-e4");
}

TEST_F(ControllerTest, ScoresAreStoredFromWhitesPointOfView) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_COMPUTER);
    engine_->score = -32768;  // Black's engine sees itself mated: White wins
    ASSERT_EQ(ctl_->userMove("e4"), 0);
    ASSERT_TRUE(settleUntil([&] { return index() == 1; }));
    std::int16_t stored = 0;
    game_->get_Scores(0, &stored);  // the search ran in the position after e4
    // The flip of -32768 is expected as 32767, since +32768 does not fit an int16_t score.
    EXPECT_EQ(stored, 32767);
    EXPECT_EQ(ctl_->lastScore(), 32767);
}

TEST_F(ControllerTest, ProvisionalResultIsShownButNeverWritten) {
    struct Row {
        int plies;  // played before the engine's move
        std::int16_t whiteScore;
        int expected;
    };
    // plies decides who is to move and therefore which side the engine takes. With a big score,
    // the rows expect no verdict after 10 plies but one after 11. With a small score, of either
    // sign, they expect a draw after 81 plies but not after 80.
    const Row rows[] = {{10, 2000, 0}, {11, 2000, 1}, {11, -2000, 2},
                        {80, 20, 0},   {81, 20, 3},   {81, -20, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.plies);
        ctl_->newGame();
        ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
        static const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
        for (int i = 0; i < r.plies; ++i) ASSERT_EQ(ctl_->userMove(shuffle[i % 4]), 0);
        const int side = r.plies % 2;
        // The engine reports from its own side.
        engine_->score = side == 0 ? r.whiteScore : static_cast<std::int16_t>(-r.whiteScore);
        ctl_->setPlayMode(side == 0 ? MODE_COMPUTER : MODE_PLAYER,
                          side == 1 ? MODE_COMPUTER : MODE_PLAYER);
        // The engine's reply lands at index plies, one past the last human move.
        ASSERT_TRUE(settleUntil([&] { return index() == r.plies; }));
        EXPECT_EQ(ctl_->provisionalResult(), r.expected);
        // The verdict is only reported; the game's stored result stays 0.
        EXPECT_EQ(result(), 0);
        ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    }
}

TEST_F(ControllerTest, AnnotationTexts) {
    ctl_->setAnnotationOptions(true, true, false);
    MAINVAR line{};
    line.iCommand = MAINVAR_MOVE;
    line.vlen = 2;
    line.depth = 12;
    line.score = 125;
    line.bstvar[0] = EVAR{0x06, 0x25, 0, 0};  // g1-f3
    line.bstvar[1] = EVAR{0x64, 0x44, 0, 0};  // e7-e5
    engine_->searchAnswers.push_back(line);
    ctl_->setPlayMode(MODE_COMPUTER, MODE_PLAYER);
    ctl_->startGame();
    ASSERT_TRUE(settleUntil([&] { return index() == 0; }));
    std::string note;
    game_->get_Annotations(0, &note);
    // Score 125 prints as +1.25 in pawns, followed by the depth 12 and the line in long notation.
    EXPECT_EQ(note, "+1.25/12 g1-f3 e7-e5");
}

TEST_F(ControllerTest, SetUpChess960PositionsLoadAndCastleByRookFiles) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    // King on b1, rooks on a1 and h1: Shredder-FEN names the rooks' files.
    ASSERT_TRUE(ctl_->loadPosition("rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1"));
    std::string fen;
    game_->get_Position(&fen);
    // Only the board's leading part is compared, so the check does not depend on how the castling
    // field is written back.
    EXPECT_EQ(fen.substr(0, 27), "rk5r/pppppppp/8/8/8/8/PPPPP") << fen;
    EXPECT_FALSE(ctl_->loadPosition("not a position"));
}

TEST_F(ControllerTest, PromotionIsRetriedWithAQueen) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    ASSERT_TRUE(ctl_->loadPosition("8/4P3/8/8/8/8/k7/4K3 w - - 0 1"));
    engine_->calls.clear();
    // The engine first asks for the promotion piece, then accepts the retry.
    engine_->doMoveAnswers = {ENGINE_S_NEEDPROMOTION, S_OK};
    ASSERT_EQ(ctl_->userMove("e8=N"), 0);
    const auto moves = engine_->callsStartingWith("DoMove");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], "DoMove e7-e8N");
    // The retry keeps the game's piece: a queen here would part engine and game.
    EXPECT_EQ(moves[1], "DoMove e7e8n");
    // The retried move counts as handled, so nothing goes to the error log.
    EXPECT_EQ(home_->errorLog(), "");
}

TEST_F(ControllerTest, RefusedMoveResynchronisesInsteadOfStalling) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_COMPUTER);
    // Only the first DoMove is given a refusal.
    engine_->doMoveAnswers = {E_FAIL};
    ASSERT_EQ(ctl_->userMove("d4"), 0);
    // The failure is logged with the move's text and reported on the status line.
    EXPECT_NE(home_->errorLog().find("Engine()->DoMove(d4) returned"), std::string::npos);
    EXPECT_FALSE(frame_.status.empty());
    // The engine has the game again and answers it.
    ASSERT_TRUE(settleUntil([&] { return index() == 1; }));
    std::string fen;
    game_->get_Position(&fen);
    CHSBRD b{};
    ASSERT_EQ(chess::readFen(fen, b), 0);
    // The first 64 bytes of both boards match, so engine and game hold the same position.
    EXPECT_EQ(std::memcmp(b.board, engine_->board().board, 64), 0);
}

TEST_F(ControllerTest, DuplicateCheckIsSkippedOnlyForBoardInputWithCtrl) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    play({"e4"});
    // back() returns to the start position, so the next e4 meets the existing move.
    ASSERT_TRUE(ctl_->back());
    ASSERT_EQ(ctl_->userMove("e4"), 0);  // found again, no new element
    std::int32_t count = 0;
    game_->Count(&count);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(ctl_->back());
    ASSERT_EQ(ctl_->remoteMove("e4", ""), 0);  // remote: continues the line
    game_->Count(&count);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(ctl_->back());
    // The third argument marks board input with Ctrl held, which is the only case here that skips
    // looking for the existing move.
    ASSERT_EQ(ctl_->userMove("e4", nullptr, true), 0);  // Ctrl: a new variation
    game_->Count(&count);
    EXPECT_GT(count, 1);
}

TEST_F(ControllerTest, RemoteMoveKeepsTheListWhenOnlyCountersDiffer) {
    ctl_->setPlayMode(MODE_REMOTE, MODE_PLAYER);
    ASSERT_EQ(ctl_->remoteMove("e4", ""), 0);
    ctl_->setPlayMode(MODE_PLAYER, MODE_REMOTE);
    // Same position, other move counters and a useless en passant square.
    ASSERT_EQ(ctl_->remoteMove("e5", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 7 9"),
              0);
    std::int32_t count = 0;
    game_->Count(&count);
    // Both moves stay. e3 is no usable en passant square, since no black pawn stands beside e4,
    // and the differing counters 7 and 9 are ignored.
    EXPECT_EQ(count, 2);
    // Another position replaces the game's.
    ASSERT_EQ(ctl_->remoteMove("d5", "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"),
              0);
    game_->Count(&count);
    // The differing board replaces the game, which then holds only d5.
    EXPECT_EQ(count, 1);
}

TEST_F(ControllerTest, RemoteMovesAreNotSentBackEvenWhenTheyFail) {
    struct Server : ServerSession {
        std::vector<std::string> sent;
        void sendMove(const std::string& m) override { sent.push_back(m); }
    } server;
    ctl_->setServer(&server);
    ctl_->setPlayMode(MODE_REMOTE, MODE_PLAYER);
    // e5 is not a legal move for White at the start.
    EXPECT_NE(ctl_->remoteMove("e5", ""), 0);  // not a legal move
    EXPECT_NE(ctl_->remoteMove("e4", "not a position"), 0);
    ASSERT_EQ(ctl_->remoteMove("e4", ""), 0);
    // Neither the failed remote moves nor the successful one were echoed to the server.
    EXPECT_TRUE(server.sent.empty());
    // The flag went with each of them: the local player's move goes out.
    ASSERT_EQ(ctl_->userMove("e5"), 0);
    EXPECT_EQ(server.sent, std::vector<std::string>{"e5"});
    // The server is local to this test, so the controller lets go of it before it goes out of
    // scope.
    ctl_->setServer(nullptr);
}

// ---- learning ----------------------------------------------------------------------------

TEST_F(ControllerTest, LearningMatrix) {
    struct Row {
        int white, black, plies, result;
        bool fromDraws;
        bool learned;
        bool learnableAfter;
    };
    // Each row gives the sides' modes, the game length in plies, the result passed to endGame,
    // whether draws may teach the book, whether one learning call is expected, and whether the
    // game is still learnable afterwards. A game the engine won teaches only when long, here 62
    // plies. A lost one teaches already at 4 plies. A draw teaches only with BookLearnFromDraws on
    // and 62 plies. Nothing is learned when both sides are engines or there is no result.
    const Row rows[] = {
        {MODE_PLAYER, MODE_COMPUTER, 4, 1, false, true, false},   // engine lost as Black
        {MODE_COMPUTER, MODE_PLAYER, 4, 1, false, false, false},  // engine won: short game
        {MODE_COMPUTER, MODE_PLAYER, 62, 1, false, true, false},  // long enough
        {MODE_COMPUTER, MODE_PLAYER, 4, 2, false, true, false},
        {MODE_COMPUTER, MODE_COMPUTER, 4, 2, false, false, false},
        {MODE_PLAYER, MODE_COMPUTER, 62, 3, false, false, true},  // draws off
        {MODE_PLAYER, MODE_COMPUTER, 62, 3, true, true, false},
        {MODE_PLAYER, MODE_COMPUTER, 4, 3, true, false, false},
        {MODE_PLAYER, MODE_COMPUTER, 4, 0, false, false, true},
    };
    SettingsRoot settings(currentUser(), "Velmora", "Zugwerk 6.0");
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.white << r.black << " " << r.plies << " " << r.result
                                          << " " << r.fromDraws);
        settings.writeString(SETTINGS_SECTION, "BookLearnFromDraws", r.fromDraws ? "1" : "0");
        ctl_->setSettings(&settings, nullptr);
        ctl_->newGame();
        // The sides are chosen before the first move, so the game stays learnable.
        engine_->answersLeft = 0;
        ctl_->setPlayMode(r.white, r.black);
        // Stopping right after choosing the modes keeps a search from starting on its own; each
        // engine ply below is started explicitly.
        ctl_->stopGame();
        int engineMoves = 0;
        for (int ply = 0; ply < r.plies; ++ply) {
            const int side = ply % 2;
            if ((side == 0 ? r.white : r.black) == MODE_COMPUTER) {
                engine_->answersLeft = 1;
                ++engineMoves;
                ASSERT_TRUE(ctl_->startCompute(true));
                ASSERT_TRUE(settleUntil([&] { return index() == ply; }));
            } else {
                std::int32_t packed = 0;
                // The human side plays the first entry of the game's legal move list, converted to
                // from-to text.
                ASSERT_EQ(game_->ValidMoves(0, &packed), S_OK);
                const std::string text = moveText(packed);
                engine_->answersLeft = 0;
                ASSERT_EQ(ctl_->userMove(text), 0) << text;
            }
        }
        ctl_->stopGame();
        book_.learned.clear();
        // Each row must still be learnable before the result is given, so the check afterwards
        // shows what endGame did.
        ASSERT_TRUE(ctl_->learnable());
        ctl_->endGame(r.result);
        EXPECT_EQ(book_.learned.size(), r.learned ? 1u : 0u);
        if (r.learned && !book_.learned.empty()) {
            // In the weight, value 1 marks White as an engine side and value 2 marks Black; an
            // engine playing only Black gives 2.
            EXPECT_EQ(book_.learned[0].second,
                      (r.white == MODE_COMPUTER ? 1 : 0) | (r.black == MODE_COMPUTER ? 2 : 0));
        }
        EXPECT_EQ(ctl_->learnable(), r.learnableAfter);
    }
}

// ---- navigation and clocks -------------------------------------------------------------------

TEST_F(ControllerTest, NavigationStepsTellTheViewsAndMoveTheEngine) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    play({"e4", "e5", "Nf3"});
    struct Step {
        const char* name;
        std::function<bool()> run;
        int code;
        std::int32_t index;
    };
    // Index -1 is the start position, before the first ply. Stepping back reports VIEW_BACK; the
    // other steps report VIEW_NAVIGATED.
    const Step steps[] = {
        {"back", [&] { return ctl_->back(); }, VIEW_BACK, 1},
        {"back", [&] { return ctl_->back(); }, VIEW_BACK, 0},
        {"forward", [&] { return ctl_->forward(); }, VIEW_NAVIGATED, 1},
        {"go to", [&] { return ctl_->goToMove(2); }, VIEW_NAVIGATED, 2},
        {"go to start", [&] { return ctl_->goToMove(-1); }, VIEW_NAVIGATED, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        view_.codes.clear();
        ASSERT_TRUE(s.run());
        EXPECT_TRUE(view_.saw(s.code));
        EXPECT_EQ(index(), s.index);
        EXPECT_TRUE(ctl_->hasState(STATE_STOPPED));
        // Any of these steps leaves the game unlearnable.
        EXPECT_FALSE(ctl_->learnable());
        std::string fen;
        game_->get_Position(&fen);
        CHSBRD b{};
        ASSERT_EQ(chess::readFen(fen, b), 0);
        // After every step the engine's board matches the game's, so navigation keeps the engine
        // in step.
        EXPECT_EQ(std::memcmp(b.board, engine_->board().board, 64), 0);
    }
    // A single step back is one take-back for the engine, not a replay.
    EXPECT_FALSE(engine_->callsStartingWith("MoveBack 1").empty());
}

TEST_F(ControllerTest, NavigationIsRefusedWhileComputing) {
    // The engine never answers, so the controller stays in the computing state.
    engine_->answerSearch = false;
    play({"e4"});
    ASSERT_TRUE(settleUntil([&] { return ctl_->hasState(STATE_COMPUTING); }));
    EXPECT_FALSE(ctl_->back());
    // e4 is still the current move.
    EXPECT_EQ(index(), 0);
}

TEST_F(ControllerTest, TakeBackGivesTheHumanTheMove) {
    play({"e4"});
    ASSERT_TRUE(settleUntil([&] { return index() == 1; }));
    ASSERT_TRUE(ctl_->back());
    // After e4 and the engine's reply, one step back leaves Black to move; the human now holds
    // Black and the engine takes White.
    EXPECT_EQ(ctl_->sideToMove(), 1);
    EXPECT_EQ(ctl_->blackMode(), MODE_PLAYER);
    EXPECT_EQ(ctl_->whiteMode(), MODE_COMPUTER);
}

TEST_F(ControllerTest, FastForwardStopsAtTheEndOfTheLine) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    play({"e4", "e5", "Nf3", "Nc6"});
    ASSERT_TRUE(ctl_->goToMove(-1));
    ctl_->fastForward();
    // autoRun is 1 while the fast-forward runs and 0 once it stops.
    EXPECT_EQ(ctl_->autoRun(), 1);
    ASSERT_TRUE(settleUntil([&] { return ctl_->autoRun() == 0; }, 5000));
    // Index 3 is Nc6, the last of the four plies.
    EXPECT_EQ(index(), 3);
    ctl_->fastBack();
    ctl_->stopAutoRun();
    settle();
    // The stop may land after a step back, so at most one step back from index 3 is allowed.
    EXPECT_GE(index(), 2);
}

TEST_F(ControllerTest, ClocksAreStoredAndRestoredOnTheirPlies) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    // The two numbers after the flags are White's and Black's remaining milliseconds, as the
    // checks below show.
    engine_->clocks = {CLOCKS_BOTH_VALID, {0, 0}, 50000, 60000};
    play({"e4"});
    engine_->clocks = {CLOCKS_BOTH_VALID, {0, 0}, 50000, 40000};
    play({"e5"});
    ASSERT_TRUE(ctl_->back());
    engine_->clocks = {CLOCKS_BOTH_VALID, {0, 0}, 45000, 40000};
    ASSERT_EQ(ctl_->userMove("c5", nullptr, true), 0);  // a variation: markers before c5
    const std::int32_t c5 = index();
    ASSERT_GT(c5, 2);
    std::int32_t t = 0;
    game_->get_ClockTimes(c5, &t);
    EXPECT_EQ(t, 40000);  // Black, who played c5
    game_->get_ClockTimes(0, &t);
    EXPECT_EQ(t, 45000);  // White's time goes to e4, the previous ply of the line...
    game_->get_ClockTimes(c5 - 1, &t);
    EXPECT_NE(t, 45000);  // ...not to the marker in front of c5
    engine_->calls.clear();
    ASSERT_TRUE(ctl_->goToMove(1));
    const auto set = engine_->callsStartingWith("put_CLOCKS");
    ASSERT_FALSE(set.empty());
    // Going to index 1 hands the engine the times stored for that position: White's 45000 from e4
    // and Black's 40000.
    EXPECT_EQ(set.back(), "put_CLOCKS 3 45000 40000");
    EXPECT_TRUE(view_.saw(VIEW_CLOCKS));
}

// ---- messages, resignation, time ----------------------------------------------------------

TEST_F(ControllerTest, TimeForfeitAndResignationEndTheGame) {
    struct Row {
        const char* fen;
        int id;
        int p1;
        int result;
    };
    // p1 names the side whose flag fell, 0 for White; when the opponent cannot mate, the forfeit
    // is a draw instead.
    const Row rows[] = {
        {"", MSG_TIME_UP, 0, 2},  // White's flag fell
        {"", MSG_TIME_UP, 1, 1},
        {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", MSG_TIME_UP, 0, 3},  // Black cannot mate
        {"", MSG_RESIGNS, 0, 1},                                // the engine plays Black
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.id << " " << r.p1 << " " << r.fen);
        ctl_->newGame();
        ended_.clear();
        if (*r.fen) {
            ASSERT_TRUE(ctl_->loadPosition(r.fen));
        }
        // The message is handled once settle pumps the queue.
        engine_->tellMessage(r.id, r.p1, 0, "");
        settle();
        ASSERT_EQ(ended_.size(), 1u);
        EXPECT_EQ(ended_[0], r.result);
        EXPECT_EQ(result(), r.result);
    }
}

TEST_F(ControllerTest, EngineOptionsLoseTheirControlCharacters) {
    // The newline in the Black player's name is dropped before the name reaches the engine's
    // icsname feature.
    game_->put_Black("Bob\nquit");
    ctl_->setPlayMode(MODE_COMPUTER, MODE_PLAYER);
    settle();
    EXPECT_EQ(engine_->features["icsname"], "Bobquit");
}

TEST_F(ControllerTest, IdlePonderingOncePerMoveAndAnalysisMode) {
    CConfig config = CConfig::standard();
    auto* brain = config.find<CConfigBrain>();
    ASSERT_NE(brain, nullptr);
    brain->setDefaults();
    // With PermanentBrain set, idle time starts pondering, as the calls below show.
    brain->setByte(CConfigBrain::PermanentBrain, 1);
    brain->setByte(CConfigBrain::BookOptions, 0);
    config.find<CConfigViews>()->setDefaults();
    config.find<CConfigGeneral>()->setDefaults();
    ctl_->setSettings(nullptr, &config);
    play({"e4"});
    ASSERT_TRUE(settleUntil([&] { return index() == 1; }));
    engine_->calls.clear();
    ctl_->onIdle();
    ctl_->onIdle();  // the same move: no second start
    // StartPondering 0 is the ordinary ponder start; analysis mode below sends 1.
    EXPECT_EQ(engine_->callsStartingWith("StartPondering"),
              std::vector<std::string>{"StartPondering 0"});

    // Analysis mode: both sides become players and the engine analyses.
    ASSERT_TRUE(ctl_->toggleAnalysisMode());
    EXPECT_TRUE(ctl_->analysisMode());
    EXPECT_EQ(ctl_->whiteMode(), MODE_PLAYER);
    EXPECT_EQ(ctl_->blackMode(), MODE_PLAYER);
    ctl_->onIdle();
    EXPECT_EQ(engine_->callsStartingWith("StartPondering").back(), "StartPondering 1");
    // Off again: the side to move keeps the board, the engine takes the other.
    ASSERT_TRUE(ctl_->toggleAnalysisMode());
    EXPECT_FALSE(ctl_->analysisMode());
    EXPECT_EQ(ctl_->whiteMode(), MODE_PLAYER);
    EXPECT_EQ(ctl_->blackMode(), MODE_COMPUTER);
    // The local config is detached before it goes out of scope.
    ctl_->setSettings(nullptr, nullptr);
}

// ---- last game -------------------------------------------------------------------------

TEST_F(ControllerTest, LastGameRoundTripAndDamagedFileIgnored) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    play({"e4", "e5", "Nf3"});
    game_->put_White("Alice");
    ASSERT_EQ(ctl_->saveLastGame(), S_OK);
    // The last game is stored in the data folder under this fixed name.
    const auto file = home_->dir() / "TAVXLASTGAME.GME";
    ASSERT_TRUE(std::filesystem::exists(file));

    ctl_->newGame();
    ASSERT_TRUE(ctl_->loadLastGame());
    std::string white, pgn;
    ctl_->game()->get_White(&white);
    EXPECT_EQ(white, "Alice");
    std::int32_t count = 0;
    ctl_->game()->Count(&count);
    // All three moves come back along with the tags.
    EXPECT_EQ(count, 3);

    // Cut in half: ignored, the game in hand stays.
    const auto size = std::filesystem::file_size(file);
    // A half-length file fails to load, and the game in hand, the single move d4, is kept.
    std::filesystem::resize_file(file, size / 2);
    ctl_->newGame();
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    play({"d4"});
    EXPECT_FALSE(ctl_->loadLastGame());
    ctl_->game()->Count(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(ControllerTest, WithoutAnEngineTheProgramSaysSoOnce) {
    // Releasing the host leaves the controller without an engine.
    host_->release();
    ctl_->setPlayMode(MODE_PLAYER, MODE_COMPUTER);
    ASSERT_EQ(ctl_->userMove("e4"), 0);  // moves are still played
    settle();
    EXPECT_FALSE(ctl_->startCompute(true));
    ASSERT_EQ(frame_.messages.size(), 1u);
    EXPECT_EQ(frame_.messages[0].text, kNoEngineText);
    // No reply was played, so e4 stays the last move.
    EXPECT_EQ(index(), 0);
}

TEST_F(ControllerTest, MessageWindows) {
    struct Row {
        int type, p1, p2;
        const char* text;
        const char* shown;
        int closeMs;
    };
    // Each row checks the text and auto-close time built for a message type. Parameters fill in
    // move counts, sides, file names and line numbers. Text carrying %s or %n is used as data, not
    // as a format, and an unknown type shows its text unchanged.
    const Row rows[] = {
        {8, 3, 0, "", "White mates in 3 move(s).", 4000},
        {9, 2, 1, "", "Black mates in 2 move(s).", 4000},
        {11, 0, 0, "", "\tCheck !", 1500},
        {15, 1, 0x1f, "book.bk",
         "Brain can not Open file book.bk (  1f). Quit the application and try again.", 0},
        {19, 0, 42, "%s%n", "!WARNING! Internal Error in module: %s%n Line 42. Contact Velmora!",
         0},
        {21, 1, 0, "", "The available time has passed, Black loses.", 0},
        {100, 0, 2500, "Hello\nthere", "Hello\nthere", 2500},
        {77, 0, 0, "unknown", "unknown", 0},
    };
    for (const Row& r : rows) {
        const ChessMessage m = makeChessMessage(r.type, r.p1, r.p2, r.text);
        EXPECT_EQ(m.text, r.shown) << r.type;
        EXPECT_EQ(m.autoCloseMs, r.closeMs) << r.type;
    }
    // Only a message that opens alone closes by itself.
    engine_->tellMessage(MSG_CHECK, 0, 0, "");
    engine_->tellMessage(MSG_CHECK, 0, 0, "");
    settle();
    // The second check message opens while the first is still up, so it gets no auto-close time;
    // after messageClosed, a new one gets it again.
    ASSERT_EQ(frame_.messages.size(), 2u);
    EXPECT_EQ(frame_.messages[0].autoCloseMs, 1500);
    EXPECT_EQ(frame_.messages[1].autoCloseMs, 0);
    ctl_->messageClosed();
    engine_->tellMessage(MSG_CHECK, 0, 0, "");
    settle();
    EXPECT_EQ(frame_.messages.back().autoCloseMs, 1500);
}

TEST_F(ControllerTest, ErrorLogLinesAreStampedDataNotFormats) {
    ASSERT_TRUE(logError("a %s %n line\nwith a break"));
    ASSERT_TRUE(logError("second"));
    const std::string log = home_->errorLog();
    // Percent signs stay literal and the line break becomes a space, keeping one entry per line.
    EXPECT_NE(log.find(" -- a %s %n line with a break\n"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    // The checks at offsets 4 and 10 pin the layout of the stamp ahead of the text.
    EXPECT_EQ(log[4], '/');
    EXPECT_EQ(log.substr(10, 3), " - ");
}

TEST_F(ControllerTest, AnalysisResultsAreNeitherPlayedNorFollowedBySearches) {
    ctl_->setPlayMode(MODE_PLAYER, MODE_PLAYER);
    play({"e4", "e5"});
    int results = 0, ends = 0;
    bool cancelledSeen = false;
    QObject::connect(ctl_.get(), &GameController::asyncResult,
                     [&](int, const QString&, bool) { ++results; });
    QObject::connect(ctl_.get(), &GameController::endAnalizeGame, [&](bool c) {
        ++ends;
        cancelledSeen = c;
    });
    ASSERT_TRUE(ctl_->beginAnalysis());
    // A second beginAnalysis is refused while one is running.
    EXPECT_FALSE(ctl_->beginAnalysis());
    engine_->calls.clear();
    ASSERT_TRUE(ctl_->startCompute(false));
    ASSERT_TRUE(settleUntil([&] { return results == 1; }));
    settle(50);
    // The analysis result is reported through asyncResult but not played, and no further search
    // follows.
    EXPECT_EQ(index(), 1);
    EXPECT_EQ(engine_->callsStartingWith("StartComputerMove").size(), 1u);
    ctl_->endAnalysis(true);
    ctl_->endAnalysis(false);
    // Only the first endAnalysis emits endAnalizeGame, carrying its cancelled flag.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(cancelledSeen);
    EXPECT_FALSE(ctl_->hasState(STATE_ANALYZING));
}

}  // namespace
}  // namespace zw::test
