/*
 * Runs a tournament of engine games on one apartment thread, with several games at once in
 * separate slots. The flow is start, then launchNext, prepare, begin after a start delay, and
 * compute for each move. Engine events then go through onEvent to onMove or onMessage. endGame
 * records the game and waits pauseMs before the slot's next launchNext, and finishMatch ends the
 * match once every slot is Idle. Engine reports and timer expiries are not handled where they
 * arrive: they go into the runner's queue and run later, outside any engine call. Each slot's
 * generation counter is captured by every callback and timer, so work left over from an earlier
 * game does nothing.
 */
#include "zw/tnx/match_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "zw/chess/notation.h"
#include "zw/engine/engine_parameters.h"
#include "zw/engine/level_ms.h"
#include "zw/relayon/game_copy.h"

namespace zw::tnx {

namespace {

constexpr const char* kVersion = "6.0.0.0";
// How long an empty move waits for a result claim or a crash report before it is judged an illegal
// move.
constexpr auto kClaimWait = std::chrono::milliseconds(500);

const char* onOff(bool b) {
    return b ? "On" : "Off";
}
const char* colour(int side) {
    return side == 0 ? "White" : "Black";
}

// Output is cut at 1023 characters.
std::string format(const char* fmt, auto... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Case-insensitive search: "Offers a draw" contains "offer".
bool contains(const std::string& text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// "+0.35", "-M3": the score of a line from its engine's view.
std::string scoreText(int score) {
    // Values beyond ±30000 are mate scores: n counts the mover's moves to mate from the plies left
    // to SCORE_MATE, so SCORE_MATE - 5 gives (5 / 2) + 1 = 3, "+M3".
    if (score > 30000 || score < -30000) {
        const int n = (SCORE_MATE - std::abs(score)) / 2 + 1;
        return std::string(score > 0 ? "+M" : "-M") + std::to_string(n);
    }
    // Centipawns as pawns: 35 gives "+0.35", -120 gives "-1.20".
    return format("%+.2f", score / 100.0);
}

// GameResult::None and any other value send RESULT_UNKNOWN to the engines.
GameResultCode resultCode(GameResult r) {
    switch (r) {
        case GameResult::WhiteWins:
            return RESULT_WHITE_WON;
        case GameResult::BlackWins:
            return RESULT_BLACK_WON;
        case GameResult::Draw:
            return RESULT_DRAW;
        default:
            return RESULT_UNKNOWN;
    }
}

}  // namespace

// The state of one board: its loaded engines, the current game, its clocks and timers, and a
// generation counter. The generation is raised by prepare, endGame and abandon, and every queued
// event or timer checks it, so anything from an earlier game is dropped.
struct MatchRunner::Slot {
    int index = 0;
    SlotState state = SlotState::Idle;
    // Engines stay loaded across games; prepare unloads those not in the new pairing.
    std::map<int, std::unique_ptr<EnginePlayer>> players;  // by engine index
    std::uint64_t generation = 0;
    // -1 until the slot's first game.
    std::int64_t game = -1;
    Pairing pairing;
    Referee referee;
    GameRecord record;
    LEVEL levels[2]{};
    SideClock clocks[2];
    // Both sides' scores are kept from White's view, so scoreAdjudication can compare them
    // directly.
    int scores[2] = {0, 0};  // White's view
    bool haveLine[2] = {false, false};
    MAINVAR lastLine[2]{};
    // Moves played by each engine in this game, not counting start-position moves; feeds the clock
    // periods and maxMoves.
    int movesBy[2] = {0, 0};
    int side = 0;
    Clock::time_point gameStart{};
    // When the last engine move arrived; the next compute measures the delay from it to its
    // request.
    std::optional<Clock::time_point> lastArrival;
    std::int64_t timeoutMs = 0;
    // 0 means no timer is set.
    TimerId flagTimer = 0, waitTimer = 0;
    ScoreRules rules{{}, {}};
    // The GUI books of White's and Black's engine for this game; a side leaves
    // its books at the first position they have no move for.
    std::unique_ptr<EngineBooks> books[2];
};

// The apartment of the constructing thread runs every timer and queued job; alive_ is shared with
// them so they do nothing once the runner is destroyed.
MatchRunner::MatchRunner(MatchDocument& doc, MatchLog& log, std::vector<std::string> profileDirs)
    : doc_(doc),
      log_(log),
      profileDirs_(std::move(profileDirs)),
      apartment_(currentApartment()),
      alive_(std::make_shared<bool>(true)),
      learningDir(doc.params.learningDir) {}

// The flag goes false first, so callbacks already posted return at once.
MatchRunner::~MatchRunner() {
    *alive_ = false;
    if (tickTimer_) apartment_->killTimer(tickTimer_);
    for (auto& s : slots_) {
        cancel(s->flagTimer);
        cancel(s->waitTimer);
        s->players.clear();
    }
}

// ---- the runner's own queue: engine reports and timers act outside engine calls ----

namespace {
// Counts nested queue work: done runs when the outermost job returns.
struct Busy {
    int& n;
    std::function<void()> done;
    Busy(int& count, std::function<void()> d) : n(count), done(std::move(d)) { ++n; }
    ~Busy() {
        if (--n == 0) done();
    }
};
}  // namespace

// Only one drain is posted at a time; while a job is running, the Busy guard posts the next drain
// once that job has returned.
void MatchRunner::enqueue(std::function<void()> fn) {
    queue_.push_back(std::move(fn));
    if (drainPosted_ || busy_ > 0) return;
    drainPosted_ = true;
    auto alive = alive_;
    apartment_->post([this, alive] {
        if (!*alive) return;
        drainPosted_ = false;
        drain();
    });
}

// Runs only at depth 0, so a drain reached while a job is running does nothing and that job's Busy
// reposts it. Each job runs under Busy, which is how stopAll knows it was called from inside
// runner work.
void MatchRunner::drain() {
    while (busy_ == 0 && !queue_.empty()) {
        auto fn = std::move(queue_.front());
        queue_.pop_front();
        Busy b(busy_, [this] {
            if (!queue_.empty() && !drainPosted_) {
                drainPosted_ = true;
                auto alive = alive_;
                apartment_->post([this, alive] {
                    if (!*alive) return;
                    drainPosted_ = false;
                    drain();
                });
            }
        });
        fn();
    }
}

// A one-shot timer: it kills itself when it fires and queues fn rather than running it. The delay
// is at least 1 ms. Ids come from the same counter as the tick timer.
TimerId MatchRunner::after(std::chrono::milliseconds ms, std::function<void()> fn) {
    const TimerId id = nextTimer_++;
    auto alive = alive_;
    apartment_->setTimer(id, std::max(ms, std::chrono::milliseconds(1)),
                         [this, id, alive, fn = std::move(fn)] {
                             if (!*alive) return;
                             apartment_->killTimer(id);
                             enqueue(fn);
                         });
    return id;
}

// Zeroing the id makes a second cancel do nothing.
void MatchRunner::cancel(TimerId& id) {
    if (id) apartment_->killTimer(id);
    id = 0;
}

// ---- match ----

const LEVEL& MatchRunner::levelOf(int engine) const {
    // An engine with its own level uses that level, every other engine the match level.
    const auto& e = doc_.engines[static_cast<std::size_t>(engine)];
    return e.ownLevel ? e.level : doc_.level;
}

std::string MatchRunner::engineName(int engine) const {
    const auto& e = doc_.engines[static_cast<std::size_t>(engine)];
    // Unnamed engines are known by their profile key.
    return e.name.empty() ? e.profileKey : e.name;
}

// Null when the engine of that side is not loaded in this slot.
EnginePlayer* MatchRunner::player(Slot& s, int side) {
    auto it = s.players.find(side == 0 ? s.pairing.white : s.pairing.black);
    return it == s.players.end() ? nullptr : it->second.get();
}

std::string MatchRunner::start(bool resume) {
    if (active_) return "the match is already running";
    if (!apartment_) return "no apartment on this thread";
    const auto& p = doc_.params;
    const int n = static_cast<int>(doc_.engines.size());
    if (n < 2) return "at least two engines are needed";
    // Refuses match types the schedule cannot build.
    if (!schedule_.initialise(p.type, n, p.cycles, p.gamesPerEncounter))
        return "Not supported matchtype selected";
    // One profile directory per engine, so it can be indexed by engine number; missing ones are
    // empty.
    profileDirs_.resize(static_cast<std::size_t>(n));
    usePositions_ = !p.startPositionsFile.empty();
    if (usePositions_) {
        positions_.setChess960(p.chess960);
        if (auto err = positions_.load(p.startPositionsFile, p.startPositionsPgn); !err.empty())
            return err;
        positions_.setOrder(p.openingOrder);
    }
    // A resume keeps standings and finished games only if the match was paused with the same
    // number of engines; otherwise both start over.
    resume = resume && doc_.state == MatchState::Paused && doc_.standings.engines() == n;
    if (!resume) {
        doc_.standings.reset(n);
        doc_.finished.clear();
    }
    log_.setFile(p.logFile);
    const std::string tc = timeControlText(doc_.level);
    // The operator time logged is the margin plus 1 ms, the same amount compute adds to a flag
    // deadline.
    log_.add(format("%s match: TNX %s Autoflag=%s Pondering=%s TimeControl=%s OperatorTime=%d mS",
                    resume ? "Resuming" : "Starting", kVersion, onOff(p.autoflag),
                    onOff(p.pondering), tc.c_str(), p.timeMarginMs + 1));
    if (usePositions_) log_.add("Using start positions from: " + p.startPositionsFile);

    const std::int64_t left =
        schedule_.totalGames() - static_cast<std::int64_t>(doc_.finished.size());
    // Slots are the concurrency clamped to 1 up to the games left: 4 with 2 games left gives 2
    // slots, and with none left 1 slot, which finishes at once.
    const int count = static_cast<int>(
        std::clamp<std::int64_t>(p.concurrency, 1, std::max<std::int64_t>(left, 1)));
    slots_.clear();
    for (int i = 0; i < count; ++i) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->index = i;
    }
    // Counting from 0 again; launchNext skips games already finished.
    nextGame_ = 0;
    // A new run number makes stops queued for an earlier run do nothing.
    ++runs_;
    active_ = true;
    stopping_ = false;
    stopReason_.clear();
    doc_.state = MatchState::Started;
    tickTimer_ = nextTimer_++;
    auto alive = alive_;
    // A repeating 1-second timer, killed only by finishMatch or the destructor; each tick goes
    // through the queue.
    apartment_->setTimer(tickTimer_, std::chrono::milliseconds(1000), [this, alive] {
        if (*alive) enqueue([this] { tick(); });
    });
    for (auto& s : slots_) {
        Slot* sp = s.get();
        // Slots start through the queue, so no game begins inside start().
        enqueue([this, sp] { launchNext(*sp); });
    }
    return {};
}

void MatchRunner::launchNext(Slot& s) {
    // Idle first, because finishMatch waits until every slot is Idle.
    s.state = SlotState::Idle;
    if (!active_) return;
    const std::int64_t total = schedule_.totalGames();
    while (!stopping_ && nextGame_ < total && doc_.finished.count(nextGame_)) ++nextGame_;
    if (stopping_ || nextGame_ >= total) {
        finishMatch();
        return;
    }
    const std::int64_t game = nextGame_++;
    prepare(s, game);
}

// Sets up one game in the slot. It returns false when the game ended during setup, in which case
// endGame has already arranged what comes next.
bool MatchRunner::prepare(Slot& s, std::int64_t game) {
    const auto& p = doc_.params;
    ++s.generation;
    s.game = game;
    s.pairing = schedule_.pairing(game);
    s.record = GameRecord{};
    s.record.number = game;
    s.record.cycle = schedule_.cycleOf(game);
    s.record.gameInCycle = schedule_.gameInCycle(game);
    s.record.event = p.event;
    s.record.site = p.site;
    s.state = SlotState::Starting;
    doc_.state = MatchState::GameStarting;

    // Only the two engines of the pairing stay loaded in this slot.
    for (auto it = s.players.begin(); it != s.players.end();) {
        const bool keep =
            (it->first == s.pairing.white || it->first == s.pairing.black) && !it->second->crashed;
        if (!keep) {
            const std::string name = engineName(it->first);
            log_.add("Unloading Engine " + name);
            it = s.players.erase(it);
            log_.add("Unloaded Engine " + name);
        } else {
            ++it;
        }
    }
    s.record.white = engineName(s.pairing.white);
    s.record.black = engineName(s.pairing.black);
    for (int side = 0; side < 2; ++side) {
        const int e = side == 0 ? s.pairing.white : s.pairing.black;
        if (s.players.count(e)) continue;
        log_.add("Loading Engine " + engineName(e));
        Slot* sp = &s;
        // Each report is queued with the generation at arrival, so reports from an earlier game
        // are dropped in onEvent.
        auto player = std::make_unique<EnginePlayer>(
            e,
            [this, sp, e](const EngineEvent& ev) {
                const std::uint64_t gen = sp->generation;
                enqueue([this, sp, e, gen, ev] { onEvent(*sp, e, gen, ev); });
            },
            [this](const std::string& w) { log_.add(w); });
        const std::string err = player->load(doc_.engines[static_cast<std::size_t>(e)],
                                             profileDirs_[static_cast<std::size_t>(e)]);
        // A load failure loses the game for the side whose engine failed.
        if (!err.empty()) {
            log_.add(err + " (" + engineName(e) + ")");
            log_.add("Error creating engine");
            s.state = SlotState::Running;  // so that the game is counted
            loss(s, side, engineName(e) + ": Error creating engine", "abandoned");
            return false;
        }
        log_.add("Creating Engine =OK");
        s.players[e] = std::move(player);
    }

    // The start position and its moves, on the runner's board first.
    if (s.referee.board().chess960() != p.chess960) s.referee.setChess960(p.chess960);
    s.referee.reset();
    s.record.chess960 = p.chess960;
    s.record.moves.clear();
    std::vector<std::string> startMoves;
    if (usePositions_) {
        const StartPosition sp = positions_.forCycle(s.record.cycle);
        // An empty FEN keeps the normal start; a FEN the board rejects aborts the game with no
        // result.
        if (!sp.fen.empty() && !s.referee.setFen(sp.fen)) {
            log_.add("Error in SetPosition: " + sp.fen);
            s.state = SlotState::Running;
            endGame(s, GameResult::None, "Game aborted due error");
            return false;
        }
        // The board's own start FEN is stored, but only for a set-up position.
        s.record.startFen = sp.fen.empty() ? std::string() : s.referee.board().startFen();
        s.record.opening = sp.name;
        // Opening moves go on the board and into the record; the first illegal one ends the
        // opening, keeping the moves before it.
        for (const auto& m : sp.moves) {
            auto played = s.referee.board().play(m);
            if (!played) {
                log_.add("Start move " + m + " is not legal here; the opening ends before it");
                break;
            }
            s.record.moves.push_back({*played, {}});
            startMoves.push_back(relayon::coordinateText(*played));
        }
    }
    for (int side = 0; side < 2; ++side) {
        const int e = side == 0 ? s.pairing.white : s.pairing.black;
        s.levels[side] = levelOf(e);
        s.clocks[side].reset(s.levels[side]);
        s.scores[side] = 0;
        s.haveLine[side] = false;
        s.movesBy[side] = 0;
    }
    s.record.timeControl = timeControlText(s.levels[0]);
    // Different levels are shown as "White / Black".
    if (timeControlText(s.levels[1]) != s.record.timeControl)
        s.record.timeControl += " / " + timeControlText(s.levels[1]);
    s.rules = ScoreRules(p.drawRule, p.resignRule);
    s.lastArrival.reset();

    for (int side = 0; side < 2; ++side) {
        const int e = side == 0 ? s.pairing.white : s.pairing.black;
        const EngineEntry& entry = doc_.engines[static_cast<std::size_t>(e)];
        s.books[side].reset();
        // GUI books only for engines that use them and list at least one book.
        if (!entry.useGuiBooks || entry.books.empty()) continue;
        if (p.chess960) {
            // Book positions are keyed from the normal start only.
            log_.add(format("Books of engine %dx are not used in Chess960 games", side + 1));
            continue;
        }
        s.books[side] = std::make_unique<EngineBooks>();
        std::error_code ec;
        // If the directory cannot be made, the books run without learning files.
        if (!learningDir.empty()) std::filesystem::create_directories(learningDir, ec);
        const std::string err =
            s.books[side]->setup(entry, ec ? std::string() : learningBase(learningDir, entry.name));
        if (!err.empty()) log_.add(engineName(e) + ": " + err);
        // Books that opened nothing are dropped, so bookMove never asks them.
        if (!s.books[side]->active()) s.books[side].reset();
    }

    CHSBRD start = s.referee.board().start();
    for (int side = 0; side < 2; ++side) {
        // Both engines are loaded by the loop above, so this is not null.
        IChessEngine2* eng = player(s, side)->engine();
        bool ok = true;
        {
            const EngineEntry& entry = doc_.engines[static_cast<std::size_t>(
                side == 0 ? s.pairing.white : s.pairing.black)];
            ParameterBlock block;
            block.flag(ponderingOn() ? PAR_PONDER_ON : PAR_PONDER_OFF);
            block.flag(entry.useEngineBooks ? PAR_OWN_BOOK_ON : PAR_OWN_BOOK_OFF);
            eng->SetParameters(block.data(), block.size());
        }
        if (p.chess960) {
            // Only Chess960 is announced, so standard matches keep their traffic.
            auto features = ComPtr<IChessEngine2>(eng).as<IChessEngineFeatures>();
            if (!features || features->put_Feature(FEATURE_VARIANT, "chess960") != S_OK) {
                log_.add(format("Engine %dx cannot play Chess960", side + 1));
                ok = false;
            }
        }
        // NewGame runs only if the variant was accepted, and each later step only if everything
        // before it succeeded.
        ok = ok && eng->NewGame() == S_OK;
        if (ok && !s.record.startFen.empty() && eng->put_Position(&start) != S_OK) {
            log_.add(format("Error in SetPosition %dx", side + 1));
            ok = false;
        }
        for (std::size_t i = 0; ok && i < startMoves.size(); ++i) {
            MOVES r{};
            if (eng->DoMove(startMoves[i].c_str(), &r) != S_OK) {
                log_.add(format("Error in domove %dx", side + 1));
                ok = false;
            }
        }
        if (ok) eng->put_LEVEL(&s.levels[side]);
        if (ok) eng->StartGame();
        // A crash report queued during these calls may already have ended the game (onEvent lets
        // crashes through in Starting); then there is nothing left to end.
        if (!ok || s.state != SlotState::Starting) {
            if (s.state == SlotState::Starting) {
                s.state = SlotState::Running;
                endGame(s, GameResult::None, "Game aborted due error");
            }
            return false;
        }
    }
    log_.add("On your marks .......");
    const std::uint64_t gen = s.generation;
    Slot* sp = &s;
    // Engines get startDelayMs before the first move; the generation check drops this if the game
    // ended before then.
    s.waitTimer = after(std::chrono::milliseconds(p.startDelayMs), [this, sp, gen] {
        sp->waitTimer = 0;
        if (sp->generation == gen && sp->state == SlotState::Starting) begin(*sp);
    });
    return true;
}

void MatchRunner::begin(Slot& s) {
    s.state = SlotState::Running;
    doc_.state = MatchState::GameRunning;
    log_.add(format("Round %d.%d: Game# %lld of %lld started %s - %s", s.record.cycle + 1,
                    s.record.gameInCycle + 1, static_cast<long long>(s.game + 1),
                    static_cast<long long>(schedule_.totalGames()), s.record.white.c_str(),
                    s.record.black.c_str()));
    s.record.started = std::time(nullptr);
    s.gameStart = Clock::now();
    // A move limit becomes plies: maxMoves 60 gives 120; 0 means no limit.
    const int plies = doc_.params.maxMoves > 0 ? doc_.params.maxMoves * 2 : 0;
    // The longer of the two sides' derived timeouts; only when both are 0 does the match's fixed
    // timeout apply.
    s.timeoutMs = std::max(derivedGameTimeoutMs(s.levels[0], plies),
                           derivedGameTimeoutMs(s.levels[1], plies));
    if (s.timeoutMs == 0) s.timeoutMs = doc_.params.gameTimeoutMs;
    if (hooks.gameStarted) hooks.gameStarted(s.record);
    // The hook has run, so the state is checked again before a game that is already over is ended.
    if (s.state == SlotState::Running && s.referee.ruleEnd()) {
        // An opening that ends the game already: nothing to play.
        const auto end = s.referee.ruleEnd();
        endGame(s, end->result, end->reason);
        return;
    }
    compute(s);
}

void MatchRunner::compute(Slot& s) {
    const int side = s.referee.board().sideToMove();
    s.side = side;
    EnginePlayer* p = player(s, side);
    const auto& p2 = doc_.params;
    CLOCKS c{};
    c.Command = CLOCKS_BOTH_VALID;
    // Clocks are clamped to 0 up to INT32_MAX, so an overrun clock is sent as 0.
    c.wtime = static_cast<std::int32_t>(std::clamp<std::int64_t>(s.clocks[0].ms(), 0, INT32_MAX));
    c.btime = static_cast<std::int32_t>(std::clamp<std::int64_t>(s.clocks[1].ms(), 0, INT32_MAX));
    p->engine()->put_CLOCKS(&c);
    if (p->winboard && s.referee.board().plies() == 1 && !s.record.startFen.empty() &&
        s.referee.board().start().color == 0) {
        // One move after a set-up position with White to move, the adapter
        // expects the engine to answer by itself, but engines that were set up
        // with "edit" (Fairy-Max) play neither side then. The position as it
        // stands is set up instead, in force mode, and the engine told to go.
        const CHSBRD now = s.referee.board().position();
        p->engine()->put_Position(&now);
    }
    s.haveLine[side] = false;
    // A book move is answered without asking the engine; bookMove starts the clock itself.
    if (bookMove(s, side)) return;
    const auto before = Clock::now();
    const Status st = p->engine()->StartComputerMove(0);
    // The clock starts once the request has gone out: the adapter may first wait
    // for the engine to be ready, which is not the engine's thinking time.
    const auto now = Clock::now();
    s.clocks[side].start(now);
    if (s.lastArrival) {
        using std::chrono::duration_cast;
        using std::chrono::microseconds;
        // Two measures of the gap after the last move: until the request was made, and until the
        // adapter returned from it.
        overhead_.push_back(duration_cast<microseconds>(before - *s.lastArrival).count());
        overheadWithAdapter_.push_back(duration_cast<microseconds>(now - *s.lastArrival).count());
        s.lastArrival.reset();
    }
    if (failed(st)) {
        log_.add(format("%d: Unable to start compute", side + 1));
        loss(s, side, std::string(colour(side)) + "'s engine cannot start to compute", "abandoned");
        return;
    }
    if (ponderingOn()) {
        // The engine that has just moved thinks on its opponent's time.
        EnginePlayer* other = player(s, 1 - side);
        if (other && other->loaded() && failed(other->engine()->StartPondering(0)))
            log_.add(format("%d: Unable to start pondering", 2 - side));
    }
    const std::uint64_t gen = s.generation;
    Slot* sp = &s;
    std::int64_t deadline = -1;
    const LEVEL& l = s.levels[side];
    // Countdown with autoflag: the remaining time plus margin plus 1, e.g. 30000 + 100 + 1 = 30101
    // ms. Per move or average: twice the move time plus margin plus 5 s, e.g. 10000 * 2 + 100 +
    // 5000 = 25100 ms. Other levels set no timer.
    if (countsDown(l) && p2.autoflag)
        deadline = s.clocks[side].ms() + p2.timeMarginMs + 1;
    else if (l.mode == LEVEL_TIME_PER_MOVE || l.mode == LEVEL_AVERAGE_TIME)
        deadline = levelTime1Ms(l) * 2 + p2.timeMarginMs + 5000;  // an engine that hangs
    if (deadline >= 0)
        s.flagTimer =
            after(std::chrono::milliseconds(std::max<std::int64_t>(deadline, 1)), [this, sp, gen] {
                sp->flagTimer = 0;
                if (sp->generation == gen && sp->state == SlotState::Running) onFlag(*sp);
            });
}

bool MatchRunner::ponderingOn() const {
    // Pondering engines on one core would only take each other's time.
    return doc_.params.pondering && std::thread::hardware_concurrency() > 1;
}

bool MatchRunner::bookMove(Slot& s, int side) {
    // The books belong to the side to move, and a side without them always asks its engine.
    EngineBooks* books = s.books[side].get();
    const int depth = doc_.params.bookDepth;
    relayon::GameCopy& board = s.referee.board();
    // Once the board reaches bookDepth plies (when it is above 0) the books are no longer asked.
    if (!books || (depth > 0 && board.plies() >= depth)) return false;
    const auto san = books->move(board.fen());
    std::optional<EVAR> move;
    if (san) {
        // The move is tried on a copy, so the board is changed only by onMove.
        relayon::GameCopy copy = board;
        move = copy.play(*san);
    }
    if (!move) {
        // The first position without a usable book move ends that side's book use for the rest of
        // the game.
        s.books[side].reset();
        return false;
    }
    // Answered at once as the engine's move, through the path of its own moves.
    EngineEvent e;
    e.kind = EngineEvent::Line;
    e.fromBook = true;
    e.line.iCommand = MAINVAR_MOVE;
    e.line.vlen = 1;
    e.line.bstvar[0] = *move;
    e.at = Clock::now();
    // The clock starts at the event's own time, so a book move uses almost no clock.
    s.clocks[side].start(e.at);
    s.lastArrival.reset();
    const std::uint64_t gen = s.generation;
    Slot* sp = &s;
    const int engine = side == 0 ? s.pairing.white : s.pairing.black;
    // Queued like an engine report, so it reaches onMove through the same checks.
    enqueue([this, sp, engine, gen, e] { onEvent(*sp, engine, gen, e); });
    return true;
}

// Called when a move deadline passes. Countdown levels are checked against the clock again before
// any loss; for other levels the hang deadline alone decides.
void MatchRunner::onFlag(Slot& s) {
    const int side = s.side;
    const auto& p = doc_.params;
    const LEVEL& l = s.levels[side];
    const auto now = Clock::now();
    if (countsDown(l)) {
        const std::int64_t left = s.clocks[side].msAt(now);
        // Within the margin the flag has not fallen: e.g. 200 ms left with a 100 ms margin sets a
        // new timer of 200 + 100 + 1 = 301 ms.
        if (left >= -p.timeMarginMs) {  // the timer came early: wait for the rest
            const std::uint64_t gen = s.generation;
            Slot* sp = &s;
            s.flagTimer =
                after(std::chrono::milliseconds(left + p.timeMarginMs + 1), [this, sp, gen] {
                    sp->flagTimer = 0;
                    if (sp->generation == gen && sp->state == SlotState::Running) onFlag(*sp);
                });
            return;
        }
        // The clock is set to what was measured, so the logged and final clocks show the overrun.
        s.clocks[side].setMs(left);
        ++timeLosses_;
        const std::string text =
            format("%s forfeits on time. White/Black clocks: %s  / %s", colour(side),
                   clockText(side == 0 ? left : s.clocks[0].ms()).c_str(),
                   clockText(side == 1 ? left : s.clocks[1].ms()).c_str());
        log_.add(text);
        loss(s, side, text, "time forfeit");
        return;
    }
    loss(s, side, std::string(colour(side)) + " makes no move in time", "time forfeit");
}

void MatchRunner::onEvent(Slot& s, int engine, std::uint64_t gen, const EngineEvent& e) {
    // A crash marks the engine even for an old generation, so prepare reloads it for the next
    // game.
    const bool crash = e.kind == EngineEvent::Message && e.id == MSG_SHOW_TEXT &&
                       e.text.find(" has ended (") != std::string::npos;
    if (crash)
        if (auto it = s.players.find(engine); it != s.players.end()) it->second->crashed = true;
    if (gen != s.generation) return;
    // A crash is taken during Starting too, so a setup that dies ends the game.
    const bool live = s.state == SlotState::Running || s.state == SlotState::Claim ||
                      (crash && s.state == SlotState::Starting);
    if (!live) return;
    const int side = engine == s.pairing.white ? 0 : 1;
    if (e.kind == EngineEvent::Line)
        onMove(s, side, e);
    else
        onMessage(s, side, e);
}

void MatchRunner::onMove(Slot& s, int side, const EngineEvent& e) {
    const MAINVAR& line = e.line;
    if (line.iCommand != MAINVAR_MOVE) {
        // A search line counts only from the side to move while the game runs; it keeps the latest
        // main line and score, turned to White's view.
        if (side != s.side || s.state != SlotState::Running) return;
        if (line.vlen > 0) {
            s.lastLine[side] = line;
            s.haveLine[side] = true;
            s.scores[side] = side == 0 ? line.score : -line.score;
        }
        return;
    }
    if (side != s.side || s.state != SlotState::Running) return;
    const auto& p = doc_.params;
    cancel(s.flagTimer);
    // The move number is passed on, so clocks with periods can add time.
    s.clocks[side].stop(e.at, ++s.movesBy[side]);
    // With autoflag, a move that arrives later than the margin loses, even if the flag timer had
    // not fired yet.
    if (p.autoflag && countsDown(s.levels[side]) && s.clocks[side].ms() < -p.timeMarginMs) {
        ++timeLosses_;
        const std::string text =
            format("%s forfeits on time. White/Black clocks: %s  / %s", colour(side),
                   clockText(s.clocks[0].ms()).c_str(), clockText(s.clocks[1].ms()).c_str());
        log_.add(text);
        loss(s, side, text, "time forfeit");
        return;
    }
    // The game waits in Claim, where onEvent still accepts the engine's messages.
    if (line.vlen <= 0) {
        // An empty move: a result claim or the news of a crash may follow.
        s.state = SlotState::Claim;
        const std::uint64_t gen = s.generation;
        Slot* sp = &s;
        s.waitTimer = after(kClaimWait, [this, sp, gen, side] {
            sp->waitTimer = 0;
            if (sp->generation == gen && sp->state == SlotState::Claim) onClaimWait(*sp, side);
        });
        return;
    }
    const EVAR move = line.bstvar[0];
    const std::string text = relayon::coordinateText(move);
    relayon::GameCopy& board = s.referee.board();
    // The board checks legality, and an illegal move loses.
    if (!board.play(move)) {
        loss(s, side, std::string(colour(side)) + " makes an illegal move: " + text,
             "illegal move");
        return;
    }
    // Prefer the last search line of this move, since the move report itself may carry no search
    // data.
    const MAINVAR& info = s.haveLine[side] ? s.lastLine[side] : line;
    if (!s.haveLine[side] && line.vlen > 0) s.scores[side] = side == 0 ? line.score : -line.score;
    PlayedMove pm{board.move(board.plies() - 1), {}};
    if (e.fromBook) {
        pm.comment = "book";
    } else if (p.saveScoreDepth) {
        // For example score 35 at depth 12 after 1234 ms gives "+0.35/12 1.234s".
        pm.comment = format("%s/%d %.3fs", scoreText(info.score).c_str(), info.depth,
                            static_cast<double>(s.clocks[side].lastUsedMs()) / 1000.0);
    }
    if (p.saveMainLine && info.vlen > 1) {
        // The line is replayed from the position before the move; its first move is the one
        // played, so the text starts at the reply, and replay stops at the first illegal move.
        relayon::GameCopy copy = board;
        copy.undo();
        std::string pv;
        for (int i = 0; i < info.vlen && i < MAINVAR_MAX_MOVES; ++i) {
            if (!copy.play(info.bstvar[i])) break;
            if (i > 0) pv += (pv.empty() ? "" : " ") + copy.san(copy.plies() - 1);
        }
        if (!pv.empty()) pm.comment += (pm.comment.empty() ? "" : " ") + pv;
    }
    s.record.moves.push_back(pm);
    bool error = false;
    // Both engines, the mover too, get the move in coordinates.
    for (int q = 0; q < 2; ++q) {
        MOVES r{};
        EnginePlayer* pl = player(s, q);
        if (!pl || pl->engine()->DoMove(text.c_str(), &r) != S_OK) {
            log_.add(format("Error in domove %d", q + 1));
            error = true;
        }
        // An engine report handled during DoMove may have ended the game, and then nothing more is
        // done here.
        if (s.state != SlotState::Running) return;  // a report ended the game meanwhile
    }
    if (hooks.gameChanged) hooks.gameChanged(s.index);
    if (error) {
        // A crashed engine is the loser; a refused move of a live engine is no one's fault.
        for (int q = 0; q < 2; ++q)
            if (player(s, q) && player(s, q)->crashed) {
                loss(s, q, std::string(colour(q)) + "'s engine has ended", "abandoned");
                return;
            }
        endGame(s, GameResult::None, "Game aborted due error");
        return;
    }
    if (const auto end = s.referee.ruleEnd()) {
        endGame(s, end->result, end->reason);
        return;
    }
    // Only after Black's move, so both scores belong to the same full move.
    if (side == 1) {
        if (auto r = scoreAdjudication(p.scoreThreshold, s.scores[0], s.scores[1])) {
            endGame(s, *r, "Score threshold reached", "adjudication");
            return;
        }
    }
    // Full move from the ply count: ply_no 7 gives 4.
    const int fullMove = (board.position().ply_no + 1) / 2;
    // The rules receive the mover's own view: Black's White-view score is negated back.
    if (auto r = s.rules.addMove(side, side == 0 ? s.scores[side] : -s.scores[side], fullMove)) {
        endGame(s, *r,
                *r == GameResult::Draw ? "Draw by adjudication"
                                       : std::string(colour(side)) + " resigns by adjudication",
                "adjudication");
        return;
    }
    // Checked after Black's move: with maxMoves 100 the game ends after Black's 100th engine move,
    // and countAsDraw decides between a draw and no result.
    if (p.maxMoves > 0 && s.movesBy[1] >= p.maxMoves && side == 1) {
        endGame(s, p.countAsDraw ? GameResult::Draw : GameResult::None, "Game aborted due maxmoves",
                "adjudication");
        return;
    }
    // Kept so the next compute can measure the gap before its request.
    s.lastArrival = e.at;
    compute(s);
}

void MatchRunner::onClaimWait(Slot& s, int side) {
    EnginePlayer* pl = player(s, side);
    // After a claim wait, a crashed engine loses as abandoned; otherwise the empty move loses as
    // illegal.
    if (pl && pl->crashed)
        loss(s, side, std::string(colour(side)) + "'s engine has ended", "abandoned");
    else
        // The adapter turns an illegal move into an empty one (and says so on
        // standard error only): either way no legal move came.
        loss(s, side, std::string(colour(side)) + " makes no legal move", "illegal move");
}

// Handles an engine message. Resignations end the game, and engine draw reports count only if the
// board agrees. Text messages are checked for a crash, an offer, a result claim or a resignation,
// and other message kinds are only shown in the window.
void MatchRunner::onMessage(Slot& s, int side, const EngineEvent& e) {
    const std::string& t = e.text;
    const int other = 1 - side;
    const GameResult win = side == 0 ? GameResult::WhiteWins : GameResult::BlackWins;
    const GameResult lose = other == 0 ? GameResult::WhiteWins : GameResult::BlackWins;
    (void)win;
    switch (e.id) {
        case MSG_RESIGNS:
            endGame(s, lose, std::string(colour(side)) + " resigns");
            return;
        case MSG_STALEMATE:
        case MSG_DRAW_REPETITION:
        case MSG_DRAW_FIFTY_MOVES:
        case MSG_DRAW_MATERIAL:
            // The adapter's own view of the position: the runner's board decides.
            if (s.referee.claimHolds(GameResult::Draw))
                endGame(s, GameResult::Draw, s.referee.ruleEnd()->reason);
            return;
        case MSG_SHOW_TEXT:
        case MSG_ENGINE_INFO:
            break;
        default:
            // Logged to the window only, never to the file.
            log_.add(format("%d: %s", side + 1, t.c_str()), true);
            return;
    }
    // The same crash text that onEvent marks: the engine's side loses.
    if (t.find(" has ended (") != std::string::npos) {
        log_.add(t);
        loss(s, side, std::string(colour(side)) + "'s engine has ended: " + t, "abandoned");
        return;
    }
    // Draw offers are ignored so that their text is never taken as a claim.
    if (contains(t, "offer")) return;
    std::optional<GameResult> claim;
    // A claim is recognised by its leading result; "2-1" or a result later in the text is not a
    // claim.
    if (t.rfind("1/2", 0) == 0)
        claim = GameResult::Draw;
    else if (t.rfind("0-1", 0) == 0)
        claim = GameResult::BlackWins;
    else if (t.rfind("1-0", 0) == 0)
        claim = GameResult::WhiteWins;
    else if (contains(t, "resign")) {
        endGame(s, lose, std::string(colour(side)) + " resigns");
        return;
    }
    if (!claim) return;
    std::string reason = t;
    // The reason is the text in braces: "1-0 {White mates}" gives "White mates"; without braces
    // the whole text is used.
    if (const auto b = t.find('{'); b != std::string::npos) {
        reason = t.substr(b + 1);
        if (const auto c = reason.find('}'); c != std::string::npos) reason.resize(c);
    }
    if (s.referee.claimHolds(*claim)) {
        endGame(s, *claim, reason);
        return;
    }
    // A claim the board does not support loses for the claimer.
    loss(s, side, std::string(colour(side)) + " makes a false claim: " + t, "rules infraction");
}

void MatchRunner::tick() {
    const auto now = Clock::now();
    for (auto& sp : slots_) {
        Slot& s = *sp;
        // Only running games with a timeout are checked; a game waiting in Claim is not.
        if (s.state != SlotState::Running || s.timeoutMs <= 0) continue;
        const auto ran =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - s.gameStart).count();
        if (ran > s.timeoutMs)
            endGame(s, GameResult::None, "Game aborted due game timeout", "abandoned");
    }
}

void MatchRunner::loss(Slot& s, int side, const std::string& reason,
                       const std::string& termination) {
    // An engine that failed may still be thinking, hanging or half-dead: it
    // starts afresh for its next game.
    if (EnginePlayer* pl = player(s, side); pl && !termination.empty()) pl->crashed = true;
    endGame(s, side == 0 ? GameResult::BlackWins : GameResult::WhiteWins, reason, termination);
}

// Ends the slot's game once: later calls find it Resting and return. It stops the healthy engines
// with the result, records standings, the finished set and the PGN, and teaches the book learning
// files decided games. It unloads crashed or per-game engines, checks SPRT, then waits pauseMs
// before the next game.
void MatchRunner::endGame(Slot& s, GameResult result, const std::string& reason,
                          const std::string& termination) {
    if (s.state != SlotState::Running && s.state != SlotState::Claim &&
        s.state != SlotState::Starting)
        return;
    cancel(s.flagTimer);
    cancel(s.waitTimer);
    s.state = SlotState::Resting;
    // A new generation drops events, timers and claims still queued for this game.
    ++s.generation;
    doc_.state = MatchState::GameEnding;
    ParameterBlock block;
    block.gameResult(resultCode(result));
    for (int q = 0; q < 2; ++q) {
        EnginePlayer* pl = player(s, q);
        if (!pl || !pl->loaded() || pl->crashed) continue;
        pl->engine()->StopComputing(0);
        pl->engine()->SetParameters(block.data(), block.size());
        pl->engine()->StopGame();
    }
    s.record.result = result;
    s.record.reason = reason;
    s.record.termination = termination;
    if (s.record.started == 0) s.record.started = std::time(nullptr);
    log_.add(format("Game ended %s : %s", resultText(result), reason.c_str()));
    doc_.standings.record(s.pairing.white, s.pairing.black, result);
    doc_.finished.insert(s.game);
    writePgn(s.record);
    for (int side = 0; side < 2; ++side) {
        // Only decided games are learnt; the books are released either way.
        if (s.books[side] && result != GameResult::None) {
            const std::string err = s.books[side]->learn(gamePgn(s.record), side);
            if (!err.empty())
                log_.add(engineName(side == 0 ? s.pairing.white : s.pairing.black) + ": " + err);
        }
        s.books[side].reset();
    }
    for (auto it = s.players.begin(); it != s.players.end();) {
        const auto& entry = doc_.engines[static_cast<std::size_t>(it->first)];
        // Engines are freed here, after their last calls, and reloaded by prepare when needed.
        if (it->second->crashed || entry.unloadAfterGame)
            it = s.players.erase(it);
        else
            ++it;
    }
    if (hooks.gameFinished) hooks.gameFinished(s.record);
    // SPRT needs exactly two engines: wins of engine 0, wins of engine 1, then draws.
    if (doc_.params.sprt && doc_.engines.size() == 2 && !stopping_) {
        const auto& a = doc_.standings.tally(0);
        const auto& b = doc_.standings.tally(1);
        const Wld r{a.wins(), b.wins(), a.draws};
        const auto d = sprtDecision(sprtLlr(r, doc_.params.sprtSetup), doc_.params.sprtSetup);
        if (d != SprtDecision::Continue) {
            stopping_ = true;
            stopState_ = MatchState::Idle;
            stopReason_ =
                d == SprtDecision::AcceptH1 ? "SPRT: H1 was accepted" : "SPRT: H0 was accepted";
            log_.add(stopReason_);
        }
    }
    // While stopping, no new game starts: launchNext sets the slot Idle and tries to finish the
    // match.
    if (stopping_) {
        launchNext(s);
        return;
    }
    doc_.state = MatchState::Waiting;
    log_.add("Waiting for next", true);
    Slot* sp = &s;
    const std::uint64_t gen = s.generation;
    s.waitTimer = after(std::chrono::milliseconds(doc_.params.pauseMs), [this, sp, gen] {
        sp->waitTimer = 0;
        if (sp->generation == gen && sp->state == SlotState::Resting) launchNext(*sp);
    });
}

void MatchRunner::writePgn(const GameRecord& g) {
    const std::string& file = doc_.params.pgnFile;
    if (file.empty()) return;
    const std::string text = gamePgn(g);
    // One append per game, flushed to disk: the file is whole after every game.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) {
        // fsync runs even after a write error; any failing step leaves ok false, and errno names
        // the last failure.
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok) log_.add("Error writing the PGN file " + file + ": " + std::strerror(errno));
}

