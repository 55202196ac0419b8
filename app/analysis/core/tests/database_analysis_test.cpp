// Games of databases analysed into an output database, and the opening book
// option, with Stockfish at a fixed depth.
#include "zw/analysis/database_analysis.h"

#include <sys/wait.h>

#include <cstdlib>

#include "analysis_engine_fixture.h"
#include "zw/books/book_session.h"
#include "zw/databases/database_doc.h"
#include "zw/partitur/partitur.h"

namespace zw::analysis {
namespace {

// 3...Nf6?? and 2...Ke7?? allow mate in one; nothing else loses.
constexpr const char* kTwoGames =
    "[Event \"one\"]\n[White \"w1\"]\n[Black \"b1\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"two\"]\n[White \"w2\"]\n[Black \"b2\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Qh5 Ke7 3. Qxe5# 1-0\n";

struct ReadBack {
    std::string white, pgn;
    int annotations = 0;
};

// Opens the database at path and walks its games in stored order with findFirst/findNext until the
// result is no longer TAVX_OK, reading each game into a CPartitur. If the open fails, the test is
// marked failed and an empty vector is returned, so a caller's size check fails instead of
// crashing.
std::vector<ReadBack> readBack(const fs::path& path) {
    std::vector<ReadBack> out;
    db::OpenResult r = db::openDatabase(path);
    EXPECT_TRUE(r.doc) << r.error.message();
    if (!r.doc) return out;
    for (int rc = r.doc->findFirst(false); rc == TAVX_OK; rc = r.doc->findNext(false)) {
        CPartitur g;
        EXPECT_TRUE(r.doc->loadGame(0, g)) << r.doc->lastError().message();
        ReadBack b;
        g.get_White(&b.white);
        g.get_PGN(&b.pgn);
        // A move counts as annotated only if it has a non-empty note. For kTwoGames each game
        // should end up with exactly one, the losing move.
        std::int32_t count = 0;
        g.Count(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            std::string note;
            if (g.get_Annotations(i, &note) == S_OK && !note.empty()) ++b.annotations;
        }
        out.push_back(b);
    }
    return out;
}

class DatabaseAnalysisTest : public AnalysisEngineTest {
  protected:
    // Rewrites games.pgn with kTwoGames on every call, so each case starts from the same two
    // games. The analysis uses the fixture's fixed depth, a 150 centipawn threshold and games.log
    // in the test folder; callers choose only the output path.
    DatabaseAnalysisOptions options(const fs::path& output) {
        std::ofstream(dir_ / "games.pgn") << kTwoGames;
        DatabaseAnalysisOptions o;
        o.databases = {dir_ / "games.pgn"};
        o.output = output;
        o.game.level = depthLevel();
        // The mates allowed by Nf6 and Ke7 go far past 150 centipawns. The test expects exactly
        // those two moves to be annotated.
        o.game.deltaCentipawns = 150;
        o.game.logFile = dir_ / "games.log";
        return o;
    }
};

TEST_F(DatabaseAnalysisTest, GamesAreAnalysedIntoTheOutputDatabase) {
    // The window gets a game of its own, with White "mine", before the runs. After each run the
    // test checks that this game came back, not the last one analysed.
    loadPgn("[White \"mine\"]\n\n1. d4 d5 *\n");
    struct Case {
        const char* name;
        const char* before;  // the output's text before the run; null: no file
    } cases[] = {
        {"out.pgn", nullptr}, {"out.tdb", nullptr}, {"kept.pgn", "[White \"old\"]\n\n1. c4 *\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only cases with before text create the file beforehand; the others check that the job
        // creates the output itself.
        if (c.before) std::ofstream(dir_ / c.name) << c.before;
        DatabaseAnalysis job(*ctl_, *host_, options(dir_ / c.name));
        std::vector<QString> started;
        // The third argument of gameStarted is the "White - Black" text. Collecting it checks that
        // both games started, in source order.
        QObject::connect(
            &job, &DatabaseAnalysis::gameStarted,
            [&](int, const QString&, const QString& players) { started.push_back(players); });
        ASSERT_TRUE(run(job)) << job.error();
        EXPECT_TRUE(job.error().empty()) << job.error();
        EXPECT_EQ(started, (std::vector<QString>{"w1 - b1", "w2 - b2"}));
        EXPECT_EQ(job.gamesAnalysed(), 2);
        EXPECT_EQ(job.movesAnnotated(), 2);
        auto games = readBack(dir_ / c.name);
        if (c.before) {  // the games already there stay first
            ASSERT_FALSE(games.empty());
            EXPECT_EQ(games.front().white, "old");
            games.erase(games.begin());
        }
        ASSERT_EQ(games.size(), 2u);
        EXPECT_EQ(games[0].white, "w1");
        EXPECT_EQ(games[0].annotations, 1);
        // "Nf6 {" shows that the note is written as a comment directly after the losing move in
        // the stored PGN.
        EXPECT_NE(games[0].pgn.find("Nf6 {"), std::string::npos) << games[0].pgn;
        EXPECT_EQ(games[1].white, "w2");
        EXPECT_EQ(games[1].annotations, 1);
        EXPECT_NE(games[1].pgn.find("Ke7 {"), std::string::npos) << games[1].pgn;
        // The window has its own game back, and the engine is free.
        std::string white;
        ctl_->game()->get_White(&white);
        EXPECT_EQ(white, "mine");
        EXPECT_FALSE(ctl_->hasState(STATE_ANALYZING | STATE_COMPUTING));
    }
    // The log is read once, after all three cases. Finding the second game's White tag shows that
    // each game's headers reach the log.
    std::ifstream in(dir_ / "games.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("[White \"w2\"]"), std::string::npos) << log.str();
}

// The command line runs the same database analysis: a PGN output is replaced
// whole, a library database gets the games, and the games read are never the output.
TEST_F(DatabaseAnalysisTest, CommandLineGamesIntoPgnAndLibrary) {
    std::ofstream(dir_ / "games.pgn") << kTwoGames;
    // Runs the staged command-line tool in the test folder with the same source, engine, depth and
    // single thread, plus the case's extra arguments. It waits up to 300000 ms (five minutes),
    // captures standard output when asked and returns the exit code.
    auto zwanalyse = [&](const QStringList& args, std::string* out) {
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(dir_.string()));
        p.start(
            QString::fromStdString(std::string(ZW_STAGE_DIR) + "/zwanalyse"),
            QStringList{"--pgn", "games.pgn", "--engine", "exe:/usr/games/stockfish:16", "--depth",
                        QString::number(kDepth), "--threads", "1", "--delta", "1.5"} +
                args);
        EXPECT_TRUE(p.waitForFinished(300000));
        if (out) *out = p.readAllStandardOutput().toStdString();
        return p.exitCode();
    };
    struct Case {
        const char* name;
        const char* before;  // the output's text before the run; null: no file
    } cases[] = {{"old.pgn", "[White \"old\"]\n\n1. c4 *\n"}, {"cli.tdb", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) std::ofstream(dir_ / c.name) << c.before;
        std::string out;
        ASSERT_EQ(zwanalyse({"--out", c.name}, &out), 0) << out;
        int games = -1, moves = -1, annotated = -1;
        // rfind takes the last "games " in the output, so only the final summary such as "games 2
        // moves 12 annotated 2" is parsed.
        const auto last = out.rfind("games ");
        ASSERT_NE(last, std::string::npos) << out;
        // A return value of 3 proves the line had exactly this shape and that all three numbers
        // were read.
        ASSERT_EQ(std::sscanf(out.c_str() + last, "games %d moves %d annotated %d", &games, &moves,
                              &annotated),
                  3)
            << out;
        EXPECT_EQ(games, 2);
        EXPECT_EQ(moves, 12);  // 7 plies and 5 plies
        EXPECT_EQ(annotated, 2);
        const auto back = readBack(dir_ / c.name);
        ASSERT_EQ(back.size(), 2u);  // the old PGN game is gone, not kept before them
        EXPECT_EQ(back[0].white, "w1");
        EXPECT_EQ(back[0].annotations, 1);
        EXPECT_NE(back[0].pgn.find("Nf6 {"), std::string::npos) << back[0].pgn;
        EXPECT_EQ(back[1].annotations, 1);
        EXPECT_NE(back[1].pgn.find("Ke7 {"), std::string::npos) << back[1].pgn;
    }
    // Takes a snapshot of the source text before the two refused runs so that it can be compared
    // byte for byte afterwards.
    const std::string games = [&] {
        std::ifstream in(dir_ / "games.pgn");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    // Writing into the file that is also read must be refused with exit code 1, and so must an
    // output inside a folder that does not exist.
    EXPECT_EQ(zwanalyse({"--out", "games.pgn"}, nullptr), 1);
    EXPECT_EQ(zwanalyse({"--out", "missing-folder/out.pgn"}, nullptr), 1);
    std::ifstream in(dir_ / "games.pgn");
    std::stringstream again;
    again << in.rdbuf();
    EXPECT_EQ(again.str(), games);  // the refused runs left the games alone
}

TEST_F(DatabaseAnalysisTest, RefusesWhatCannotWork) {
    struct Case {
        const char* what;
        // Each case changes one thing in otherwise valid options, so the refusal can be traced to
        // that one change.
        std::function<void(DatabaseAnalysisOptions&)> change;
    } cases[] = {
        {"the output is a source", [&](auto& o) { o.output = o.databases.front(); }},
        {"a missing database", [&](auto& o) { o.databases.push_back(dir_ / "none.pgn"); }},
        {"no output", [&](auto& o) { o.output.clear(); }},
        {"an empty database",
         [&](auto& o) {
             // Writes zero bytes: the database file exists but holds no games.
             std::ofstream(dir_ / "empty.pgn") << "";
             o.databases = {dir_ / "empty.pgn"};
         }},
        {"a log that cannot be opened",
         [&](auto& o) { o.game.logFile = dir_ / "no" / "such" / "folder.log"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh options for each case, so the changes of earlier cases do not pile up.
        DatabaseAnalysisOptions o = options(dir_ / "refused.pgn");
        c.change(o);
        DatabaseAnalysis job(*ctl_, *host_, o);
        // start() must fail at once and leave an error text, without the controller ever entering
        // the analysing state.
        EXPECT_FALSE(job.start());
        EXPECT_FALSE(job.error().empty());
        EXPECT_FALSE(ctl_->hasState(STATE_ANALYZING));
    }
}

TEST_F(DatabaseAnalysisTest, CancellingKeepsTheFinishedGamesOnly) {
    DatabaseAnalysisOptions o = options(dir_ / "part.pgn");
    // A depth of 12 makes each game take long enough that the cancel arrives while game 2 is still
    // running.
    o.game.level = depthLevel(12);
    DatabaseAnalysis job(*ctl_, *host_, o);
    bool finished = false, cancelled = false;
    QObject::connect(&job, &DatabaseAnalysis::finished, [&](bool c) {
        finished = true;
        cancelled = c;
    });
    int game = 0;
    QObject::connect(&job, &DatabaseAnalysis::gameStarted,
                     [&](int n, const QString&, const QString&) { game = n; });
    ASSERT_TRUE(job.start()) << job.error();
    // Pumps events for up to four minutes until game 2 starts; by then game 1 is complete and
    // written.
    ASSERT_TRUE(apartment_->pumpUntil([&] { return game == 2; }, std::chrono::minutes(4)));
    job.cancel();
    // No events are pumped after cancel(). So finished, with cancelled set, must already have been
    // emitted inside cancel() itself.
    EXPECT_TRUE(finished && cancelled);
    EXPECT_FALSE(ctl_->hasState(STATE_ANALYZING | STATE_COMPUTING));
    const auto games = readBack(dir_ / "part.pgn");
    // Only the completed first game is in the output; the interrupted second game is not written.
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].white, "w1");
}

TEST_F(AnalysisEngineTest, BookMovesAreNotJudged) {
    const fs::path stage(ZW_STAGE_DIR);
    ASSERT_EQ(registerServer(stage / "libfolianto.so"), S_OK);
    // The book holds 1. e4 e5 2. Bc4 Nc6, four plies that also open the analysed game.
    std::ofstream(dir_ / "book.pgn") << "[Result \"1-0\"]\n\n1. e4 e5 2. Bc4 Nc6 1-0\n";
    const fs::path book = dir_ / "book.bk";
    // The whole command is one shell string with every path in single quotes, so spaces in folder
    // names survive. The tool's output and errors go to transfol.log.
    const std::string cmd = "'" + (stage / "transfol").string() + "' --book '" + book.string() +
                            "' --new ZWSTD2 --moves 10 '" + (dir_ / "book.pgn").string() + "' >'" +
                            (dir_ / "transfol.log").string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status. WIFEXITED and WEXITSTATUS unpack it, so both a crash and
    // a non-zero exit fail the test.
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    Status s = S_OK;
    auto books = books::BookSession::create(&s);
    ASSERT_NE(books, nullptr) << std::hex << s;
    ASSERT_EQ(books->openBook(book), S_OK);
    // The controller gets only a raw pointer to the session, which books owns. It is reset to null
    // at the end, while books is still alive.
    ctl_->setBook(books.get());
    struct Case {
        bool useBook;
        int bookPlies;
        int firstJudged;
    } cases[] = {{false, 0, 0}, {true, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.useBook);
        loadPgn(kScholar);
        GameAnalysisOptions o;
        o.level = depthLevel();
        o.deltaCentipawns = 150;
        o.useBook = c.useBook;
        GameAnalysis job(*ctl_, *host_, o);
        ASSERT_TRUE(run(job)) << job.error();
        EXPECT_EQ(job.bookPlies(), c.bookPlies);
        ASSERT_FALSE(job.verdicts().empty());
        EXPECT_EQ(job.verdicts().front().ply, c.firstJudged);
        EXPECT_EQ(job.annotated(), 1);  // 3...Nf6 is out of the book either way
    }
    ctl_->setBook(nullptr);
}

}  // namespace
}  // namespace zw::analysis
