#pragma once
// Plays a match on the owner thread's apartment: up to `concurrency` games at
// once, each with its own pair of engines, clocks on the steady clock with a
// timer at the flag instant, game ends by rule on the runner's own board, by
// adjudication or by the engines' reports. Nothing blocks: waits are timers.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zw/apartment.h"
#include "zw/tnx/adjudication.h"
#include "zw/tnx/engine_books.h"
#include "zw/tnx/engine_player.h"
#include "zw/tnx/game_record.h"
#include "zw/tnx/match_document.h"
#include "zw/tnx/match_log.h"
#include "zw/tnx/referee.h"
#include "zw/tnx/schedule.h"
#include "zw/tnx/start_positions.h"
#include "zw/tnx/time_control.h"

namespace zw::tnx {

struct RunnerHooks {
    std::function<void(const GameRecord&)> gameStarted;
    std::function<void(const GameRecord&)> gameFinished;  // after the PGN and the tallies
    std::function<void(int slot)> gameChanged;            // a move was played
    std::function<void()> matchEnded;                     // finished, paused or aborted
};

class MatchRunner {
  public:
    using Clock = std::chrono::steady_clock;

    // profileDirs[i]: the profile folder of engine i (empty = the adapter's own).
    MatchRunner(MatchDocument& doc, MatchLog& log, std::vector<std::string> profileDirs);
    ~MatchRunner();
    MatchRunner(const MatchRunner&) = delete;
    MatchRunner& operator=(const MatchRunner&) = delete;

    RunnerHooks hooks;

    // Starts the match, or goes on with a paused one (`resume`). Empty on
    // success, else why it cannot start.
    std::string start(bool resume);
    // No new game; running games are abandoned (played again on resume); the
    // match ends Paused.
    void pause();
    // Like pause, but the match ends Idle.
    void abort();
    // Ends a running game with the operator's result ("Game adjourned").
    void adjudicate(int slot, GameResult result);

    bool running() const { return active_; }
    MatchState state() const { return doc_.state; }
    const Schedule& schedule() const { return schedule_; }
    std::string stopReason() const { return stopReason_; }

    // The game in a slot while one runs there.
    struct Live {
        bool running = false;
        GameRecord record;
        std::int64_t clockMs[2] = {0, 0};
        int scores[2] = {0, 0};  // last score of White's and Black's engine, White's view
        int sideToMove = 0;
        std::string fen;
    };
    int slotCount() const { return static_cast<int>(slots_.size()); }
    Live live(int slot) const;

    // Microseconds from an engine's move reaching the runner to the runner
    // asking the next engine to move, one sample per move; and to the adapter
    // having sent the request (its readiness wait included).
    const std::vector<std::int64_t>& overheadSamples() const { return overhead_; }
    const std::vector<std::int64_t>& overheadWithAdapterSamples() const {
        return overheadWithAdapter_;
    }
    int timeLosses() const { return timeLosses_; }

  private:
    struct Slot;
    enum class SlotState { Idle, Starting, Running, Claim, Resting };

    void enqueue(std::function<void()> fn);
    void drain();
    TimerId after(std::chrono::milliseconds ms, std::function<void()> fn);
    void cancel(TimerId& id);

    void launchNext(Slot& s);
    bool prepare(Slot& s, std::int64_t game);
    void begin(Slot& s);
    void compute(Slot& s);
    bool bookMove(Slot& s, int side);
    bool ponderingOn() const;
    void onEvent(Slot& s, int side, std::uint64_t generation, const EngineEvent& e);
    void onMove(Slot& s, int side, const EngineEvent& e);
    void onMessage(Slot& s, int side, const EngineEvent& e);
    void onFlag(Slot& s);
    void onClaimWait(Slot& s, int side);
    void tick();
    void endGame(Slot& s, GameResult result, const std::string& reason,
                 const std::string& termination = {});
    void loss(Slot& s, int side, const std::string& reason, const std::string& termination);
    void abandon(Slot& s);
    void finishMatch();
    void stopAll(MatchState end, const std::string& text);
    void stopSlots();
    void writePgn(const GameRecord& g);
    EnginePlayer* player(Slot& s, int side);
    const LEVEL& levelOf(int engine) const;
    std::string engineName(int engine) const;

    MatchDocument& doc_;
    MatchLog& log_;
    std::vector<std::string> profileDirs_;
    std::shared_ptr<IApartment> apartment_;
    Schedule schedule_;
    StartPositions positions_;
    bool usePositions_ = false;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::int64_t nextGame_ = 0;
    bool active_ = false;
    std::uint64_t runs_ = 0;  // starts and resumes: a stop queued for one spares the next
    bool stopping_ = false;
    MatchState stopState_ = MatchState::Idle;
    std::string stopReason_;
    int busy_ = 0;
    bool drainPosted_ = false;
    std::deque<std::function<void()>> queue_;
    TimerId nextTimer_ = 1000;
    TimerId tickTimer_ = 0;
    std::vector<std::int64_t> overhead_;
    std::vector<std::int64_t> overheadWithAdapter_;
    int timeLosses_ = 0;
    std::shared_ptr<bool> alive_;

  public:
    // Where the engines' learning files go ("tnx_" and the engine's name);
    // empty: no learning. The match's own folder unless the host sets another.
    std::string learningDir;
};

}  // namespace zw::tnx
