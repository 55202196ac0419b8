// zwanalyse: test suites and games analysed by an engine without a display.
#include <QCoreApplication>
#include <QEventLoop>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_argument.h"
#include "zw/analysis/database_analysis.h"
#include "zw/analysis/epd_analysis.h"
#include "zw/analysis/game_analysis.h"
#include "zw/atomic_file.h"
#include "zw/controller/game_record_io.h"
#include "zw/engine/level_ms.h"
#include "zw/epd/epd.h"
#include "zw/persist_stream.h"
#include "zw/program_help.h"
#include "zw/qt/qt_apartment.h"

namespace fs = std::filesystem;
using namespace zw;

namespace {

// Program name, usage and help text, shared by answerHelpOrVersion in main and by usage() below.
constexpr zw::program::Text kProgram{
    "zwanalyse",
    "usage: zwanalyse --epd SUITE.epd --engine ENGINE (--movetime S | --depth D)\n"
    "                 [--threads N] [--out RESULT.epd] [--summary]\n"
    "       zwanalyse --pgn GAMES.pgn --engine ENGINE (--movetime S | --depth D)\n"
    "                 [--delta PAWNS] --out OUT.pgn\n",
    "Analyses the positions of an EPD test suite, or the moves of PGN games, with\n"
    "an engine through the engine adapter; no display is needed.\n"
    "\n"
    "ENGINE is a profile key of relayon.ini in the profile folder (--profiles), or\n"
    "exe:PATH[ ARGS][:PROTOCOL] for an executable without a profile (PROTOCOL 1:\n"
    "WinBoard, the default; 2: WinBoard with protover 2; 16: UCI).\n"
    "\n"
    "  --epd FILE      a test suite: one line per position, \"ID solved|unsolved|\n"
    "                  not-scored MOVE SECONDS\", then \"positions N solved N seconds S\"\n"
    "  --pgn FILE      games (PGN or a library database): every move compared\n"
    "                  with the engine's choice; ends with\n"
    "                  \"games N moves N annotated N\"\n"
    "  --movetime S    seconds per position (fractions allowed)\n"
    "  --depth D       a fixed search depth instead (reproducible results)\n"
    "  --nodes N       not offered: the engine adapter has no node limit\n"
    "  --threads N     search threads of an exe: UCI engine\n"
    "  --delta PAWNS   moves losing less are not annotated (default 0: all)\n"
    "  --out FILE      the annotated suite or games; a .pgn is replaced, a\n"
    "                  library database (.tdb) gets the games added\n"
    "  --summary       also the suite's summary with its time-to-solve matrix,\n"
    "                  written beside the suite with the time in its name\n"
    "  --profiles DIR  the folder of relayon.ini\n"
    "\n"
    "Exit status: 0 done, 1 the engine or a file failed, 2 usage error.\n"};

// Returns whatever usageError returns; the help text documents exit status 2 for usage errors.
int usage(const char* why) {
    return zw::program::usageError(kProgram, why);
}

// Exit status 1 is reserved for failures of the engine or of a file, as the help text states.
int fail(const std::string& why) {
    std::fprintf(stderr, "zwanalyse: %s\n", why.c_str());
    return 1;
}

// Reads the whole file in binary mode; it returns false only when the file cannot be opened.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// --movetime and --depth each reset level, so the last one given wins; haveLevel records that one
// of them was given. threads 0 means no thread option is sent, and deltaCentipawns holds the
// --delta value in pawns times 100.
struct Options {
    std::string epd, pgn, engine, out, profiles;
    LEVEL level{};
    bool haveLevel = false, summary = false;
    int threads = 0;
    int deltaCentipawns = 0;
};

// Returns true only when the job started and then emitted finished with cancelled false; a job
// whose start() fails returns false without the event loop ever running.
template <typename Job>
bool runJob(Job& job) {
    QEventLoop loop;
    bool cancelled = true;
    QObject::connect(&job, &Job::finished, &loop, [&](bool c) {
        cancelled = c;
        loop.quit();
    });
    if (!job.start()) return false;
    loop.exec();
    return !cancelled;
}

// Suite parse errors are printed but do not stop the run; only a suite with no records at all
// fails. One result line is printed per position as each one completes.
int runSuite(const Options& o, GameController& ctl, EngineHost& host) {
    const epd::Suite suite = epd::readSuiteFile(o.epd);
    for (const auto& e : suite.errors)
        std::fprintf(stderr, "zwanalyse: %s:%d: %s\n", o.epd.c_str(), e.line, e.message.c_str());
    if (suite.records.empty()) return fail("no positions in " + o.epd);
    analysis::EpdAnalysis job(ctl, host, suite.records, o.level);
    QObject::connect(
        &job, &analysis::EpdAnalysis::positionDone, [&](int i, const analysis::PositionResult& r) {
            const std::string id =
                r.id.empty() ? "line" + std::to_string(suite.lines[static_cast<std::size_t>(i)])
                             : r.id;
            const char* verdict = !r.scored ? "not-scored" : r.solved ? "solved" : "unsolved";
            // Solve time is printed in seconds with two decimals, so solveMs 1534 prints as 1.53;
            // positions that were not solved print "-" instead.
            if (r.solved)
                std::printf("%s %s %s %.2f\n", id.c_str(), verdict,
                            r.move.empty() ? "-" : r.move.c_str(), r.solveMs / 1000.0);
            else
                std::printf("%s %s %s -\n", id.c_str(), verdict,
                            r.move.empty() ? "-" : r.move.c_str());
            // Flushed per line so that progress shows at once even when stdout is a pipe or a
            // file.
            std::fflush(stdout);
        });
    if (!runJob(job)) return fail(job.error().empty() ? "the analysis stopped" : job.error());
    const auto& s = job.summary();
    // Only solved positions count toward the total, accumulated as long long; for example, solves
    // of 1500 and 250 ms print as "seconds 1.75".
    long long ms = 0;
    for (const auto& r : s.results)
        if (r.solved) ms += r.solveMs;
    if (!o.out.empty()) {
        std::string text;
        // The output is built from the job's own records, after the analysis has run, one record
        // per line, and written in a single atomic step.
        for (const auto& r : job.records()) text += epd::writeRecord(r) + "\n";
        if (writeFileAtomically(o.out, text) != S_OK) return fail("cannot write " + o.out);
    }
    if (o.summary) {
        // The summary path is derived from the suite's path and the current time, so each run
        // writes a new summary file.
        const fs::path path = analysis::summaryPath(o.epd, std::chrono::system_clock::now());
        if (analysis::writeSummary(path, s) != S_OK) return fail("cannot write " + path.string());
        std::fprintf(stderr, "zwanalyse: summary in %s\n", path.c_str());
    }
    std::printf("positions %d solved %d seconds %.2f\n", s.positions(), s.solved(), ms / 1000.0);
    return 0;
}

// The comparison ignores case, so "games.PGN" counts as PGN, while ".tdb" does not.
bool isPgn(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pgn";
}

// The games go through the same database run as the program's own: a PGN output
// is built in the private folder and then replaces OUT in one step; a library
// database output gets the games added, as the program's run does.
int runGames(const Options& o, GameController& ctl, EngineHost& host, const fs::path& tmp) {
    const bool pgnOut = isPgn(o.out);
    // A PGN output is first built in the private folder and copied over OUT afterwards; any other
    // output is handed to the job directly, so the games are added to it in place.
    const fs::path target = pgnOut ? tmp / "analysed.pgn" : fs::path(o.out);
    analysis::DatabaseAnalysisOptions options;
    options.databases = {o.pgn};
    options.output = target;
    options.game.level = o.level;
    options.game.deltaCentipawns = o.deltaCentipawns;
    if (pgnOut) {
        std::error_code ec;
        // The final copy would overwrite the games being read, so the run is refused when OUT
        // already exists and is the same file as the input; if either filesystem check reports an
        // error, the result is false and the run goes ahead.
        if (fs::exists(o.out, ec) && fs::equivalent(o.out, o.pgn, ec))
            return fail("the output cannot be the games read: " + o.out);
    }
    analysis::DatabaseAnalysis job(ctl, host, std::move(options));
    // Per-game progress goes to stderr, which leaves stdout with only the closing summary line.
    QObject::connect(&job, &analysis::DatabaseAnalysis::gameStarted,
                     [](int n, const QString&, const QString& players) {
                         std::fprintf(stderr, "zwanalyse: game %d: %s\n", n,
                                      players.toUtf8().constData());
                     });
    // This loop is built here rather than through runJob because the output copy below has to
    // happen even after a cancel or a failure.
    QEventLoop loop;
    bool cancelled = true;
    QObject::connect(&job, &analysis::DatabaseAnalysis::finished, &loop, [&](bool c) {
        cancelled = c;
        loop.quit();
    });
    if (!job.start()) return fail(job.error());
    loop.exec();
    // Games finished before a failure are kept.
    if (pgnOut) {
        std::string text;
        if (!readFile(target.string(), text) || writeFileAtomically(o.out, text) != S_OK)
            return fail("cannot write " + o.out);
    }
    // The run fails when it was cancelled or the job reports an error, but only after the partial
    // output has been copied.
    if (cancelled || !job.error().empty())
        return fail(job.error().empty() ? "the analysis stopped" : job.error());
    // The game count printed is the analysed games plus the skipped ones.
    std::printf("games %d moves %d annotated %d\n", job.gamesAnalysed() + job.gamesSkipped(),
                job.movesAnalysed(), job.movesAnnotated());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A result of 0 or more means help or version was requested and has already been answered.
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances i past the value. An option given last with no value gets an empty string,
        // which the numeric checks reject and which the path checks further down treat as not
        // given.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        // Accepts only a complete decimal number from 1 to max, so "0", "12x" and "" all give -1;
        // an overflow clamps to a value above max, which is rejected too.
        auto positive = [](const std::string& t, long long max) {
            char* end = nullptr;
            const long long v = std::strtoll(t.c_str(), &end, 10);
            return (t.empty() || *end || v < 1 || v > max) ? -1LL : v;
        };
        if (a == "--epd") {
            o.epd = value();
        } else if (a == "--pgn") {
            o.pgn = value();
        } else if (a == "--engine") {
            o.engine = value();
        } else if (a == "--out") {
            o.out = value();
        } else if (a == "--profiles") {
            o.profiles = value();
        } else if (a == "--summary") {
            o.summary = true;
        } else if (a == "--movetime") {
            const std::string t = value();
            char* end = nullptr;
            const double s = std::strtod(t.c_str(), &end);
            o.level = LEVEL{};
            o.level.mode = LEVEL_TIME_PER_MOVE;
            // "1.5" becomes 1500 ms, while "0.0004" rounds to 0 ms and is rejected; the !(s > 0)
            // test also rejects NaN.
            if (t.empty() || *end || !(s > 0) ||
                !setLevelTime1Ms(o.level, std::llround(s * 1000)) || levelTime1Ms(o.level) == 0)
                return usage("bad --movetime (seconds, at least 0.001)");
            o.haveLevel = true;
        } else if (a == "--depth") {
            const long long d = positive(value(), 200);
            if (d < 0) return usage("bad --depth (1 to 200)");
            o.level = LEVEL{};
            o.level.mode = LEVEL_DEPTH;
            // The cast is safe because the value was already limited to 200, well within int16.
            o.level.depth1 = static_cast<std::int16_t>(d);
            o.haveLevel = true;
        } else if (a == "--nodes") {
            return usage(
                "--nodes is not offered: the engine adapter has no node limit; use --depth");
        } else if (a == "--threads") {
            o.threads = static_cast<int>(positive(value(), 1024));
            if (o.threads < 0) return usage("bad --threads");
        } else if (a == "--delta") {
            const std::string t = value();
            char* end = nullptr;
            const double p = std::strtod(t.c_str(), &end);
            // Accepts 0 to 300 pawns, and NaN fails the !(p >= 0) test; for example, 0.25 becomes
            // 25 centipawns.
            if (t.empty() || *end || !(p >= 0) || p > 300) return usage("bad --delta (pawns)");
            o.deltaCentipawns = static_cast<int>(std::lround(p * 100));
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    // Equal emptiness means either both options were given or neither was; exactly one is
    // required.
    if (o.epd.empty() == o.pgn.empty()) return usage("one of --epd and --pgn");
    if (o.engine.empty()) return usage("--engine is needed");
    if (!o.haveLevel) return usage("--movetime or --depth is needed");
    // --out is required only for games; for a suite it is optional.
    if (!o.pgn.empty() && o.out.empty()) return usage("--out is needed with --pgn");

    // mkdtemp creates a uniquely named folder that only the owner can use. Cleanup removes it on
    // every return from main after this point, including the early failures.
    char tmpl[] = "/tmp/zwanalyse.XXXXXX";
    const char* tmp = mkdtemp(tmpl);
    if (!tmp) return fail("cannot create a private folder");
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{tmp};

    std::map<std::string, std::string> extra;
    if (o.threads > 0)
        extra["InitString"] = "setoption name Threads value " + std::to_string(o.threads) + "\\n";
    probe::EngineProfile profile;
    if (!probe::engineProfile(o.engine, o.profiles, tmp, "analyse", "", "zwanalyse", profile,
                              extra))
        return usage("bad engine");

    static char name[] = "zwanalyse";
    int qargc = 1;
    char* qargv[] = {name, nullptr};
    // name is static and qargc outlives app, because QCoreApplication keeps the argc and argv it
    // was given.
    QCoreApplication app(qargc, qargv);
    auto getClassObject = probe::loadAdapter("zwanalyse");
    if (!getClassObject) return 1;
    ComPtr<IClassFactory> factory;
    if (failed(getClassObject(CLSID_CChessRelayon6, IClassFactory::IID, factory.putVoid())))
        return fail("the adapter has no engine class");
    ComPtr<IChessEngine2> engine2;
    // The status returned by createInstance is not checked; a null engine2 is caught on the next
    // line instead.
    factory->createInstance(nullptr, IChessEngine2::IID, engine2.putVoid());
    if (!engine2) return fail("cannot create the engine object");
    engine2.as<IPersistStreamInit>()->InitNew();

    auto apartment = QtApartment::create();
    int rc = 1;
    {
        EngineHost host(apartment);
        EngineSetup setup;
        setup.profileDir = profile.dir;
        setup.level = o.level;
        if (host.attach(ComPtr<IChessEngine>(engine2.get()),
                        EngineChoice{CLSID_CChessRelayon6.toString(), profile.key}, setup) != S_OK)
            return fail("the engine did not start: " + host.lastError());
        ComPtr<IPartitur4> game = createGame();
        GameController ctl(host, game);
        ctl.setPlayMode(MODE_PLAYER, MODE_PLAYER);
        rc = o.epd.empty() ? runGames(o, ctl, host, tmp) : runSuite(o, ctl, host);
        // The engine is released while host is still alive, before the block ends and destroys it.
        host.release();
    }
    return rc;
}
