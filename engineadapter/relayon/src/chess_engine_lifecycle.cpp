// The engine object's lifecycle and threads: the process started and stopped, the
// worker that reads its lines, the waits that keep the caller's apartment pumping.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chess_engine_internal.h"
#include "engine_channel.h"
#include "text_words.h"
#include "worker_loop.h"
#include "zw/apartment_provider.h"
#include "zw/ascii_text.h"
#include "zw/command_line.h"
#include "zw/component_server.h"
#include "zw/engine/engine_parameters.h"
#include "zw/engine/level_ms.h"
#include "zw/relayon/chess_engine.h"
#include "zw/relayon/engine_host.h"

namespace zw::relayon {

using namespace std::chrono_literals;

namespace {
// Question shown to the host after the reason in startError_ when the process cannot start; a yes
// answer reloads the profile and Start tries again.
constexpr const char* kStartQuestion = "Error loading engine, do you want to edit the profile ?";

// This library has its own copy of the platform, so currentApartment() here never
// sees the host's binding: the site names its apartment itself.
std::shared_ptr<IApartment> siteApartment(IChessEngineSite* site) {
    // A null site, a site without IApartmentProvider, or a provider with no apartment all fall
    // through to this thread's own apartment.
    if (site) {
        if (auto provider = ComPtr<IChessEngineSite>(site).as<IApartmentProvider>())
            if (auto apartment = provider->hostApartment()) return apartment;
    }
    return currentApartment();
}
}  // namespace

CChessEngine::CChessEngine() {
    profile_.resetKeys();
}

// Threads retired by a Stop that could not wait (inside a site callback or on the worker thread)
// are joined here, pumping meanwhile.
CChessEngine::~CChessEngine() {
    if (started_) stopInternal();
    for (auto& r : retired_) joinPumping(r.thread);
}

// Read later by Start for the feature and uciok waits and by stopInternal for the process exit
// wait, so changes apply from the next call on.
void CChessEngine::setTimeouts(const EngineTimeouts& t) {
    Lock lock(mutex_);
    timeouts_ = t;
}

// Returns a copy taken under the lock, so the caller never sees send() appending mid-read.
std::string CChessEngine::sentTraffic() {
    Lock lock(mutex_);
    return traffic_;
}

// ---------------------------------------------------------------- plumbing

Status CChessEngine::send(const std::string& text) {
    // Empty text counts as sent without touching the channel, so an empty initString or exitString
    // costs nothing.
    if (text.empty()) return S_OK;
    // No channel means the engine was never started or a stop has already taken the channel.
    if (!channel_) return E_UNEXPECTED;
    const auto now = std::chrono::steady_clock::now();
    if (startsWith(text, "go")) goWriteAt_ = now;
    // Only searches keep a UCI engine's readiness known: anything else (options, a new
    // game) may keep it busy, and the next "go" waits for "readyok" first.
    if (isUci() && !startsWith(text, "position ") && !startsWith(text, "go") &&
        !startsWith(text, "isready"))
        uciIdleKnown_ = false;
    traffic_ += text;
    // The log is bounded: past 1 MiB only the last 512 KiB stay, e.g. 1,048,600 bytes lose the
    // first 524,312 and keep 524,288.
    if (traffic_.size() > 1 << 20) traffic_.erase(0, traffic_.size() - (1 << 19));
    const Status s = channel_->write(text);
    // writeFailed_ stays set until the next Start clears it; a later successful write does not
    // reset it.
    if (failed(s)) writeFailed_ = true;
    return s;
}

void CChessEngine::sleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Returns whether done became true within ms. On the thread that owns this apartment or the
// host's, it pumps so posted calls and callbacks keep running; elsewhere it polls every 5 ms and
// checks once more at the deadline.
bool CChessEngine::waitPumping(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    auto apartment = currentApartment();
    if (!apartment || !apartment->isOwnerThread()) {
        Lock lock(mutex_);
        apartment = hostApartment_;
    }
    if (apartment && apartment->isOwnerThread())
        return apartment->pumpUntil(done, std::chrono::milliseconds(ms));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

// Runs on the channel's reader thread. A readyok is taken here and never queued, so a wait for
// readiness does not depend on the worker draining lines.
void CChessEngine::onLine(std::string line) {
    if (line.compare(0, 8, "bestmove") == 0 || line.compare(0, 5, "move ") == 0)
        moveLineAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
    if (isUci() && line.size() >= 7 &&
        equalsIgnoreCase(std::string_view(line).substr(0, 7), "readyok")) {
        ready_ = true;
        uciIdleKnown_ = true;
        return;
    }
    {
        std::lock_guard lock(queueMutex_);
        // One post per line, but each drain swaps out the whole queue, so a later post may find it
        // empty.
        lines_.push_back(std::move(line));
    }
    if (worker_) worker_->post([this] { workerDrain(); });
}

// Strips trailing CR and LF, parses each line under mutex_ into an Outbox for the protocol in use,
// and hands the result to the host outside the lock. Lines left after a stop began are dropped
// with the rest of the batch.
void CChessEngine::workerDrain() {
    std::deque<std::string> lines;
    {
        std::lock_guard lock(queueMutex_);
        lines.swap(lines_);
    }
    for (auto& line : lines) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        Outbox out;
        {
            Lock lock(mutex_);
            if (!channel_ || channel_->stopping()) return;  // the host stopped the engine
            if (isUci())
                uciParse(line, out);
            else
                wbParse(line, out);
            if (out.move) ++pendingMoves_;
        }
        postToHost(std::move(out));
    }
}

// The reader's end callback. An end after beginStop is expected and ignored; otherwise the host
// sees a message and, if a search was computing, an empty MAINVAR_MOVE so it is not left waiting
// for a move.
void CChessEngine::onEngineEnd() {
    Outbox out;
    {
        Lock lock(mutex_);
        if (!channel_ || channel_->stopping()) return;
        const std::string text = "The engine " + profile_.displayName() + " has ended (" +
                                 channel_->exitDescription() + ")";
        std::fprintf(stderr, "relayon: %s\n", text.c_str());
        engineEnded_ = true;
        out.calls.push_back(
            [text](IChessEngineSite* s) { s->OutputMsg(MSG_SHOW_TEXT, 0, 0, text.c_str()); });
        if (search_ & SEARCH_COMPUTING) {
            out.move = std::make_unique<MAINVAR>();
            out.move->iCommand = MAINVAR_MOVE;
            ++pendingMoves_;
        }
        search_ = 0;
    }
    if (worker_) {
        // The Outbox owns a unique_ptr and cannot be copied; the shared_ptr lets the posted
        // closure be copied while the move to the host happens once.
        auto shared = std::make_shared<Outbox>(std::move(out));
        worker_->post([this, shared] { postToHost(std::move(*shared)); });
    }
}

// Called by the worker loop every 500 ms; only WinBoard engines are nudged.
void CChessEngine::workerTimer() {
    Lock lock(mutex_);
    updateClocks();
    if (!isUci()) wbNudge();
}

// ---------------------------------------------------------------- start and stop

Status CChessEngine::startProcess() {
    EngineChannel::Options o;
    // The first word of the command line is the program itself, taken from executablePath, so only
    // the words after it become arguments.
    std::vector<std::string> args = splitCommandLine(profile_.commandLine());
    o.program = profile_.executablePath().string();
    if (!args.empty()) args.erase(args.begin());
    o.arguments = std::move(args);
    o.workingDirectory = profile_.workingDirectory().string();
    if (!isUci()) o.lineGap = 10ms;
    if (!profile_.logfile.empty()) {
        std::filesystem::path log = profile_.logfile;
        // A relative log path is resolved against the profile's directory, not the working
        // directory.
        if (log.is_relative()) log = profile_.profileDir() / log;
        o.logfile = log.string();
    }
    if (profile_.console) {
        ComPtr<IChessEngineHost> host;
        if (site_) host = site_.as<IChessEngineHost>();
        auto apartment = hostApartment_;
        // Console lines go to the host on its apartment when both the host interface and an
        // apartment exist, otherwise to stderr.
        if (host && apartment) {
            o.console = [host, apartment](const std::string& line) {
                apartment->post([host, line] { host->EngineConsole(line.c_str()); });
            };
        } else {
            o.console = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        }
    }
    auto channel = std::make_unique<EngineChannel>();
    const Status s = channel->start(o);
    // On failure the new channel is discarded and channel_ stays as it was; startError_ carries
    // the reason for Start's question.
    if (failed(s)) {
        startError_ = startErrorText(s, o.program);
        std::fprintf(stderr, "relayon: %s\n", startError_.c_str());
        return s;
    }
    channel_ = std::move(channel);
    return S_OK;
}

namespace {
std::string duration(int ms) {
    // Whole seconds print as seconds: 5000 gives "5 s", 2500 gives "2500 ms".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}
}  // namespace

std::string startErrorText(Status s, const std::string& program) {
    if (s == statusFromErrno(ENOENT)) return "engine not found: " + program;
    if (s == E_ACCESSDENIED || s == statusFromErrno(EACCES))
        return "engine not executable: " + program;
    if (s == statusFromErrno(ENOEXEC)) return "engine is no program this system runs: " + program;
    return "cannot start the engine " + program + " (" + statusText(s) + ")";
}

// Requires initialised_; a second Start returns S_FALSE and changes nothing.
Status CChessEngine::Start(IChessEngineSite* site) {
    Lock lock(mutex_);
    if (!initialised_) return E_UNEXPECTED;
    if (started_) return S_FALSE;
    startError_.clear();
    site_ = ComPtr<IChessEngineSite>(site);
    hostApartment_ = siteApartment(site);
    for (;;) {
        const Status s = startProcess();
        if (succeeded(s)) break;
        // The question goes to the host; a host that cannot answer declines.
        ComPtr<IChessEngineHost> host;
        if (site_) host = site_.as<IChessEngineHost>();
        // The lock is released while the host answers, since it may call back into this object.
        lock.unlock();
        // The reason first: the question alone does not say what to mend.
        const std::string question = startError_ + "\n\n" + kStartQuestion;
        const bool retry = host && host->AskYesNo(question.c_str(), "Error") == S_OK;
        lock.lock();
        // With no host, or any answer other than S_OK, the site and apartment are dropped so a
        // failed Start leaves nothing bound.
        if (!retry) {
            site_.reset();
            hostApartment_.reset();
            return s;
        }
        profile_.load(profile_.key());  // the host may have edited the profile
    }
    started_ = true;
    engineEnded_ = false;
    writeFailed_ = false;
    search_ = 0;
    game_.reset();
    fen_ = game_.fen();
    gameState_ = GAME_IDLE;
    engineColor_ = 1;
    knownPly_ = -2;
    result_ = 0;
    forceMode_ = analyzeMode_ = timeSent_ = depthLimited_ = false;
    fencePing_ = 0;
    nameAnnounced_ = false;  // every start names the engine, also after a profile switch
    featuresNegotiated_ = featureDone_ = false;
    featureSan_ = featureUsermove_ = featureIcs_ = featureName_ = false;
    uciok_ = ready_ = uciIdleKnown_ = false;
    optionFlags_ = 0;
    sentOptionFlags_ = -1;
    chess960Option_ = chess960Sent_ = false;
    paramsSentOnce_ = false;
    lastClockUpdate_ = std::chrono::steady_clock::now();

    worker_ = std::make_unique<WorkerLoop>();
    workerDone_ = std::make_shared<std::atomic<bool>>(false);
    const int protocol = profile_.protocol;
    // The done flag is shared rather than a member so a retired entry can still test it after
    // worker_ and workerThread_ have been moved out.
    workerThread_ = std::thread([this, protocol, done = workerDone_, loop = worker_.get()] {
        if (protocol == PROTOCOL_UNKNOWN || protocol == PROTOCOL_WINBOARD) {
            Outbox out;
            {
                Lock l(mutex_);
                announceName(out);
            }
            postToHost(std::move(out));
        }
        loop->run(500ms, [this] { workerTimer(); });
        *done = true;
    });
    // The reader starts only after the worker exists, so the first lines already have a loop to
    // post to.
    channel_->startReader([this](std::string line) { onLine(std::move(line)); },
                          [this] { onEngineEnd(); });

    // WinBoard 2 waits up to featureWaitMs_ in 100 ms pumping slices with the lock released,
    // subtracting the real elapsed time; with 2000 ms that is about 20 slices. Being a member, a
    // change made while the lock is released is seen at the next check.
    if (protocol == PROTOCOL_WINBOARD2) {
        featureWaitMs_ = timeouts_.featureWaitMs;
        send("xboard\nprotover 2\n");
        auto last = std::chrono::steady_clock::now();
        for (;;) {
            if (featureWaitMs_ <= 0) break;
            lock.unlock();
            waitPumping([] { return false; }, 100);
            lock.lock();
            const auto now = std::chrono::steady_clock::now();
            featureWaitMs_ -= static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            last = now;
            if (engineEnded_) break;
        }
        send(profile_.initString);
        // No feature done arrived in time: negotiation counts as finished and the name is
        // announced now.
        if (!featureDone_) {
            featuresNegotiated_ = true;
            Outbox out;
            announceName(out);
            lock.unlock();
            auto shared = std::make_shared<Outbox>(std::move(out));
            worker_->post([this, shared] { postToHost(std::move(*shared)); });
            lock.lock();
        }
    } else if (protocol == PROTOCOL_UCI) {
        send("uci\n");
        lock.unlock();
        const auto answered = [this] { return uciok_.load() || engineEnded_.load(); };
        // Engines that load large networks or tables take seconds: say what is awaited.
        const int first = std::min(timeouts_.uciokWaitMs, 2000);
        if (!waitPumping(answered, first)) {
            std::fprintf(stderr, "relayon: waiting up to %s for \"uciok\" from %s\n",
                         duration(timeouts_.uciokWaitMs).c_str(), profile_.displayName().c_str());
            waitPumping(answered, timeouts_.uciokWaitMs - first);
        }
        lock.lock();
        if (!uciok_) {
            startError_ = engineEnded_ ? "the engine " + profile_.displayName() +
                                             " ended before it answered \"uci\""
                                       : "no \"uciok\" from the engine " + profile_.displayName() +
                                             " within " + duration(timeouts_.uciokWaitMs);
            std::fprintf(stderr, "relayon: %s\n", startError_.c_str());
            // Released before stopInternal, which may pump while joining the worker.
            lock.unlock();
            stopInternal();
            return E_FAIL;
        }
        if (uciok_) {
            Outbox out;
            announceName(out);
            profile_.loadVariableValues();
            // The engine has its own defaults; sending them again is no news, and
            // some engines fail on options they announced (Ethereal on SyzygyPath).
            for (auto& v : profile_.variables) {
                if (v.isAction() || v.noSend || v.value == v.defaultValue) continue;
                send(profile_.variableCommand(v));
                v.sent = true;
            }
            auto shared = std::make_shared<Outbox>(std::move(out));
            worker_->post([this, shared] { postToHost(std::move(*shared)); });
            lock.unlock();
            // uciTimeout is in seconds; the wait takes milliseconds.
            uciWaitReady(profile_.uciTimeout * 1000);
            lock.lock();
        }
    } else {
        send(profile_.initString);
        lock.unlock();
        // Other protocols get no handshake, only a 100 ms pause after the init string.
        sleepMs(100);
        lock.lock();
    }
    return S_OK;
}

void CChessEngine::joinPumping(std::thread& thread) {
    if (!thread.joinable()) return;
    std::atomic<bool> done{false};
    // A helper thread does the blocking join while this thread pumps in one-second slices; after
    // nine slices without an end, one note goes to stderr.
    std::thread joiner([&] {
        thread.join();
        done = true;
    });
    // Pump until the worker has ended, never block in join() before that: a worker
    // handing the host a callback waits for this very thread, and a blocked join
    // would stop the host's timers too.
    for (int i = 0; !done; ++i) {
        waitPumping([&] { return done.load(); }, 1000);
        if (i == 8 && !done) std::fprintf(stderr, "relayon: the worker thread is slow to end\n");
    }
    joiner.join();
}

// Returns false when not started or when another stop already took the channel. beginStop comes
// first so the reader's and worker's stopping checks drop anything that arrives during shutdown.
bool CChessEngine::stopInternal() {
    std::unique_ptr<EngineChannel> channel;
    {
        Lock lock(mutex_);
        if (!started_ || !channel_) return false;  // not running, or another Stop is under way
        channel_->beginStop();
        send(isUci() ? std::string("quit\n") : profile_.exitString);
        // Taking the channel marks the stop as under way, so a second concurrent Stop returns
        // false at the check above.
        channel = std::move(channel_);
        site_.reset();  // nothing reaches the host once it asked to stop
    }
    // The channel outside the lock: the reader may be waiting for it.
    channel->close(std::chrono::milliseconds(timeouts_.processExitWaitMs));
    worker_->quit();
    // Waiting is possible only outside a site callback and off the worker thread; joining from
    // either would wait on itself.
    const bool mayWait =
        tCallbackDepth == 0 && std::this_thread::get_id() != workerThread_.get_id();
    if (mayWait) {
        joinPumping(workerThread_);
    } else {
        // The worker ends once the current callback returns; it is joined later.
        Lock lock(mutex_);
        // Retired threads whose loop has finished are joined now, so the list does not grow with
        // every stop made from a callback.
        std::erase_if(retired_, [](Retired& r) {
            if (!r.done->load()) return false;
            r.thread.join();
            return true;
        });
        retired_.push_back({std::move(worker_), std::move(workerThread_), workerDone_});
    }
    Lock lock(mutex_);
    worker_.reset();
    started_ = false;
    search_ = 0;
    hostApartment_.reset();
    {
        std::lock_guard q(queueMutex_);
        // Lines still queued from this run are dropped so a later Start does not parse them.
        lines_.clear();
    }
    return true;
}

// S_FALSE tells the caller nothing was running or a stop was already under way.
Status CChessEngine::Stop() {
    return stopInternal() ? S_OK : S_FALSE;
}
}  // namespace zw::relayon
