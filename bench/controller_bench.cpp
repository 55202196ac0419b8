// The controller's own cost per engine move: from the moment the engine's final
// line reaches the host's site to the moment the next search is asked for,
// with a real engine at a fixed depth playing both sides. Then the time to
// bring an engine that has lost the game back to a 300-ply game.
// usage: controller_bench ENGINE [DEPTH] [PLIES]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "zw/apartment_provider.h"
#include "zw/com_object.h"
#include "zw/component.h"
#include "zw/controller/game_controller.h"
#include "zw/controller/game_record_io.h"
#include "zw/persist_stream.h"
#include "zw/profile_file.h"
#include "zw/qt/qt_apartment.h"
#include "zw/registry.h"

using namespace zw;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by the two wrappers. The site sets the stamp and flag on a final line, and the engine
// consumes them when the next search starts.
Clock::time_point g_finalLine{};
bool g_pending = false;
std::vector<double> g_outside;  // microseconds

// Stamps the engine's final lines on their way to the host's site.
class StampSite : public ComObject<IChessEngineSite, IApartmentProvider> {
  public:
    explicit StampSite(IChessEngineSite* inner) : inner_(inner) {}
    Status OutputMove(const W_BOARD* b) override { return inner_->OutputMove(b); }
    Status OutputNextMove(std::int16_t d, std::int16_t n, EVAR m) override {
        return inner_->OutputNextMove(d, n, m);
    }
    Status OutputClocks(const CLOCKS* c) override { return inner_->OutputClocks(c); }
    Status OutputMainVar(const MAINVAR* l) override {
        // A move line with at least one ply is taken as a final line. Each one overwrites the
        // stamp, so the last one before the next search is measured.
        if (l->iCommand == MAINVAR_MOVE && l->vlen > 0) {
            g_finalLine = Clock::now();
            g_pending = true;
        }
        return inner_->OutputMainVar(l);
    }
    Status OutputProgress(const B_STATS* s, std::int16_t c) override {
        return inner_->OutputProgress(s, c);
    }
    Status OutputMsgBook(const char* t) override { return inner_->OutputMsgBook(t); }
    Status OutputMsg(std::int32_t id, std::int32_t a, std::int32_t b, const char* t) override {
        return inner_->OutputMsg(id, a, b, t);
    }
    std::shared_ptr<IApartment> hostApartment() override {
        auto p = ComPtr<IChessEngineSite>(inner_.get()).as<IApartmentProvider>();
        // Returns null when the inner site does not provide an apartment.
        return p ? p->hostApartment() : nullptr;
    }

  private:
    ComPtr<IChessEngineSite> inner_{nullptr};
};