// Stops a slot's game without recording it, so it stays unfinished and a resume plays it again;
// the Idle state lets finishMatch proceed.
void MatchRunner::abandon(Slot& s) {
    cancel(s.flagTimer);
    cancel(s.waitTimer);
    if (s.state == SlotState::Running || s.state == SlotState::Claim ||
        s.state == SlotState::Starting) {
        for (int q = 0; q < 2; ++q) {
            EnginePlayer* pl = player(s, q);
            if (pl && pl->loaded() && !pl->crashed) {
                pl->engine()->StopComputing(0);
                pl->engine()->StopGame();
            }
        }
    }
    ++s.generation;
    s.state = SlotState::Idle;
}

void MatchRunner::stopAll(MatchState end, const std::string& text) {
    if (!active_) return;
    stopping_ = true;
    stopState_ = end;
    log_.add(text);
    // Asked from inside the runner's own work (a hook, or a timer or window event
    // pumped while an engine call waits): the engines are stopped and freed once
    // that work has returned, never under a call still on the stack.
    if (busy_ > 0) {
        // The run number is captured, so a stop queued before a new start does not stop the new
        // run.
        enqueue([this, run = runs_] {
            if (run == runs_) stopSlots();
        });
        return;
    }
    stopSlots();
}

void MatchRunner::stopSlots() {
    if (!active_) return;
    // Every game in progress is abandoned, not scored.
    for (auto& s : slots_) abandon(*s);
    finishMatch();
}

