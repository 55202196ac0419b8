// The analysis jobs with Stockfish on one thread at a fixed depth, so that every
// run searches the same tree: suites against Stockfish's own answers, a game with
// a known blunder, cancelling, and zwanalyse on the command line.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis_engine_fixture.h"
#include "zw/analysis/position_analysis.h"
#include "zw/epd/epd_moves.h"

namespace zw::analysis {
namespace {

namespace fs = std::filesystem;

// Reads the whole suite file and keeps at most the first n records. A file with fewer records
// returns them all, and the suite's parse errors are not passed on.
std::vector<epd::Record> firstRecords(const fs::path& file, std::size_t n) {
    auto suite = epd::readSuiteFile(file.string());
    if (suite.records.size() > n) suite.records.resize(n);
    return suite.records;
}

TEST_F(AnalysisEngineTest, SuiteSolvedCountMatchesStockfishItself) {
    const auto file = testdata::sharedData("epd/sarona-EPD-sets/wac.epd");
    ZW_NEED_SHARED_DATA(file);
    const auto records = firstRecords(file, 8);
    ASSERT_EQ(records.size(), 8u);
    int expected = 0;
    std::vector<bool> expectedSolved;
    // The expected count comes from asking Stockfish directly for each position's best move.
    // epd::scoredMoves and solves then decide whether that move counts as a solution, so the job
    // is checked against the engine's own answer, not the suite's.
    for (const auto& r : records) {
        const std::string best = stockfishBestMove(r.fen());
        ASSERT_FALSE(best.empty()) << r.fen();
        const auto m = epd::scoredMoves(r);
        expectedSolved.push_back(solves(m, best));
        expected += expectedSolved.back();
    }
    // The host's level is saved before the job and compared byte for byte afterwards. This checks
    // that the job puts back the level it changes for its searches.
    LEVEL before{};
    host_->getLevel(&before);
    EpdAnalysis job(*ctl_, *host_, records, depthLevel());
    ASSERT_TRUE(run(job));
    const auto& s = job.summary();
    ASSERT_EQ(s.positions(), 8);
    EXPECT_EQ(s.solved(), expected);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(s.results[i].solved, expectedSolved[i]) << records[i].id();
        const auto& written = job.records()[i];
        // find returns null when an operation is absent. Every written record must carry ce and
        // pv, and acs exactly when the position counted as solved.
        EXPECT_TRUE(written.find("ce") && written.find("pv")) << epd::writeRecord(written);
        EXPECT_EQ(written.find("acs") != nullptr, s.results[i].solved);
    }
    // WAC.001 is mate in 2 for the side to move.
    EXPECT_EQ(job.records()[0].operand("ce"), "32764");
    LEVEL after{};
    host_->getLevel(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_FALSE(ctl_->hasState(STATE_ANALYZING));
}

TEST_F(AnalysisEngineTest, GameAnalysisMarksTheBlunderOnly) {
    loadPgn(kScholar);
    GameAnalysisOptions o;
    o.level = depthLevel();
    o.deltaCentipawns = 150;
    o.asVariations = true;
    o.logFile = dir_ / "analysis.log";
    GameAnalysis job(*ctl_, *host_, o);
    ASSERT_TRUE(run(job)) << job.error();
    std::vector<int> annotatedPlies;
    for (const auto& v : job.verdicts())
        if (v.annotated) annotatedPlies.push_back(v.ply);
    // Plies count from 0: 1. e4 is ply 0, so 3...Nf6 is ply 5.
    EXPECT_EQ(annotatedPlies, std::vector<int>{5});
    // stats(true) holds White's four moves (e4, Bc4, Qh5, Qxf7#) and stats(false) holds Black's
    // three.
    EXPECT_EQ(job.stats(true).moves, 4);
    EXPECT_EQ(job.stats(false).moves, 3);
    EXPECT_EQ(job.stats(false).classes[5], 1);  // the blunder
    EXPECT_GE(job.stats(false).largestPawns, 10.0);
    EXPECT_GE(job.stats(true).agreed, 1);  // 4. Qxf7# at least
    std::string note;
    IPartitur4* game = ctl_->game();
    std::string pgn;
    game->get_PGN(&pgn);
    EXPECT_NE(pgn.find("Nf6 {"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("("), std::string::npos) << pgn;  // the engine's line as a variation
    std::ifstream in(o.logFile);
    std::stringstream log;
    log << in.rdbuf();
    // The log writes the game's tags, then a line starting "; 3... " for the judged Black move,
    // then a completion line.
    EXPECT_NE(log.str().find("[White \"w\"]\n"), std::string::npos);
    EXPECT_NE(log.str().find("; 3... "), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("; Analysis completed"), std::string::npos);
}

TEST_F(AnalysisEngineTest, OneSideOnlyJudgesThatSidesMoves) {
    loadPgn(kScholar);
    GameAnalysisOptions o;
    o.level = depthLevel();
    o.deltaCentipawns = 150;
    o.sides = GameAnalysisOptions::BlackOnly;
    // With firstMove 2, Black's 1...e5 (ply 1) comes before the first judged move, so only plies 3
    // and 5 remain.
    o.firstMove = 2;
    GameAnalysis job(*ctl_, *host_, o);
    ASSERT_TRUE(run(job)) << job.error();
    std::vector<int> plies;
    for (const auto& v : job.verdicts()) plies.push_back(v.ply);
    EXPECT_EQ(plies, (std::vector<int>{3, 5}));  // 2...Nc6 and 3...Nf6
    EXPECT_EQ(job.stats(true).moves, 0);
    EXPECT_EQ(job.annotated(), 1);
}

TEST_F(AnalysisEngineTest, CancellingRestoresPositionLevelAndClocks) {
    loadPgn(kScholar);
    ASSERT_TRUE(ctl_->goToMove(2));  // after 2. Bc4
    // Saves the move count, the level and the clocks. Cancelling must restore all of them, and
    // must also bring back the current move index 2.
    std::int32_t count = 0, ix = 0;
    ctl_->game()->Count(&count);
    LEVEL level{};
    host_->getLevel(&level);
    CLOCKS clocks{};
    host_->getClocks(&clocks);
    GameAnalysisOptions o;
    // Depth 18 makes each step long enough for cancel() to arrive mid-run, after at least two
    // steps have finished.
    o.level = depthLevel(18);
    GameAnalysis job(*ctl_, *host_, o);
    bool finished = false, cancelled = false;
    QObject::connect(&job, &GameAnalysis::finished, [&](bool c) {
        finished = true;
        cancelled = c;
    });
    int steps = 0;
    QObject::connect(&job, &GameAnalysis::progress, [&](int done, int) { steps = done; });
    ASSERT_TRUE(job.start());
    ASSERT_TRUE(apartment_->pumpUntil([&] { return steps >= 2; }, std::chrono::minutes(3)));
    job.cancel();
    // As with the database job, finished must have been emitted inside cancel(), because no events
    // are pumped in between.
    EXPECT_TRUE(finished && cancelled);
    EXPECT_FALSE(ctl_->hasState(STATE_ANALYZING | STATE_COMPUTING));
    std::int32_t countAfter = 0;
    ctl_->game()->Count(&countAfter);
    ctl_->game()->get_CurrentMoveIndex(&ix);
    EXPECT_EQ(countAfter, count);
    EXPECT_EQ(ix, 2);
    LEVEL levelAfter{};
    host_->getLevel(&levelAfter);
    EXPECT_EQ(std::memcmp(&level, &levelAfter, sizeof level), 0);
    CLOCKS clocksAfter{};
    host_->getClocks(&clocksAfter);
    EXPECT_EQ(clocksAfter.wtime, clocks.wtime);
    EXPECT_EQ(clocksAfter.btime, clocks.btime);
    // The engine is usable again: a later search is not mistaken for the job's.
    apartment_->pump(std::chrono::milliseconds(200));
    // After a short event pump, a new search must start. It is stopped again at once.
    EXPECT_TRUE(ctl_->startCompute(false));
    ctl_->stopCompute(false, true);
}

TEST_F(AnalysisEngineTest, PositionAnalysisKeepsToTheChosenMoves) {
    const std::string fen = "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1";
    ASSERT_TRUE(ctl_->loadPosition(fen));
    host_->putLevel(depthLevel(6));
    // All legal moves of the position. movesToSkip turns the checked moves and the choice into the
    // list the job leaves out.
    const auto legal = legalMoves(fen);
    struct Case {
        MoveChoice choice;
        std::vector<std::string> checked;
        bool firstIsQg6;
    } cases[] = {{MoveChoice::All, {}, true},
                 {MoveChoice::AllBut, {"g3g6"}, false},
                 {MoveChoice::Only, {"e5f7"}, false}};
    for (const auto& c : cases) {
        std::string error;
        const auto skip = movesToSkip(legal, c.checked, c.choice, &error);
        ASSERT_TRUE(skip) << error;
        // All three cases log to the same position.log, which is checked afterwards for the FEN.
        PositionAnalysis job(*ctl_, *skip, dir_ / "position.log");
        ASSERT_TRUE(run(job)) << job.error();
        ASSERT_FALSE(job.line().empty());
        EXPECT_EQ(job.line().front() == "Qg6", c.firstIsQg6) << job.line().front();
        if (c.choice == MoveChoice::Only) {
            EXPECT_EQ(job.line().front(), "Nxf7+");
        }
    }
    std::ifstream in(dir_ / "position.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find(fen), std::string::npos);
}

// A suite mixing variants: each record switches the game and Stockfish to its own
// variant, and the Chess960 mate (the king already on g1, only the rook moves) is
// found as castling whether the record names the rook by file or as X-FEN.
TEST_F(AnalysisEngineTest, SuiteSwitchesEachRecordToItsVariant) {
    // Record 0 names the castling rook by its file (H); record 2 uses K with the king already on
    // g1, as X-FEN does. Record 1 is a standard position with the king on e1, and it accepts O-O
    // or Rf1.
    const char* lines[] = {
        "4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - bm O-O; id \"file\";",
        "4rkr1/4p1p1/8/8/8/8/6PP/4K2R w K - bm O-O Rf1; id \"normal\";",
        "4rkr1/4p1p1/8/8/8/8/6PP/6KR w K - bm O-O; id \"xfen\";",
    };
    std::vector<epd::Record> records;
    for (const char* l : lines) {
        std::string error;
        auto r = epd::parseRecord(l, &error);
        ASSERT_TRUE(r) << l << ": " << error;
        records.push_back(*r);
    }
    EpdAnalysis job(*ctl_, *host_, records, depthLevel());
    bool normalSeenAsNormal = false;
    QObject::connect(&job, &EpdAnalysis::positionDone, [&](int i, const PositionResult&) {
        // Records whether both the host and the game were in standard chess while record 1 was
        // being handled. After the run the host plays Chess960 again, because the last record is a
        // Chess960 one.
        if (i == 1) normalSeenAsNormal = !host_->playsChess960() && !isChess960Game(ctl_->game());
    });
    ASSERT_TRUE(run(job)) << job.error();
    const auto& s = job.summary();
    ASSERT_EQ(s.positions(), 3);
    for (int i : {0, 2}) {
        const auto& r = s.results[static_cast<std::size_t>(i)];
        EXPECT_TRUE(r.solved) << r.id;
        // Only the first three characters are compared, so a suffix such as a mate sign does not
        // matter.
        EXPECT_EQ(r.move.substr(0, 3), "O-O") << r.id;
        EXPECT_EQ(job.records()[static_cast<std::size_t>(i)].operand("ce"), "32766")
            << r.id;  // mate in one
    }
    EXPECT_TRUE(s.results[1].solved);
    EXPECT_TRUE(normalSeenAsNormal);
    EXPECT_TRUE(host_->playsChess960());
}

// A Chess960 game's castling is read as played and as the engine's choice alike.
TEST_F(AnalysisEngineTest, GameAnalysisOfAChess960Game) {
    // The king already stands on g1, so 1. O-O moves only the rook and gives mate. It is White's
    // one move, and the engine must choose it too.
    loadPgn(
        "[Event \"t\"]\n[White \"w\"]\n[Black \"b\"]\n[Result \"1-0\"]\n"
        "[Variant \"Chess960\"]\n[FEN \"4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - 0 1\"]\n\n"
        "1. O-O# 1-0\n");
    ASSERT_TRUE(isChess960Game(ctl_->game()));
    GameAnalysisOptions o;
    o.level = depthLevel(6);
    GameAnalysis job(*ctl_, *host_, o);
    ASSERT_TRUE(run(job)) << job.error();
    EXPECT_TRUE(host_->playsChess960());
    EXPECT_EQ(job.stats(true).moves, 1);
    EXPECT_EQ(job.stats(true).agreed, 1);
    ASSERT_EQ(job.verdicts().size(), 1u);
    EXPECT_EQ(job.verdicts()[0].played.substr(0, 3), "O-O");
    EXPECT_EQ(job.verdicts()[0].best.substr(0, 3), "O-O");
}

// Analysing a Chess960 game's position: the castling offered for choosing and the
// engine's line both read as Chess960.
TEST_F(AnalysisEngineTest, PositionAnalysisOfAChess960Game) {
    ASSERT_TRUE(ctl_->loadPosition("4rkr1/4p1p1/8/8/8/8/6PP/6KR w H - 0 1"));
    ASSERT_TRUE(isChess960Game(ctl_->game()));
    host_->putLevel(depthLevel(6));
    std::string fen;
    ctl_->game()->get_Position(&fen);
    const auto legal = legalMoves(fen, true);
    std::string error;
    // g1h1, the king onto its own rook's square, is castling in Chess960 form. Choosing only that
    // move leaves every other legal move to be skipped.
    const auto skip = movesToSkip(legal, {"g1h1"}, MoveChoice::Only, &error);
    ASSERT_TRUE(skip) << error;
    EXPECT_EQ(skip->size() + 1, legal.size());
    PositionAnalysis job(*ctl_, *skip);
    ASSERT_TRUE(run(job)) << job.error();
    EXPECT_TRUE(host_->playsChess960());
    ASSERT_FALSE(job.line().empty());
    EXPECT_EQ(job.line().front().substr(0, 3), "O-O");
}

TEST_F(AnalysisEngineTest, CommandLineSuiteOfTwenty) {
    const auto file = testdata::sharedData("epd/sarona-EPD-sets/wac.epd");
    ZW_NEED_SHARED_DATA(file);
    {
        std::ifstream in(file);
        std::ofstream out(dir_ / "wac20.epd");
        std::string line;
        // Copies at most the first 20 lines of the suite. A shorter file gives fewer positions,
        // and the count check below fails.
        for (int i = 0; i < 20 && std::getline(in, line); ++i) out << line << "\n";
    }
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir_.string()));
    p.start(QString::fromStdString(std::string(ZW_STAGE_DIR) + "/zwanalyse"),
            {"--epd", "wac20.epd", "--engine", "exe:/usr/games/stockfish:16", "--depth", "6",
             "--threads", "1", "--out", "result.epd", "--summary"});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string out = p.readAllStandardOutput().toStdString();
    std::istringstream lines(out);
    std::string line;
    int positions = 0, solved = 0;
    // Each line of output is either one position's line, starting with its WAC id, or the final
    // "positions N solved S seconds X" line. The summary's S is compared with the count of "
    // solved " lines seen so far, so the summary must come after every position line.
    while (std::getline(lines, line)) {
        if (line.rfind("positions ", 0) == 0) {
            int n = -1, s = -1;
            double secs = -1;
            ASSERT_EQ(
                std::sscanf(line.c_str(), "positions %d solved %d seconds %lf", &n, &s, &secs), 3)
                << line;
            EXPECT_EQ(n, 20);
            EXPECT_EQ(s, solved);
            EXPECT_GE(secs, 0);
            continue;
        }
        ++positions;
        EXPECT_EQ(line.rfind("WAC.0", 0), 0u) << line;
        if (line.find(" solved ") != std::string::npos) ++solved;
    }
    EXPECT_EQ(positions, 20) << out;
    // More than half of the twenty positions must be solved at depth 6.
    EXPECT_GT(solved, 10) << out;
    const auto result = epd::readSuiteFile((dir_ / "result.epd").string());
    EXPECT_EQ(result.records.size(), 20u);
    EXPECT_TRUE(result.errors.empty());
    int summaries = 0;
    // --summary must leave exactly one file whose name starts with wac20-results- in the test
    // folder.
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind("wac20-results-", 0) == 0) ++summaries;
    EXPECT_EQ(summaries, 1);

    // Usage errors: no limit of the search, a node count, a missing engine.
    for (QStringList args :
         {QStringList{"--epd", "wac20.epd", "--engine", "exe:/usr/games/stockfish"},
          QStringList{"--epd", "wac20.epd", "--engine", "exe:/usr/games/stockfish", "--nodes",
                      "1000"},
          QStringList{"--epd", "wac20.epd", "--engine", "exe:/no/such/engine", "--depth", "2"}}) {
        QProcess bad;
        bad.setWorkingDirectory(QString::fromStdString(dir_.string()));
        bad.start(QString::fromStdString(std::string(ZW_STAGE_DIR) + "/zwanalyse"), args);
        ASSERT_TRUE(bad.waitForFinished(60000));
        // Every usage error must end with exit code 2 within one minute.
        EXPECT_EQ(bad.exitCode(), 2) << args.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace zw::analysis