// Forwards every call to the real engine; stamps the start of each search.
class StampEngine : public ComObject<IChessEngine> {
  public:
    explicit StampEngine(ComPtr<IChessEngine> inner) : in_(std::move(inner)) {}
    Status Start(IChessEngineSite* s) override {
        // The wrapper site is kept as a member, so it stays alive for as long as this engine
        // wrapper holds it.
        site_ = makeObject<StampSite>(s);
        return in_->Start(site_.get());
    }
    Status Stop() override { return in_->Stop(); }
    Status DoMove(const char* m, MOVES* r) override { return in_->DoMove(m, r); }
    Status NewGame() override { return in_->NewGame(); }
    Status put_Position(const CHSBRD* p) override { return in_->put_Position(p); }
    Status get_Position(CHSBRD* p) override { return in_->get_Position(p); }
    Status StopComputing(std::int8_t w) override { return in_->StopComputing(w); }
    Status MoveNow() override { return in_->MoveNow(); }
    Status MoveBack(std::int16_t n) override { return in_->MoveBack(n); }
    Status StopGame() override { return in_->StopGame(); }
    Status StartGame() override { return in_->StartGame(); }
    Status SetParameters(const std::uint8_t* p, std::int16_t n) override {
        return in_->SetParameters(p, n);
    }
    Status DoComputerMove(std::int32_t f, MAINVAR* l) override { return in_->DoComputerMove(f, l); }
    Status put_EventMask(std::int32_t m) override { return in_->put_EventMask(m); }
    Status get_EventMask(std::int32_t* m) override { return in_->get_EventMask(m); }
    Status put_LEVEL(const LEVEL* l) override { return in_->put_LEVEL(l); }
    Status get_LEVEL(LEVEL* l) override { return in_->get_LEVEL(l); }
    Status put_CLOCKS(const CLOCKS* c) override { return in_->put_CLOCKS(c); }
    Status get_CLOCKS(CLOCKS* c) override { return in_->get_CLOCKS(c); }
    Status GetBookMoves(W_BOOKMOVES* m) override { return in_->GetBookMoves(m); }
    Status SelectBook(const char* p) override { return in_->SelectBook(p); }
    Status GetInfo(W_INFO* i) override { return in_->GetInfo(i); }
    Status put_BookPositionText(const char* t) override { return in_->put_BookPositionText(t); }
    Status get_BookPositionText(std::string* t) override { return in_->get_BookPositionText(t); }
    Status get_PlayColor(std::int8_t* c) override { return in_->get_PlayColor(c); }
    Status StartComputerMove(std::int32_t r) override {
        // Only a search that follows a stamped final line is timed, so the first search of each
        // game gives no sample.
        if (g_pending) {
            g_outside.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - g_finalLine).count());
            g_pending = false;
        }
        return in_->StartComputerMove(r);
    }
    Status IsCptrmv() override { return in_->IsCptrmv(); }
    Status IsThinking() override { return in_->IsThinking(); }
    Status IsPondering() override { return in_->IsPondering(); }
    Status GetProgress(B_STATS* s, std::int16_t* c) override { return in_->GetProgress(s, c); }
    Status CreateBook(const char* p, const char* c) override { return in_->CreateBook(p, c); }
    Status AddBookMoves(std::uint32_t i, std::int32_t c, std::int32_t s, std::uint32_t f) override {
        return in_->AddBookMoves(i, c, s, f);
    }
    Status DelBookMoves(std::uint32_t i, std::int32_t c) override {
        return in_->DelBookMoves(i, c);
    }
    Status VerifyDrawOffer() override { return in_->VerifyDrawOffer(); }
    Status StartPondering(std::int32_t r) override { return in_->StartPondering(r); }
    Status IsNextBestAvailable() override { return in_->IsNextBestAvailable(); }
    Status DoNextBestMove(EVAR* m) override { return in_->DoNextBestMove(m); }
    Status GetHint(EVAR* m) override { return in_->GetHint(m); }

  private:
    ComPtr<IChessEngine> in_;
    ComPtr<StampSite> site_;
};

