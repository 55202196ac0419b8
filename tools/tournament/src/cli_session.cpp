/*
 * Runs a whole match from command-line arguments. It parses them or loads a .tnx file, writes
 * profiles for cmd= engines into a temporary folder, and hooks the runner's game events to
 * progress lines, HTML pages and saving. It then runs the event loop until the match ends or a
 * signal pauses it. Afterwards it prints the final score, standings and runner overhead. The exit
 * code is 2 for bad arguments, 1 for errors or a paused match, and 0 for a finished one.
 */
#include "zw/tnx/cli_session.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "zw/apartment.h"
#include "zw/tnx/command_line.h"
#include "zw/tnx/match_runner.h"
#include "zw/tnx/reports.h"
#include "zw/tnx/tnx_file.h"

namespace zw::tnx {

namespace {

// The handler only stores the signal number; the 50 ms timer below polls it and does the real work
// outside signal context.
volatile std::sig_atomic_t gSignal = 0;
extern "C" void onSignal(int sig) {
    gSignal = sig;
}

// A private folder for the profiles of command-line engines, gone at exit.
struct TempDir {
    std::filesystem::path path;
    // mkdtemp fills in the XXXXXX and creates the folder; on failure path stays empty, which
    // runCommandLine refuses.
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tnx-profiles.XXXXXX";
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// For example, half points 7 and 3 give 3 wins and 1 loss, the odd half of each dropped by the
// integer division.
Wld pairScore(const Standings& s, int a, int b) {
    // Two engines: the tallies are the pair's; with more, only the points are kept
    // per pair, so wins and losses come from the half points and draws are left out.
    if (s.engines() == 2) return {s.tally(a).wins(), s.tally(b).wins(), s.tally(a).draws};
    return {s.halfPoints(a, b) / 2, s.halfPoints(b, a) / 2, 0};
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // The C numeric locale keeps the decimal point a '.' in printed figures and in option values
    // parsed with strtod.
    std::setlocale(LC_NUMERIC, "C");
    CommandLine cl;
    if (auto e = parseCommandLine(args, cl); !e.empty()) {
        std::fprintf(err, "tnx: %s\n%s", e.c_str(), usageText());
        return 2;
    }
    if (cl.help) {
        std::fputs(usageText(), out);
        return 0;
    }
    MatchDocument& doc = cl.doc;
    std::string saveFile = cl.saveFile;
    if (!cl.runFile.empty()) {
        if (auto e = loadTnx(cl.runFile, doc); !e.empty()) {
            std::fprintf(err, "tnx: %s\n", e.c_str());
            return 1;
        }
        // Without --save, progress is written back into the run file.
        if (saveFile.empty()) saveFile = cl.runFile;
        if (cl.resume && doc.state != MatchState::Paused)
            std::fprintf(err, "tnx: %s has no paused match; it starts from the beginning\n",
                         cl.runFile.c_str());
    }
    // Declared before the runner, so the profile folder is removed only after the runner and
    // reports are destroyed.
    TempDir profiles;
    std::vector<std::string> profileDirs;
    if (profiles.path.empty()) {
        std::fprintf(err, "tnx: cannot create a temporary folder\n");
        return 1;
    }
    if (auto e = writeEngineProfiles(doc, profiles.path, profileDirs); !e.empty()) {
        std::fprintf(err, "tnx: %s\n", e.c_str());
        return 1;
    }

    Apartment apartment;
    MatchLog log;
    MatchRunner runner(doc, log, profileDirs);
    ReportWriter reports(doc, runner, log);
    if (!doc.params.htmlDir.empty()) {
        if (auto e = reports.prepare(); !e.empty()) {
            std::fprintf(err, "tnx: %s\n", e.c_str());
            return 1;
        }
    }
    // A failed save is reported but does not stop the match.
    auto save = [&] {
        if (saveFile.empty()) return;
        if (failed(saveTnx(saveFile, doc)))
            std::fprintf(err, "tnx: cannot save the match to %s\n", saveFile.c_str());
    };
    const auto names = doc.names();
    runner.hooks.gameStarted = [&](const GameRecord& g) {
        std::fprintf(out, "Started game %lld of %lld (%s vs %s)\n",
                     static_cast<long long>(g.number + 1),
                     static_cast<long long>(runner.schedule().totalGames()), g.white.c_str(),
                     g.black.c_str());
        std::fflush(out);
        reports.gameStarted(g);
    };
    runner.hooks.gameChanged = [&](int slot) { reports.gameChanged(slot); };
    runner.hooks.gameFinished = [&](const GameRecord& g) {
        std::fprintf(out, "Finished game %lld (%s vs %s): %s {%s}\n",
                     static_cast<long long>(g.number + 1), g.white.c_str(), g.black.c_str(),
                     resultText(g.result), g.reason.c_str());
        const auto& st = doc.standings;
        // One score line for engine 0 against each other engine.
        for (std::size_t j = 1; j < names.size(); ++j) {
            const Wld r = pairScore(st, 0, static_cast<int>(j));
            std::fprintf(out, "%s\n", scoreLine(names[0], names[j], r).c_str());
        }
        if (names.size() == 2) {
            const Wld r = pairScore(st, 0, 1);
            std::fprintf(out, "%s\n", eloLine(r).c_str());
            if (doc.params.sprt)
                std::fprintf(out, "%s\n", sprtLine(r, doc.params.sprtSetup).c_str());
        }
        std::fflush(out);
        reports.gameFinished(g);
        save();
    };
    // If the match ends within runner.start, this skips the event loop.
    bool ended = false;
    runner.hooks.matchEnded = [&] {
        ended = true;
        reports.matchEnded();
        save();
        apartment.quit();
    };

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    struct sigaction oldInt {
    }, oldTerm{};
    // The previous handlers are kept and restored on each return after this point.
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
    gSignal = 0;
    // Timer 1 polls the flag every 50 ms; a signal while the runner runs turns into a pause
    // request, while a signal when it is not running is left set.
    apartment.setTimer(1, std::chrono::milliseconds(50), [&] {
        if (gSignal && runner.running()) {
            std::fprintf(err, "tnx: %s: no new game; the match is saved as paused\n",
                         gSignal == SIGINT ? "interrupted" : "terminated");
            gSignal = 0;
            runner.pause();
        }
    });

    if (auto e = runner.start(cl.resume); !e.empty()) {
        std::fprintf(err, "tnx: %s\n", e.c_str());
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
        return 1;
    }
    if (!ended) apartment.run();
    apartment.killTimer(1);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);