void MatchRunner::pause() {
    stopAll(MatchState::Paused, "Pausing match");
}
void MatchRunner::abort() {
    stopAll(MatchState::Idle, "Aborting match");
}

void MatchRunner::adjudicate(int slot, GameResult result) {
    if (slot < 0 || slot >= slotCount()) return;
    Slot& s = *slots_[static_cast<std::size_t>(slot)];
    // Queued with the current generation, so if the game ends first, this does nothing rather than
    // ending the next game.
    enqueue([this, &s, result, gen = s.generation] {
        if (s.generation == gen) endGame(s, result, "Game adjourned", "adjudication");
    });
}

void MatchRunner::finishMatch() {
    if (!active_) return;
    // Returns while any slot is still busy; the last slot to go Idle finishes the match.
    for (auto& s : slots_)
        if (s->state != SlotState::Idle) return;
    if (tickTimer_) apartment_->killTimer(tickTimer_);
    tickTimer_ = 0;
    for (auto& s : slots_) s->players.clear();
    active_ = false;
    const bool complete = static_cast<std::int64_t>(doc_.finished.size()) >= schedule_.totalGames();
    // Paused only when a pause stopped the match before every game was finished; otherwise Idle.
    if (stopping_ && stopState_ == MatchState::Paused && !complete) {
        doc_.state = MatchState::Paused;
    } else {
        doc_.state = MatchState::Idle;
    }
    // The standings table is written without a time prefix.
    log_.add(doc_.standings.text(doc_.names()), false, false);
    if (doc_.state == MatchState::Idle && (complete || !stopReason_.empty()))
        log_.add("Match Completed");
    if (hooks.matchEnded) hooks.matchEnded();
}

// A copy of one slot for display; an out-of-range slot gives a default Live.
MatchRunner::Live MatchRunner::live(int slot) const {
    Live l;
    if (slot < 0 || slot >= slotCount()) return l;
    const Slot& s = *slots_[static_cast<std::size_t>(slot)];
    l.running = s.state == SlotState::Running || s.state == SlotState::Claim;
    l.record = s.record;
    const auto now = Clock::now();
    for (int q = 0; q < 2; ++q) {
        l.clockMs[q] = s.clocks[q].msAt(now);
        l.scores[q] = s.scores[q];
    }
    l.sideToMove = s.referee.board().sideToMove();
    l.fen = s.referee.board().fen();
    return l;
}

}  // namespace zw::tnx