// Same truncated-index pick as before: 10 samples at p 0.9 gives index 8, and p 1.0 gives the
// maximum.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: controller_bench ENGINE [DEPTH] [PLIES]\n");
        return 2;
    }
    const std::string enginePath = argv[1];
    // Defaults are depth 4 and 200 plies in total.
    const int depth = argc > 2 ? std::atoi(argv[2]) : 4;
    const int plies = argc > 3 ? std::atoi(argv[3]) : 200;
    QCoreApplication app(argc, argv);

    char tmpl[] = "/tmp/controller_bench.XXXXXX";
    // A private temporary home, data and registry directory. The profile's section "engine" is
    // read by the adapter through the profile key set below.
    const std::filesystem::path dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    setRegistryDir(dir);
    if (registerServer(std::filesystem::path(ZW_STAGE_DIR) / "librelayon.so") != S_OK) {
        std::fprintf(stderr, "cannot register the adapter\n");
        return 1;
    }
    {
        ProfileFile ini(dir / "relayon.ini");
        ini.setString("engine", "EnginePath", enginePath);
        ini.setString("engine", "Protocol", "16");
        ini.save();
    }

    auto apartment = QtApartment::create();
    ComPtr<IChessEngine2> relayon2;
    // The adapter is created directly, not loaded by the host, so it can be wrapped in StampEngine
    // before the host attaches it.
    if (createInstance(CLSID_CChessRelayon6, relayon2) != S_OK) {
        std::fprintf(stderr, "cannot create the adapter\n");
        return 1;
    }
    ComPtr<IChessEngine> relayon(relayon2.get());
    // Initialised as new, then pointed at the temporary directory and the "engine" section written
    // above.
    relayon.as<IPersistStreamInit>()->InitNew();
    auto ext = relayon.as<IChessExtProp2>();
    ext->put_EngineProfileDir(dir.c_str());
    ext->put_EngineProfileKey("engine");

    EngineHost host(apartment);
    EngineSetup setup;
    LEVEL level{};
    level.mode = LEVEL_DEPTH;
    level.depth1 = static_cast<std::int16_t>(depth);
    setup.level = level;
    if (host.attach(ComPtr<IChessEngine>(makeObject<StampEngine>(relayon).get()),
                    EngineChoice{"stamped", ""}, setup) != S_OK) {
        std::fprintf(stderr, "the engine did not start: %s\n", host.lastError().c_str());
        return 1;
    }
    GameController ctl(host, createGame());
    ctl.setSearchBound(std::chrono::milliseconds(0));

    int played = 0;
    // Games are played until the total reaches the requested number of plies. ix is the current
    // move index and -1 before any move, so ix + 1 is the plies played in this game. Example: with
    // 180 played and ix 19, the game stops at 200.
    while (played < plies) {
        bool ended = false;
        // The connection is made per game and removed after it, so the ended flag belongs to this
        // loop pass only.
        auto c = QObject::connect(&ctl, &GameController::gameEnded, [&](int) { ended = true; });
        ctl.newGame();
        ctl.setPlayMode(MODE_COMPUTER, MODE_COMPUTER);
        ctl.startGame();
        std::int32_t ix = -1;
        apartment->pumpUntil(
            [&] {
                ctl.game()->get_CurrentMoveIndex(&ix);
                return ended || played + ix + 1 >= plies;
            },
            std::chrono::minutes(30));
        ctl.stopGame();
        QObject::disconnect(c);
        played += ix + 1;
        // Drops a final line from the stopped game, so it is not paired with the first search of
        // the next game.
        g_pending = false;
    }
    std::printf("moves %zu  outside the engine: median %.1f us  p90 %.1f us  max %.1f us\n",
                g_outside.size(), percentile(g_outside, 0.5), percentile(g_outside, 0.9),
                percentile(g_outside, 1.0));

    // A 300-ply game, then an engine that has a fresh game: the whole replay.
    auto game = createGame();
    // Each knight goes out and back in 8 plies, returning to the initial position. 300 plies is 37
    // full cycles plus 4 plies.
    static const char* shuffle[] = {"Nf3", "Nf6", "Nc3", "Nc6", "Ng1", "Ng8", "Nb1", "Nb8"};
    for (int i = 0; i < 300; ++i) game->InsertMove(shuffle[i % 8]);
    ctl.replaceGame(game);
    std::vector<double> sync;
    for (int i = 0; i < 20; ++i) {
        // Giving the host a fresh game means synchronizeEngine has to bring the engine through all
        // 300 plies again, 20 times, timed in milliseconds.
        host.newGame();
        const auto t0 = Clock::now();
        const bool ok = ctl.synchronizeEngine();
        sync.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!ok) std::fprintf(stderr, "synchronisation failed\n");
    }
    std::printf("synchronise 300 plies: median %.2f ms  max %.2f ms\n", percentile(sync, 0.5),
                percentile(sync, 1.0));
    // The engine is released before its profile directory is removed.
    host.release();
    std::filesystem::remove_all(dir);
    return 0;
}
