#pragma once
// CChessEngine: an engine executable that speaks the WinBoard (xboard) or UCI text
// protocol, served as an engine component.
//
// Threads: the host's thread makes every interface call; a worker thread parses
// the engine's output and makes every site callback (through the host's apartment,
// with the engine lock released); a reader thread splits the engine's output into
// lines. The engine lock guards the state, the line queue and the game copy; the
// channel's own lock serialises pipe writes and log lines.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zw/apartment.h"
#include "zw/com_object.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/engineadapter/engine_profile.h"
#include "zw/persist_stream.h"
#include "zw/relayon/game_copy.h"

namespace zw::relayon {

class EngineChannel;
class WorkerLoop;

// Search state bits.
enum : int {
    SEARCH_COMPUTING = 1,
    SEARCH_PONDERING = 2,  // pondering or analysing
    SEARCH_MOVE_NOW = 4,
    SEARCH_STOP = 8,
};

enum GameState : int {
    GAME_IDLE = 0,
    GAME_CLOCKS_RUNNING = 1,
    GAME_CLOCKS_STOPPED = 2,
    GAME_OVER = 3
};

// Waits of the protocol drivers; tests shorten them.
struct EngineTimeouts {
    int featureWaitMs = 2000;        // after "protover 2"
    int featureDone0WaitMs = 30000;  // after "done=0"
    int uciokWaitMs = 50000;
    int stopIdleWaitMs = 5000;
    int processExitWaitMs = 3000;
};

// Why an engine did not start, in words ("engine not found: PATH").
std::string startErrorText(Status s, const std::string& program);

class CChessEngine final
    : public ComObject<IChessEngine2, IChessExtProp2, IChessEngineFeatures, IPersistStreamInit> {
  public:
    CChessEngine();

    // ---- IChessEngine ----
    Status Start(IChessEngineSite* site) override;
    Status Stop() override;
    Status DoMove(const char* move, MOVES* result) override;
    Status NewGame() override;
    Status put_Position(const CHSBRD* position) override;
    Status get_Position(CHSBRD* position) override;
    Status StopComputing(std::int8_t wait) override;
    Status MoveNow() override;
    Status MoveBack(std::int16_t plies) override;
    Status StopGame() override;
    Status StartGame() override;
    Status SetParameters(const std::uint8_t* par, std::int16_t len) override;
    Status DoComputerMove(std::int32_t flags, MAINVAR* line) override;
    Status put_EventMask(std::int32_t mask) override;
    Status get_EventMask(std::int32_t* mask) override;
    Status put_LEVEL(const LEVEL* level) override;
    Status get_LEVEL(LEVEL* level) override;
    Status put_CLOCKS(const CLOCKS* clocks) override;
    Status get_CLOCKS(CLOCKS* clocks) override;
    Status GetBookMoves(W_BOOKMOVES* moves) override;
    Status SelectBook(const char* path) override;
    Status GetInfo(W_INFO* info) override;
    Status put_BookPositionText(const char* text) override;
    Status get_BookPositionText(std::string* text) override;
    Status get_PlayColor(std::int8_t* color) override;
    Status StartComputerMove(std::int32_t reserved) override;
    Status IsCptrmv() override;
    Status IsThinking() override;
    Status IsPondering() override;
    Status GetProgress(B_STATS* stats, std::int16_t* completion) override;
    Status CreateBook(const char* pathName, const char* comment) override;
    Status AddBookMoves(std::uint32_t id, std::int32_t count, std::int32_t score,
                        std::uint32_t flags) override;
    Status DelBookMoves(std::uint32_t id, std::int32_t count) override;
    Status VerifyDrawOffer() override;
    Status StartPondering(std::int32_t reserved) override;
    Status IsNextBestAvailable() override;
    Status DoNextBestMove(EVAR* move) override;
    Status GetHint(EVAR* move) override;
    // ---- IChessEngine2 ----
    Status StartComputerMove2(std::int16_t count, const EVAR* skipList) override;

    // ---- IChessExtProp2 ----
    Status get_EngineProfileKey(std::string* key) override;
    Status put_EngineProfileKey(const char* key) override;
    Status get_ExtraInitParameters(std::string* text) override;
    Status put_ExtraInitParameters(const char* text) override;
    Status get_Variable(const char* name, std::string* value) override;
    Status put_Variable(const char* name, const char* value) override;
    Status get_VariableDefsCount(std::int32_t* count) override;
    Status get_VariableDefs(std::int32_t index, std::string* nameAndDefinition) override;
    Status StartVariablesUpdate() override;
    Status FinishVariablesUpdate() override;
    Status get_EngineProfileDir(std::string* dir) override;
    Status put_EngineProfileDir(const char* dir) override;

    // ---- IChessEngineFeatures ----
    Status get_Feature(const char* name, std::string* value) override;
    Status put_Feature(const char* name, const char* value) override;

    // ---- IPersistStreamInit ----
    Status GetClassID(Guid* id) override;
    Status IsDirty() override;
    Status Load(IStream* stream) override;
    Status Save(IStream* stream, bool clearDirty) override;
    Status GetSizeMax(std::uint64_t* size) override;
    Status InitNew() override;

    // ---- for tests and tools ----
    void setTimeouts(const EngineTimeouts& t);
    const CEngineProfile& profile() const { return profile_; }
    // Why the last Start failed, in words; empty after a successful start.
    std::string startError() {
        std::lock_guard lock(mutex_);
        return startError_;
    }
    // Text that the engine got last (debug aid for tests): the whole traffic sent.
    std::string sentTraffic();
    // Latency measurements: when the last "go" line went to the engine, and when the
    // engine's last move line arrived.
    std::chrono::steady_clock::time_point lastGoWriteTime() {
        std::lock_guard lock(mutex_);
        return goWriteAt_;
    }
    std::chrono::steady_clock::time_point lastMoveLineTime() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(moveLineAt_.load()));
    }

  private:
    ~CChessEngine() override;

    // Site calls collected under the engine lock and made after it is released.
    using SiteCall = std::function<void(IChessEngineSite*)>;
    struct Outbox {
        std::vector<SiteCall> calls;
        bool sleepBeforeMove = false;
        std::unique_ptr<MAINVAR> move;  // posted to the worker after the calls
    };

    bool isUci() const { return profile_.protocol == PROTOCOL_UCI; }
    bool analyzeParam() const { return (params_ & 2) != 0; }
    Status send(const std::string& text);  // under the engine lock
    void sendLocked(const std::string& text) { (void)send(text); }
    void sleepMs(int ms);
    // Waits on the calling thread, pumping its apartment when it has one.
    bool waitPumping(const std::function<bool()>& done, int ms);

    // start and stop
    Status startProcess();
    Status startLocked(IChessEngineSite* site);
    // False when the engine was not running. From inside a callback or on the worker
    // thread it leaves the worker to end by itself (joined later).
    bool stopInternal();
    void joinPumping(std::thread& thread);
    void announceName(Outbox& out);
    void postToHost(Outbox&& out);
    void callSite(const SiteCall& call);
    void onLine(std::string line);
    void onEngineEnd();
    void workerDrain();
    void workerTimer();

    // common state changes (engine lock held)
    void updateClocks();
    void addTimeAfterMove(int moverPly);
    Status stopComputingWait(bool wait);
    void clearSearch();
    void playHostMove(const EVAR& move, MOVES* result, Outbox& out);
    void sendVariables(bool all, Outbox& out);
    std::string currentVariableValue(std::string_view name) const;

    // WinBoard driver (engine lock held)
    void wbParse(const std::string& line, Outbox& out);
    void wbFeatures(const std::string& rest);
    bool wbOption(const std::string& text);
    void wbSendPosition();
    void wbSynchronise(bool computing);
    void wbNudge();
    void wbForce(bool on);
    void wbAnalyze(bool on);
    void wbSendTimes();
    void wbSendLevel();
    bool wbTakesFractions() const;
    bool wbStandardLevelTemplate() const;
    bool wbPerMoveByClock() const;
    void wbThinking(const std::string& line, Outbox& out);
    void wbCurrentMove(int depth, int left, int total, const std::string& move, Outbox& out);
    void wbBookMovesLine(const std::string& rest);
    void wbGameEnd(int result, int msg, const std::string& line, Outbox& out, bool mateFirst);
    void wbMove(const std::string& text, Outbox& out);
    Status wbStartComputerMove();
    Status wbStartPondering();

    // UCI driver
    void uciParse(const std::string& line, Outbox& out);
    void uciOption(const std::string& rest);
    void uciBestMove(const std::string& rest, Outbox& out);
    void uciInfo(const std::string& rest, Outbox& out);
    int rootMoveCount(bool afterPonderMove);
    bool uciWaitReady(int ms);  // no engine lock held
    void uciSyncOptions(bool force, bool newGame);
    std::string uciPositionCommand(bool withPonder);
    std::string uciGoCommand(bool ponder);
    Status uciStartComputerMove();
    Status uciStartPondering();
    void uciSendMultiPv();

    // ---- state (engine lock) ----
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<EngineChannel> channel_;
    std::mutex queueMutex_;  // the line queue, so the reader never waits for the engine lock
    std::deque<std::string> lines_;
    std::unique_ptr<WorkerLoop> worker_;
    std::thread workerThread_;
    std::shared_ptr<std::atomic<bool>> workerDone_;
    struct Retired {
        std::unique_ptr<WorkerLoop> loop;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Retired> retired_;  // workers of a Stop made from inside a callback
    ComPtr<IChessEngineSite> site_;
    std::shared_ptr<IApartment> hostApartment_;
    EngineTimeouts timeouts_;
    std::string startError_;

    bool initialised_ = false;
    bool started_ = false;
    std::atomic<bool> engineEnded_{false};
    bool writeFailed_ = false;
    std::atomic<int> pendingMoves_{0};  // engine moves parsed but not yet with the host
    int search_ = 0;
    int gameState_ = GAME_OVER;
    std::int32_t eventMask_ = EVENT_MASK_INITIAL;
    LEVEL level_{};
    std::int64_t wtime_ = 180000, btime_ = 180000;
    std::chrono::steady_clock::time_point lastClockUpdate_{};
    B_STATS stats_{};
    int engineColor_ = 1;
    int result_ = 0;
    int knownPly_ = -2;
    MAINVAR lastPv_{};
    int params_ = 0;      // bit 0 pondering, bit 1 analysis, bit 2 own book
    int sentParams_ = 0;  // as last sent to the engine
    bool paramsSentOnce_ = false;
    bool featuresNegotiated_ = false;
    bool analyzeMode_ = false;
    bool forceMode_ = false;
    bool timeSent_ = false;
    bool depthLimited_ = false;  // "sd" went to the WinBoard engine since its last "new"
    bool sendEngineInfo_ = false;
    int featureWaitMs_ = 0;
    bool featureDone_ = false;
    bool nameAnnounced_ = false;
    bool featureSan_ = false, featureUsermove_ = false;
    bool featureIcs_ = false, featureName_ = false;
    bool featurePing_ = false;
    int pingsSent_ = 0;
    int fencePing_ = 0;         // answers before this pong belong to a cancelled search
    int nudgesLeft_ = 0;        // pings still allowed for the current search
    bool searchHeard_ = false;  // thinking output came since the engine was asked to move
    std::chrono::steady_clock::time_point computeSentAt_{};
    std::string icsName_, icsNamePending_, opponentIcsName_;
    W_BOOKMOVES bookMoves_{};
    bool bookMovesDone_ = false;
    GameCopy game_;
    std::string fen_;
    std::string extraInitParameters_;
    std::string mainBook_;
    bool variablesBatch_ = false;
    CEngineProfile profile_;
    std::string traffic_;
    std::chrono::steady_clock::time_point goWriteAt_{};
    std::atomic<std::chrono::steady_clock::rep> moveLineAt_{0};

    // UCI
    int optionFlags_ = 0;
    int sentOptionFlags_ = -1;
    bool multiPvSupported_ = false;
    bool chess960Option_ = false;  // the engine announced UCI_Chess960
    bool chess960Sent_ = false;    // and was told "true"
    int multiPv_ = 1, multiPvMax_ = 100;
    bool multiPvChanged_ = false;
    std::atomic<bool> uciok_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> uciIdleKnown_{false};  // answered "readyok" or its search, sent nothing since
    bool readyPending_ = false;              // options were sent; wait for "readyok" before go
    EVAR ponderMove_{};
    int ponderPly_ = -1;  // plies in the game when the ponder move is due
    bool ponderHit_ = false;
    int depth_ = 0, currMoveNumber_ = 0, rootMoves_ = 0;
    std::string opponent_;
    bool opponentChanged_ = false;
    std::string searchMoves_;
};

}  // namespace zw::relayon