    // Two engines get a final score and Elo line after the loop.
    if (names.size() == 2) {
        const Wld r = pairScore(doc.standings, 0, 1);
        std::fprintf(out, "%s\n%s\n", scoreLine(names[0], names[1], r).c_str(), eloLine(r).c_str());
    }
    if (!runner.stopReason().empty()) std::fprintf(out, "%s\n", runner.stopReason().c_str());
    std::fputs(doc.standings.text(names).c_str(), out);
    // For benchmarks: what the runner itself costs per move, on standard error
    // so that scripts reading the progress lines are not disturbed.
    auto median = [](std::vector<std::int64_t> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return static_cast<double>(v[v.size() / 2]) / 1000.0;
    };
    if (!runner.overheadSamples().empty())
        std::fprintf(err,
                     "Runner: %zu moves, median overhead %.3f ms (%.3f ms with the adapter's "
                     "request), time losses %d\n",
                     runner.overheadSamples().size(), median(runner.overheadSamples()),
                     median(runner.overheadWithAdapterSamples()), runner.timeLosses());
    // A paused match exits with 1, like an error, so scripts can tell it from a finished one.
    const bool paused = doc.state == MatchState::Paused;
    std::fprintf(out, paused ? "Match paused\n" : "Finished match\n");
    std::fflush(out);
    return paused ? 1 : 0;
}

}  // namespace zw::tnx
