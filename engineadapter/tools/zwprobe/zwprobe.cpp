// zwprobe: plays engines against themselves or each other through the engine
// adapter's component, checking every move, and reports protocol faults.
//
//   zwprobe [--games N] [--movetime SECONDS (fractions allowed) | --level
//   mode,depth1,depth2,time1,moves1,time2,moves2]
//           [--pgn FILE] [--log FILE] [--traffic FILE] [--profiles DIR] [--max-plies N]
//           [--move-timeout MS]
//           ENGINE [ENGINE2]
//
// ENGINE is a profile key of relayon.ini in the profile directory, or
// exe:PATH[ ARGS][:PROTOCOL] for an executable without a profile. Games longer than
// --max-plies (default 200) end unfinished ("*"). --log gets the moves and the
// engines' messages, --traffic the protocol traffic of exe: engines. The exit status is 1 when an
// engine broke the protocol (illegal move, no move in time, crash), 2 for usage errors.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_argument.h"
#include "probe_game.h"
#include "probe_site.h"
#include "zw/apartment.h"
#include "zw/component.h"
#include "zw/component_server.h"
#include "zw/engine/level_ms.h"
#include "zw/persist_stream.h"
#include "zw/profile_file.h"
#include "zw/program_help.h"

namespace fs = std::filesystem;
using namespace zw;

