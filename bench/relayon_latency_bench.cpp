// Latency of the engine adapter with a UCI engine at "go depth 1": the engine's
// "bestmove" line to the host's OutputMainVar, and StartComputerMove to the "go" line
// written to the engine. usage: relayon_latency_bench ENGINE [MOVES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "zw/apartment.h"
#include "zw/com_object.h"
#include "zw/profile_file.h"
#include "zw/relayon/chess_engine.h"
#include "zw/relayon/game_copy.h"

using namespace zw;
using Clock = std::chrono::steady_clock;

namespace {

// Engine site that ignores every callback except OutputMainVar. For a move line, it records the
// arrival time and a copy of the line, then sets the flag the main loop waits on.
class Site : public ComObject<IChessEngineSite> {
  public:
    bool arrived = false;
    MAINVAR move{};
    Clock::time_point at{};
    Status OutputMove(const W_BOARD*) override { return S_OK; }
    Status OutputNextMove(std::int16_t, std::int16_t, EVAR) override { return S_OK; }
    Status OutputClocks(const CLOCKS*) override { return S_OK; }
    Status OutputMainVar(const MAINVAR* line) override {
        if (line->iCommand == MAINVAR_MOVE) {
            // The time is taken first, so the copy is not counted in the latency.
            at = Clock::now();
            move = *line;
            arrived = true;
        }
        return S_OK;
    }
    Status OutputProgress(const B_STATS*, std::int16_t) override { return S_OK; }
    Status OutputMsgBook(const char*) override { return S_OK; }
    Status OutputMsg(std::int32_t, std::int32_t, std::int32_t, const char*) override {
        return S_OK;
    }
};

// Sorts in place and reads quantiles by truncated index. The maximum is the last element. An empty
// series prints nothing, for example when the first move already breaks the loop.
void report(const char* what, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[static_cast<std::size_t>(q * (us.size() - 1))]; };
    std::printf("%-40s n=%zu median %.0f us  p90 %.0f us  max %.0f us\n", what, us.size(), at(0.5),
                at(0.9), us.back());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: relayon_latency_bench ENGINE [MOVES]\n");
        return 2;
    }
    const int moves = argc > 2 ? std::atoi(argv[2]) : 300;
    Apartment apartment;
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/relayon_bench.XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    ProfileFile ini(dir / "relayon.ini");
    // The engine is configured through a profile file under key "bench". It is saved before the
    // engine is given that directory and key.
    ini.setString("bench", "EnginePath", argv[1]);
    ini.setString("bench", "Protocol", "16");
    ini.save();

    auto engine = makeObject<relayon::CChessEngine>();
    engine->InitNew();
    engine->put_EngineProfileDir(dir.c_str());
    engine->put_EngineProfileKey("bench");
    auto site = makeObject<Site>();
    // Profile directory and key are set before Start. The process exits with 1 if the engine does
    // not start.
    if (engine->Start(site.get()) != S_OK) return 1;
    engine->put_EventMask(EVENT_MASK_HOST);
    LEVEL level{};
    // Depth 1 keeps the engine's own thinking short, so the adapter's handling is a larger part of
    // each timing.
    level.mode = LEVEL_DEPTH;
    level.depth1 = 1;
    engine->put_LEVEL(&level);
    engine->NewGame();

    std::vector<double> toHost, toPipe;
    relayon::GameCopy game;
    for (int i = 0; i < moves; ++i) {
        // The flag is cleared before each request, so the pump below waits for this move's answer
        // and not an earlier one.
        site->arrived = false;
        const auto t0 = Clock::now();
        if (engine->StartComputerMove(0) != S_OK) break;
        const auto goWrite = engine->lastGoWriteTime();
        // A go-write time earlier than t0 means no "go" was written for this request, so the loop
        // stops.
        if (goWrite < t0) break;
        // Waits at most 10 seconds. A missing answer or an empty main variation ends the loop.
        apartment.pumpUntil([&] { return site->arrived; }, std::chrono::seconds(10));
        if (!site->arrived || site->move.vlen == 0) break;
        // toPipe runs from the call to the "go" write. toHost runs from the moment the adapter
        // read the bestmove line to the site's callback.
        toPipe.push_back(std::chrono::duration<double, std::micro>(goWrite - t0).count());
        toHost.push_back(
            std::chrono::duration<double, std::micro>(site->at - engine->lastMoveLineTime())
                .count());
        // The first move of the main variation is played back in coordinate text, so the engine's
        // game advances. The local copy advances too, to count plies.
        const std::string text = relayon::coordinateText(site->move.bstvar[0]);
        MOVES r{};
        engine->DoMove(text.c_str(), &r);
        game.play(site->move.bstvar[0]);
        // A new game starts when the move does not leave play going on, or after 120 plies.
        if (r.iStatus != MSG_PLAY_ON || game.plies() >= 120) {
            engine->NewGame();
            game.reset();
        }
    }
    // The engine is stopped before its profile directory is removed.
    engine->Stop();
    std::filesystem::remove_all(dir);
    report("bestmove line -> OutputMainVar (iCommand 4)", toHost);
    report("StartComputerMove -> \"go\" written", toPipe);
    return 0;
}
