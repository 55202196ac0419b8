// The analysis job's own cost per test position: from the engine's final result
// reaching the controller to the next position's search being started, next to
// the time the engine searched. Observed from outside the job, through the
// controller's signal and its views.
// usage: analysis_bench SUITE.epd ENGINE [DEPTH]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "zw/analysis/epd_analysis.h"
#include "zw/component.h"
#include "zw/controller/game_record_io.h"
#include "zw/profile_file.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"

using namespace zw;
using Clock = std::chrono::steady_clock;

namespace {

// VIEW_IDLE opens every startCompute, VIEW_SEARCH_STARTED closes it once the
// engine was synchronised (for a new position: a new game, so a UCI engine
// clears its hash and answers "readyok") and asked to search.
struct Stamps : View {
    // Each time point is overwritten on every matching event. resultAt is set by result(), startAt
    // by the last VIEW_IDLE before a search, and searchAt by VIEW_SEARCH_STARTED.
    Clock::time_point resultAt{}, startAt{}, searchAt{};
    bool haveResult = false;
    // Per position: outside is the search start minus the result, job is the last idle minus the
    // result, start is the search start minus the last idle, and engine is the result minus the
    // previous search start.
    std::vector<double> outside, job, start, engine;  // microseconds
    static double us(Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    }
    void onUpdate(View*, int code, const Hint*) override {
        // There is no return here: the idle stamp is only kept for the following
        // VIEW_SEARCH_STARTED to pair with.
        if (code == VIEW_IDLE) startAt = Clock::now();
        if (code != VIEW_SEARCH_STARTED) return;
        searchAt = Clock::now();
        // The first search of the run has no result before it, so it yields no gap samples.
        if (haveResult) {
            outside.push_back(us(searchAt - resultAt));
            job.push_back(us(startAt - resultAt));
            start.push_back(us(searchAt - startAt));
        }
        // Clearing the flag means a second search start without a new result in between is not
        // counted again against the same result.
        haveResult = false;
    }
    void result() {
        resultAt = Clock::now();
        // The engine time is measured from the most recent search start, so it covers one whole
        // search up to its final result.
        engine.push_back(std::chrono::duration<double, std::micro>(resultAt - searchAt).count());
        haveResult = true;
    }
};

// Takes its argument by value, so the caller's vector stays unsorted; the index is truncated.
// Example: 10 samples at p 0.9 gives index 8 (0.9 times 9 is 8.1), the ninth smallest. At p 0.5 it
// gives index 4, and at p 1.0 the maximum.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: analysis_bench SUITE.epd ENGINE [DEPTH]\n");
        return 2;
    }
    // Without a third argument the depth is 4; atoi gives 0 for text that is not a number.
    const int depth = argc > 3 ? std::atoi(argv[3]) : 4;
    QCoreApplication app(argc, argv);
    char tmpl[] = "/tmp/analysis_bench.XXXXXX";
    // mkdtemp replaces the XXXXXX in place. The directory becomes HOME, the config home and the
    // registry, so the run reads and writes nothing of the user's, and it is removed at the end.
    const std::filesystem::path dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setRegistryDir(dir);
    if (registerServer(std::filesystem::path(ZW_STAGE_DIR) / "librelayon.so") != S_OK) {
        std::fprintf(stderr, "cannot register the adapter\n");
        return 1;
    }
    {
        // The inner scope saves and closes the profile before the engine is loaded. The section
        // name "bench" is the key later passed in the EngineChoice.
        ProfileFile ini(dir / "relayon.ini");
        ini.setString("bench", "EnginePath", argv[2]);
        ini.setString("bench", "Protocol", "16");
        ini.save();
    }
    const epd::Suite suite = epd::readSuiteFile(argv[1]);
    if (suite.records.empty()) {
        std::fprintf(stderr, "no positions in %s\n", argv[1]);
        return 1;
    }
    auto apartment = QtApartment::create();
    int rc = 0;
    {
        EngineHost host(apartment);
        EngineSetup setup;
        setup.profileDir = dir;
        if (host.load(EngineChoice{CLSID_CChessRelayon6.toString(), "bench"}, setup) != S_OK) {
            std::fprintf(stderr, "the engine did not start: %s\n", host.lastError().c_str());
            return 1;
        }
        GameController ctl(host, createGame());
        ctl.setPlayMode(MODE_PLAYER, MODE_PLAYER);
        Stamps stamps;
        ctl.addView(&stamps);
        // The result stamp comes from the controller's signal, not from a view code.
        QObject::connect(&ctl, &GameController::asyncResult,
                         [&](int, const QString&, bool) { stamps.result(); });
        LEVEL level{};
        level.mode = LEVEL_DEPTH;
        level.depth1 = static_cast<std::int16_t>(depth);
        analysis::EpdAnalysis job(ctl, host, suite.records, level);
        bool done = false;
        // finished only sets the flag that ends the pump below; the loop gives up after one hour
        // at most.
        QObject::connect(&job, &analysis::EpdAnalysis::finished, [&](bool) { done = true; });
        const auto start = Clock::now();
        if (!job.start()) {
            std::fprintf(stderr, "%s\n", job.error().c_str());
            return 1;
        }
        apartment->pumpUntil([&] { return done; }, std::chrono::hours(1));
        const double total = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%zu positions at depth %d in %.1f s, %d solved\n", suite.records.size(), depth,
                    total, job.summary().solved());
        std::printf("job (result to next search asked): median %.0f us, p90 %.0f us, max %.0f us\n",
                    percentile(stamps.job, 0.5), percentile(stamps.job, 0.9),
                    percentile(stamps.job, 1.0));
        std::printf("engine start (sync, new game, go):  median %.0f us, p90 %.0f us\n",
                    percentile(stamps.start, 0.5), percentile(stamps.start, 0.9));
        std::printf(
            "outside the search in all:          median %.0f us, p90 %.0f us (%zu samples)\n",
            percentile(stamps.outside, 0.5), percentile(stamps.outside, 0.9),
            stamps.outside.size());
        std::printf("engine search:                      median %.0f us, p90 %.0f us\n",
                    percentile(stamps.engine, 0.5), percentile(stamps.engine, 0.9));
        ctl.removeView(&stamps);
        // The exit status is 0 only if the median job time is under 2000 us. For example, a median
        // of 1500 us passes and 2500 us fails.
        rc = percentile(stamps.job, 0.5) < 2000 ? 0 : 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