namespace {

// Served both by the help and version answer and by every usage error.
constexpr zw::program::Text kProgram{
    "zwprobe",
    "usage: zwprobe [--games N] [--movetime S | --level "
    "mode,depth1,depth2,time1,moves1,time2,moves2]\n"
    "               [--pgn FILE] [--log FILE] [--traffic FILE] [--profiles DIR]\n"
    "               [--max-plies N] [--move-timeout MS] ENGINE [ENGINE2]\n",
    "Plays an engine against itself, or two engines against each other, through the\n"
    "engine adapter, checks every move and reports protocol faults.\n"
    "\n"
    "ENGINE is a profile key of relayon.ini in the profile folder (--profiles), or\n"
    "exe:PATH[ ARGS][:PROTOCOL] for an executable without a profile (PROTOCOL 1:\n"
    "WinBoard, the default; 2: WinBoard with protover 2; 16: UCI). The engines\n"
    "change colours every game.\n"
    "\n"
    "  --games N          games to play (default 1)\n"
    "  --movetime S       seconds per move (default 1)\n"
    "  --level ...        the level record's fields instead of --movetime\n"
    "  --pgn FILE         write the games as PGN\n"
    "  --log FILE         append the moves and the engines' messages\n"
    "  --traffic FILE     the protocol traffic of exe: engines\n"
    "  --profiles DIR     the folder of relayon.ini\n"
    "  --max-plies N      end longer games unfinished (\"*\"; default 200)\n"
    "  --move-timeout MS  longer for a move is a fault (default 30000, and never\n"
    "                     under 3 x the move time + 5 s)\n"
    "\n"
    "Exit status: 0 every game completed, 1 an engine broke the protocol (illegal\n"
    "move, no move in time, crash), 2 usage error.\n"};

// main returns whatever usageError gives, so all usage failures share one exit code.
int usage(const char* why) {
    return zw::program::usageError(kProgram, why);
}

// At least mode and depth1 must parse; fields left out stay 0 from `v`. Example: "1,5" gives mode
// 1, depth1 5 and every time and move count 0. The level is cleared first, so nothing from an
// earlier --movetime or --level survives.
bool parseLevel(const std::string& text, LEVEL& level) {
    int v[7] = {};
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6]) < 2)
        return false;
    level = LEVEL{};
    level.mode = static_cast<std::uint16_t>(v[0]);
    level.depth1 = static_cast<std::int16_t>(v[1]);
    level.depth2 = static_cast<std::int16_t>(v[2]);
    level.time1 = static_cast<std::uint16_t>(v[3]);
    level.moves1 = static_cast<std::uint16_t>(v[4]);
    level.time2 = static_cast<std::uint16_t>(v[5]);
    level.moves2 = static_cast<std::uint16_t>(v[6]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-negative code means help or version was asked for and already answered.
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    int games = 1;
    probe::GameOptions options;
    // The defaults match "--movetime 1".
    options.level.mode = LEVEL_TIME_PER_MOVE;
    options.level.time1 = 1;
    std::string pgnFile, logFile, profiles, trafficFile;
    std::vector<std::string> specs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps `i` past the option's argument. An option given last gets an empty string, which
        // atoi reads as 0 and --movetime rejects.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--games") {
            games = std::atoi(value().c_str());
        } else if (a == "--movetime") {
            // --movetime and --level each replace the whole level, so the last one on the line
            // wins.
            options.level = LEVEL{};
            options.level.mode = LEVEL_TIME_PER_MOVE;
            const std::string text = value();
            char* end = nullptr;
            const double s = std::strtod(text.c_str(), &end);
            // `!(s > 0)` also rejects NaN. The milliseconds are rounded, so "1.5" gives 1500 ms,
            // while "0.0004" rounds to 0 ms and is refused like a value setLevelTime1Ms cannot
            // hold.
            if (text.empty() || *end || !(s > 0) ||
                !setLevelTime1Ms(options.level, std::llround(s * 1000)) ||
                levelTime1Ms(options.level) == 0)
                return usage("bad --movetime (seconds, at least 0.001)");
        } else if (a == "--level") {
            if (!parseLevel(value(), options.level)) return usage("bad --level");
        } else if (a == "--pgn") {
            pgnFile = value();
        } else if (a == "--log") {
            logFile = value();
        } else if (a == "--traffic") {
            trafficFile = value();
        } else if (a == "--profiles") {
            profiles = value();
        } else if (a == "--max-plies") {
            options.maxPlies = std::atoi(value().c_str());
        } else if (a == "--move-timeout") {
            options.moveTimeoutMs = std::atoi(value().c_str());
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else {
            specs.push_back(a);
        }
    }
    // A game count below 1 is reported with the same message as a wrong number of engines.
    if (specs.empty() || specs.size() > 2 || games < 1) return usage("one or two engines");
    // With per-move or average time the timeout is raised to at least three move times plus 5 s.
    // Example: --movetime 20 gives 65000 ms instead of 30000. Other modes keep --move-timeout as
    // given.
    if (options.level.mode == LEVEL_TIME_PER_MOVE || options.level.mode == LEVEL_AVERAGE_TIME)
        options.moveTimeoutMs = std::max<int>(
            options.moveTimeoutMs, static_cast<int>(levelTime1Ms(options.level) * 3 + 5000));

    Apartment apartment;
    auto getClassObject = probe::loadAdapter("zwprobe");
    // A failed load ends with status 2; nothing is printed here.
    if (!getClassObject) return 2;
    ComPtr<IClassFactory> factory;
    if (failed(getClassObject(CLSID_CChessRelayon6, IClassFactory::IID, factory.putVoid())))
        return usage("the adapter has no engine class");

    // A log that cannot be opened leaves `log` null, which turns logging off without a message.
    std::FILE* log = logFile.empty() ? nullptr : std::fopen(logFile.c_str(), "a");
    // mkdtemp rewrites the X's in place, so the template must be a writable array; `tmp` points
    // into it, and the folder is removed at the end with the error ignored.
    char tmpl[] = "/tmp/zwprobe.XXXXXX";
    const char* tmp = mkdtemp(tmpl);
    if (!tmp) return usage("cannot create a temporary folder");

    std::vector<probe::Player> players(specs.size());
    // Keeps each site alive while its player holds only the raw `site` pointer.
    std::vector<ComPtr<probe::ProbeSite>> sites;
    int errors = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto& p = players[i];
        probe::EngineProfile profile;
        // Each engine gets its own name, "probe1" or "probe2", under the temporary folder.
        if (!probe::engineProfile(specs[i], profiles, tmp, "probe" + std::to_string(i + 1),
                                  trafficFile, "zwprobe", profile))
            return usage("bad engine");
        const std::string key = profile.key, dir = profile.dir.string();
        // The returned status is not checked; the null check below catches a failed creation.
        factory->createInstance(nullptr, IChessEngine2::IID, p.engine.putVoid());
        if (!p.engine) return usage("cannot create the engine object");
        p.engine.as<IPersistStreamInit>()->InitNew();
        auto ext = p.engine.as<IChessExtProp2>();
        if (!dir.empty()) ext->put_EngineProfileDir(dir.c_str());
        // A missing profile only warns; the engine is still started.
        if (failed(ext->put_EngineProfileKey(key.c_str())))
            std::fprintf(stderr, "zwprobe: no profile %s\n", key.c_str());
        auto site = makeObject<probe::ProbeSite>();
        site->log = log;
        site->label = "engine" + std::to_string(i + 1);
        site->apartment = apartment.handle();
        p.site = site.get();
        sites.push_back(site);
        const Status s = p.engine->Start(site.get());
        if (failed(s)) {
            std::fprintf(stderr, "zwprobe: %s did not start (0x%08x)\n", specs[i].c_str(),
                         static_cast<unsigned>(s));
            // Prints the same summary format as a normal end, with no game completed and one
            // error.
            std::printf("games %d completed 0 errors 1\n", games);
            return 1;
        }
        p.engine->put_EventMask(EVENT_MASK_HOST);
        // The pump lets an engine-name message sent during start reach the site; without one the
        // spec text names the player.
        apartment.pump(std::chrono::milliseconds(50));
        p.name = site->name.empty() ? specs[i] : site->name;
    }

    std::FILE* pgn = pgnFile.empty() ? nullptr : std::fopen(pgnFile.c_str(), "w");
    int completed = 0;
    for (int g = 0; g < games; ++g) {
        probe::Player& a = players[0];
        // With a single engine both references name the same player, which playGame accepts.
        probe::Player& b = players.size() > 1 ? players[1] : players[0];
        // Odd-numbered games swap colours: game 1 has engine 1 as White, game 2 engine 2.
        const bool swap = g % 2 == 1;
        probe::GameRecord r = probe::playGame(swap ? b : a, swap ? a : b, options, log);
        // `completed` also counts games ended unfinished ("*"); only protocol faults count as
        // errors.
        if (r.error)
            ++errors;
        else
            ++completed;
        std::fprintf(stderr, "game %d: %s - %s %s (%zu plies) %s\n", g + 1, r.white.c_str(),
                     r.black.c_str(), r.result.c_str(), r.san.size(), r.termination.c_str());
        if (pgn) probe::writePgn(pgn, r, g + 1);
    }
    for (auto& p : players) p.engine->Stop();
    if (pgn) std::fclose(pgn);
    if (log) std::fclose(log);
    std::error_code ec;
    fs::remove_all(tmp, ec);
    // The summary goes to stdout and the per-game lines to stderr, so the summary can be captured
    // alone.
    std::printf("games %d completed %d errors %d\n", games, completed, errors);
    // Any faulty game makes the exit status 1, even when other games completed.
    return errors ? 1 : 0;
}
