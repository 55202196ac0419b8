// The UCI protocol: options, position and go commands, pondering and the
// engine's info and bestmove lines. Parsing runs with the engine lock held; the
// waits for "readyok" run without it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "text_words.h"
#include "zw/ascii_text.h"
#include "zw/engine/level_ms.h"
#include "zw/relayon/chess_engine.h"

namespace zw::relayon {

using Lock = std::unique_lock<std::recursive_mutex>;

namespace {

// Only lower-cases characters; all other bytes pass through.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trims spaces only; tabs stay.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

struct StandardOption {
    const char* name;
    int flag;
};
// Announced options set these bits in optionFlags_, and uciSyncOptions sends Ponder (0x01),
// OwnBook (0x02), UCI_AnalyseMode (0x40) and UCI_Opponent (0x80) only when their bit is set.
constexpr StandardOption kStandard[] = {
    {"Ponder", 0x01},
    {"OwnBook", 0x02},
    {"UCI_ShowCurrLine", 0x04},
    {"UCI_ShowRefutations", 0x08},
    {"UCI_LimitStrength", 0x10},
    {"UCI_Elo", 0x20},
    {"UCI_AnalyseMode", 0x40},
    {"UCI_Opponent", 0x80},
};

}  // namespace

// Sends "isready" under the lock and waits without it. The trailing "&& ready_" makes an engine
// that ended count as failure, and the function also fails when the engine is not started or the
// wait runs out.
bool CChessEngine::uciWaitReady(int ms) {
    {
        Lock lock(mutex_);
        if (!started_) return false;
        ready_ = false;
        send("isready\n");
    }
    return waitPumping([this] { return ready_.load() || engineEnded_.load(); }, ms) && ready_;
}

void CChessEngine::uciSendMultiPv() {
    // Sends the current multiPv_ and marks it as sent.
    send("setoption name MultiPV value " + std::to_string(multiPv_) + "\n");
    multiPvChanged_ = false;
}

// Sends the standard options that changed (all with force); true when anything
// was sent, and the caller then waits for "readyok".
void CChessEngine::uciSyncOptions(bool force, bool newGame) {
    bool sent = false;
    // With bit 64 of the profile options set, no "ucinewgame" is sent.
    if (newGame && !(profile_.options & 64)) {
        send("ucinewgame\n");
        sent = true;
    }
    // A negative sentOptionFlags_ means nothing was sent yet, so bits 1, 2 and 4 all count as
    // changed. Later, with params_ 5 and 1 last sent, changed is 4 and only OwnBook goes out
    // again.
    const int changed = sentOptionFlags_ < 0 ? 7 : (params_ ^ sentOptionFlags_);
    auto boolOption = [&](int flag, int param, const char* name) {
        // An option is sent only if the engine announced it, and only when forced or when its
        // parameter bit changed.
        if (!(optionFlags_ & flag) || !(force || (changed & param))) return;
        send(std::string("setoption name ") + name + " value " +
             ((params_ & param) ? "true" : "false") + "\n");
        sent = true;
    };
    boolOption(0x01, 1, "Ponder");
    boolOption(0x40, 2, "UCI_AnalyseMode");
    boolOption(0x02, 4, "OwnBook");
    // Stored for every bit, including options the engine lacks, so a later change is measured
    // against this state.
    sentOptionFlags_ = params_;
    if ((optionFlags_ & 0x80) && !opponent_.empty() && (force || opponentChanged_)) {
        send("setoption name UCI_Opponent value " + opponent_ + "\n");
        opponentChanged_ = false;
        sent = true;
    }
    // Told only when it matters, so standard games keep their traffic.
    if (game_.chess960() != chess960Sent_) {
        if (chess960Option_) {
            send(std::string("setoption name UCI_Chess960 value ") +
                 (game_.chess960() ? "true" : "false") + "\n");
            sent = true;
        } else if (game_.chess960()) {
            std::cerr << "relayon: the engine announces no UCI_Chess960 option; it is given "
                         "Chess960 positions all the same\n";
        }
        chess960Sent_ = game_.chess960();
    }
    if (multiPvSupported_ && (multiPvChanged_ || force) &&
        (search_ == 0 || (profile_.options & 32))) {
        uciSendMultiPv();
        sent = true;
    }
    // readyPending_ tells the caller to wait for "readyok" before sending the position and the go
    // command.
    if (sent) {
        ready_ = false;
        send("isready\n");
        readyPending_ = true;
    }
}

// Example: after 1.e4 e5 from the start, the result is "position startpos moves e2e4 e7e5\n". With
// withPonder and a ponder move, that move is appended. A ponder move with from equal to to means
// none.
std::string CChessEngine::uciPositionCommand(bool withPonder) {
    std::string cmd = "position ";
    if (game_.startsFromInitialPosition())
        cmd += "startpos ";
    else
        cmd += "fen " + game_.startFen() + " ";
    bool first = true;
    auto add = [&](const EVAR& m) {
        if (first) cmd += "moves";
        first = false;
        cmd += ' ';
        cmd += coordinateText(m);
    };
    for (int i = 0; i < game_.plies(); ++i) add(game_.move(i));
    if (withPonder && ponderMove_.from != ponderMove_.to) add(ponderMove_);
    cmd += '\n';
    return cmd;
}

std::string CChessEngine::uciGoCommand(bool ponder) {
    // The clocks are brought up to date before wtime and btime are read.
    updateClocks();
    char buf[160];
    // Never 0: "movetime 0" or an exhausted clock is a search without limit to
    // some engines. The runner decides about a clock that ran out.
    const long wt = static_cast<long>(std::max<std::int64_t>(1, wtime_));
    const long bt = static_cast<long>(std::max<std::int64_t>(1, btime_));
    const long inc = static_cast<long>(levelTime2Ms(level_));
    const long move = static_cast<long>(std::max<std::int64_t>(1, levelTime1Ms(level_)));
    std::string cmd;
    // The ponder branch returns early, so searchmoves is neither added nor cleared here.
    if (ponder) {
        switch (level_.mode) {
            case LEVEL_TOURNAMENT:
                std::snprintf(buf, sizeof buf, "go ponder wtime %ld btime %ld\n", wt, bt);
                break;
            case LEVEL_TIME_PER_MOVE:
            case LEVEL_AVERAGE_TIME:
                std::snprintf(buf, sizeof buf, "go ponder movetime %ld\n", move);
                break;
            case LEVEL_INCREMENT:
                std::snprintf(buf, sizeof buf, "go ponder wtime %ld btime %ld winc %ld binc %ld\n",
                              wt, bt, inc, inc);
                break;
            // Without its limit the search after "ponderhit" would never end.
            case LEVEL_DEPTH:
                std::snprintf(buf, sizeof buf, "go ponder depth %d\n", level_.depth1);
                break;
            case LEVEL_MATE_SEARCH:
                std::snprintf(buf, sizeof buf, "go ponder mate %d\n", level_.depth1);
                break;
            default:
                std::snprintf(buf, sizeof buf, "go ponder\n");
        }
        return buf;
    }
    switch (level_.mode) {
        case LEVEL_DEPTH:
            std::snprintf(buf, sizeof buf, "go depth %d", level_.depth1);
            break;
        case LEVEL_TOURNAMENT: {
            // m is the number of full moves played. Example: moves1 40, moves2 20 and m 45 give
            // togo 20 - (5 % 20) = 15, while m 10 gives 30. moves1 0, or moves2 0 after the first
            // period, sends no movestogo.
            const int m = game_.plies() / 2;
            int togo = 0;
            if (level_.moves1 == 0)
                togo = 0;
            else if (m < level_.moves1)
                togo = level_.moves1 - m;
            else if (level_.moves2 == 0)
                togo = 0;
            else
                togo = level_.moves2 - (m - level_.moves1) % level_.moves2;
            if (togo > 0)
                std::snprintf(buf, sizeof buf, "go wtime %ld btime %ld movestogo %d", wt, bt, togo);
            else
                std::snprintf(buf, sizeof buf, "go wtime %ld btime %ld", wt, bt);
            break;
        }
        case LEVEL_TIME_PER_MOVE:
        case LEVEL_AVERAGE_TIME:
            std::snprintf(buf, sizeof buf, "go movetime %ld", move);
            break;
        case LEVEL_MATE_SEARCH:
            std::snprintf(buf, sizeof buf, "go mate %d", level_.depth1);
            break;
        case LEVEL_INCREMENT:
            std::snprintf(buf, sizeof buf, "go wtime %ld btime %ld winc %ld binc %ld", wt, bt, inc,
                          inc);
            break;
        case LEVEL_INFINITE:
            std::snprintf(buf, sizeof buf, "go infinite");
            break;
        default:
            std::snprintf(buf, sizeof buf, "go");
    }
    cmd = buf;
    // The searchmoves restriction applies to one search only and is cleared once sent.
    if (!searchMoves_.empty()) {
        cmd += " searchmoves " + searchMoves_;
        searchMoves_.clear();
    }
    cmd += '\n';
    return cmd;
}

// Covers three cases: an idle engine starts a new search; a pondering engine with no hit is
// stopped and restarted on the real position; a ponder hit turns into "ponderhit". A running
// search returns S_OK unchanged, and a finished game returns S_FALSE.
Status CChessEngine::uciStartComputerMove() {
    bool pondering = false, hit = false;
    {
        Lock lock(mutex_);
        if (!started_) return E_UNEXPECTED;
        if (gameState_ == GAME_OVER) {
            searchMoves_.clear();
            return S_FALSE;
        }
        if (search_ & SEARCH_COMPUTING) return S_OK;
        pondering = search_ & SEARCH_PONDERING;
        hit = ponderHit_;
    }
    if (!pondering && !hit) {
        // An engine that answered its last search and got nothing since needs no round trip.
        if (!uciIdleKnown_ && !uciWaitReady(30000)) return E_FAIL;
    } else if (pondering && !hit) {
        // The pondering search is stopped before the ready check, so its bestmove is read before
        // the new position goes out.
        stopComputingWait(true);
        if (!uciWaitReady(30000)) return E_FAIL;
    }
    // The lock was released during the waits, so the computing state is checked again.
    Lock lock(mutex_);
    if (search_ & SEARCH_COMPUTING) return S_OK;
    writeFailed_ = false;
    // A hit counts only if the engine is still pondering; otherwise a full position and go command
    // follow.
    if (ponderHit_ && (search_ & SEARCH_PONDERING)) {
        send("ponderhit\n");
        ponderHit_ = false;
        searchMoves_.clear();
    } else {
        ponderHit_ = false;
        // Cleared first, so only a request from this sync starts the 2-second wait, whose outcome
        // is not checked.
        readyPending_ = false;
        uciSyncOptions(false, false);
        if (readyPending_) {
            readyPending_ = false;
            lock.unlock();
            waitPumping([this] { return ready_.load() || engineEnded_.load(); }, 2000);
            lock.lock();
        }
        send(uciPositionCommand(false));
        send(uciGoCommand(false));
        knownPly_ = game_.plies() - 1;
    }
    // A failed write or an ended engine leaves no search running and returns S_FALSE.
    if (writeFailed_ || engineEnded_) {
        search_ = 0;
        return S_FALSE;
    }
    search_ = SEARCH_COMPUTING;
    // The clocks start running with the first search of an idle or paused game.
    if (gameState_ == GAME_IDLE || gameState_ == GAME_CLOCKS_STOPPED) {
        gameState_ = GAME_CLOCKS_RUNNING;
        lastClockUpdate_ = std::chrono::steady_clock::now();
    }
    stats_ = {};
    engineColor_ = game_.sideToMove();
    return S_OK;
}

Status CChessEngine::uciStartPondering() {
    {
        Lock lock(mutex_);
        if (!started_) return E_UNEXPECTED;
        if (gameState_ == GAME_OVER || (search_ & SEARCH_COMPUTING)) return S_FALSE;
        // A ponder move with a square outside the board (0x88 bits set) is refused.
        if (ponderMove_.from != ponderMove_.to &&
            ((ponderMove_.from & 0x88) || (ponderMove_.to & 0x88)))
            return S_FALSE;
        if (search_ & SEARCH_PONDERING) return S_OK;
        // Outside analysis, with no ponder move there is nothing to ponder, so S_OK is returned
        // without sending anything.
        if (!analyzeParam() && ponderMove_.from == ponderMove_.to) return S_OK;
    }
    // uciTimeout is in seconds.
    if (!uciWaitReady(profile_.uciTimeout * 1000)) return E_FAIL;
    Lock lock(mutex_);
    if (search_ & SEARCH_COMPUTING) return S_FALSE;
    readyPending_ = false;
    uciSyncOptions(false, false);
    if (readyPending_) {
        readyPending_ = false;
        lock.unlock();
        waitPumping([this] { return ready_.load() || engineEnded_.load(); }, 2000);
        lock.lock();
    }
    // In analysis the current position is searched and any ponder move is dropped; otherwise the
    // position includes the ponder move.
    if (analyzeParam()) {
        send(uciPositionCommand(false));
        ponderMove_ = {};
    } else {
        if (ponderMove_.from == ponderMove_.to) return S_OK;
        send(uciPositionCommand(true));
    }
    send(uciGoCommand(true));
    ponderHit_ = false;
    search_ = SEARCH_PONDERING;
    return S_OK;
}

// Example: "Hash type spin default 16 min 1 max 1024" gives name "Hash", type "spin", default "16"
// and the definition "Integer(1-1024)".
void CChessEngine::uciOption(const std::string& rest) {
    // rest: "<name> type <type> [default x] [min a] [max b] [var v]..."
    const std::string low = lower(rest);
    // Searched in the lowered copy so that " TYPE " also matches. Positions match rest because
    // lower keeps the length, and + 6 skips " type ".
    const std::size_t typeAt = low.find(" type ");
    if (typeAt == std::string::npos) return;
    const std::string name = trim(rest.substr(0, typeAt));
    std::string tail = rest.substr(typeAt + 6);
    const auto tw = splitWords(tail);
    if (name.empty() || tw.empty()) return;
    const std::string type = lower(tw[0]);
    tail = tail.substr(tail.find(tw[0]) + tw[0].size());
    // The values run from their keyword to the next; each "var" adds a choice.
    std::string deflt, minV, maxV;
    std::vector<std::string> vars;
    std::string* current = nullptr;
    for (const auto& p : splitWords(tail)) {
        const std::string lp = lower(p);
        if (lp == "default" || lp == "min" || lp == "max" || lp == "var") {
            if (lp == "var") {
                vars.emplace_back();
                current = &vars.back();
            } else {
                current = lp == "default" ? &deflt : lp == "min" ? &minV : &maxV;
                current->clear();
            }
            continue;
        }
        // Words before the first keyword are dropped, and a value of several words is joined with
        // single spaces.
        if (!current) continue;
        if (!current->empty()) *current += ' ';
        *current += p;
    }

    // Standard options only set their flag and are not offered to the host, except
    // UCI_LimitStrength and UCI_Elo, which go on to become variables.
    for (const auto& s : kStandard) {
        if (!equalsIgnoreCase(name, s.name)) continue;
        optionFlags_ |= s.flag;
        if (s.flag != 0x10 && s.flag != 0x20) return;
    }
    if (equalsIgnoreCase(name, "UCI_Chess960")) {
        chess960Option_ = true;
        return;
    }
    if (equalsIgnoreCase(name, "MultiPV")) {
        multiPvSupported_ = true;
        multiPv_ = 1;
        // multiPvMax_ is set only when both min and max are given and differ; multiPv_ goes back
        // to 1.
        if (!minV.empty() && !maxV.empty() && minV != maxV) multiPvMax_ = std::atoi(maxV.c_str());
        return;
    }
    // Other options whose names begin with "uci_" are not shown to the host.
    if (lower(name).rfind("uci_", 0) == 0 && !equalsIgnoreCase(name, "UCI_LimitStrength") &&
        !equalsIgnoreCase(name, "UCI_Elo"))
        return;
    std::string definition;
    if (equalsIgnoreCase(name, "NalimovPath")) {
        definition = "Directory(Nalimov Tablebase Path)";
    } else if (type == "check") {
        definition = "Integer(false|true)";
    } else if (type == "spin") {
        const int lo = std::atoi(minV.c_str()), hi = std::atoi(maxV.c_str());
        // Equal bounds, including both missing (0 and 0), give a plain "Integer".
        definition =
            lo == hi ? "Integer" : "Integer(" + std::to_string(lo) + "-" + std::to_string(hi) + ")";
    } else if (type == "combo") {
        std::string joined;
        for (const auto& v : vars) joined += (joined.empty() ? "" : "|") + v;
        definition = "String(" + joined + ")";
    } else if (type == "button") {
        definition = "Action";
    } else if (type == "string") {
        definition = "String";
    }
    // Unknown types and a name already in the profile add nothing, so the first definition wins.
    if (definition.empty()) return;
    if (profile_.findVariable(name)) return;
    EngineVariable v;
    v.name = name;
    v.definition = definition;
    // "<empty>" stands for an empty default; the value starts at the default because the engine
    // already has it.
    v.defaultValue = deflt == "<empty>" ? std::string() : deflt;
    v.value = v.defaultValue;
    v.sent = true;  // the engine has its default
    profile_.variables.push_back(std::move(v));
}

void CChessEngine::uciBestMove(const std::string& rest, Outbox& out) {
    // Any bestmove ends the search state and marks the engine idle, so the next search can skip
    // the "isready" round trip.
    rootMoves_ = 0;
    currMoveNumber_ = 0;
    const int state = search_;
    search_ = 0;
    uciIdleKnown_ = true;
    if (!(state & SEARCH_COMPUTING)) return;
    ponderMove_ = {};
    // Created before the checks, so a missing or illegal best move still gives the host a
    // MAINVAR_MOVE record with no moves.
    out.move = std::make_unique<MAINVAR>();
    out.move->iCommand = MAINVAR_MOVE;
    if (state & SEARCH_STOP) return;  // cancelled: no move for the host
    const auto w = splitWords(rest);
    if (w.empty()) return;
    std::string text = w[0];
    // Only a promotion letter changes; for "e2e4" the last character is a digit and stays as it
    // is.
    text.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    auto played = game_.play(text);
    if (!played) {
        std::fprintf(stderr, "relayon: %s answered the illegal best move \"%s\" in %s\n",
                     profile_.displayName().c_str(), w[0].c_str(), fen_.c_str());
        return;
    }
    // The ponder move is checked in the position after the best move. Both are undone, so game_
    // ends up unchanged.
    if (w.size() >= 3 && w[1] == "ponder") {
        std::string p = w[2];
        p.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(p.back())));
        if (auto pm = game_.play(p)) {
            ponderMove_ = *pm;
            ponderPly_ = game_.plies() - 1;
            game_.undo();
        }
    }
    game_.undo();
    MAINVAR reply{};
    // The last primary line is reused when it starts with the best move, keeping its depth and
    // score; otherwise a one-move line of depth 1 takes its place.
    if (lastPv_.vlen > 0 && sameMove(lastPv_.bstvar[0], *played)) {
        reply = lastPv_;
    } else {
        reply.vlen = 1;
        reply.depth = 1;
        reply.bstvar[0] = *played;
        lastPv_ = reply;
    }
    reply.iCommand = MAINVAR_MOVE;
    *out.move = reply;
}

int CChessEngine::rootMoveCount(bool afterPonderMove) {
    // The ponder move is played only on request and undone after counting, so game_ is left as it
    // was.
    const bool played = afterPonderMove && game_.play(ponderMove_);
    const auto n = static_cast<int>(game_.legalMoves().size());
    if (played) game_.undo();
    return n;
}

void CChessEngine::uciInfo(const std::string& rest, Outbox& out) {
    const auto w = splitWords(rest);
    const bool computing = search_ & SEARCH_COMPUTING;
    const bool pondering = search_ & SEARCH_PONDERING;
    const bool withPonder = pondering && ponderMove_.from != ponderMove_.to;
    bool hasScore = false;
    int score = 0, multipv = 0;
    std::string currMove;
    std::size_t pvAt = w.size();
    for (std::size_t i = 0; i < w.size(); ++i) {
        const std::string& k = w[i];
        // Moves i onto the value word and gives an empty string at the end of the line.
        auto next = [&]() -> std::string { return i + 1 < w.size() ? w[++i] : std::string(); };
        if (k == "depth") {
            depth_ = std::atoi(next().c_str());
        } else if (k == "seldepth" || k == "time" || k == "tbhits" || k == "cpuload" ||
                   k == "hashfull") {
            next();
        } else if (k == "nodes") {
            stats_.analize_cnt =
                static_cast<std::uint32_t>(std::strtoull(next().c_str(), nullptr, 10));
        } else if (k == "nps") {
            stats_.AvgNodesPerSec =
                static_cast<std::uint32_t>(std::strtoull(next().c_str(), nullptr, 10));
            stats_.MaxNodesPerSec = std::max(stats_.MaxNodesPerSec, stats_.AvgNodesPerSec);
        } else if (k == "score") {
            const std::string kind = next();
            const int n = std::atoi(next().c_str());
            if (kind == "cp") {
                score = std::clamp(n, -32000, 32000);
                hasScore = true;
            } else if (kind == "mate") {
                // Example: mate 3 gives 32761, mate -2 gives -32763 and mate 0 gives -32767.
                // Centipawns are clamped to ±32000, so mate scores stay outside that range.
                score = n >= 1 ? 32767 - 2 * n : -32767 - 2 * n;
                hasScore = true;
            }
        } else if (k == "lowerbound" || k == "upperbound") {
            // bounds only qualify the score
        } else if (k == "multipv") {
            multipv = std::atoi(next().c_str());
        } else if (k == "currmove") {
            currMove = next();
        } else if (k == "currmovenumber") {
            currMoveNumber_ = std::atoi(next().c_str());
            // Counted before the move number raises it: otherwise the first number an
            // engine names would pass for the count of root moves.
            if (rootMoves_ == 0) rootMoves_ = rootMoveCount(withPonder);
            // The count is raised to the highest move number the engine names.
            rootMoves_ = std::max(rootMoves_, currMoveNumber_);
        } else if (k == "pv") {
            pvAt = i + 1;
            break;
        } else if (k == "string") {
            if (sendEngineInfo_) {
                // The rest of the line as it stands: the words before are keywords
                // and numbers, so the first "string" is this one.
                const std::string text = trim(rest.substr(rest.find("string") + 6));
                out.calls.push_back([text](IChessEngineSite* s) {
                    s->OutputMsg(MSG_ENGINE_INFO, 0, 0, text.c_str());
                });
            }
            break;
        }
    }
    // Lines are passed on while computing, or while pondering when the host asked for ponder lines
    // or analysis is on.
    const bool show = computing || (eventMask_ & EVENT_PONDER_MAINVAR) || analyzeParam();
    if (!currMove.empty() && currMoveNumber_ >= 1 && (eventMask_ & EVENT_NEXTMOVE) && show &&
        (computing || pondering)) {
        int played = 0;
        // While pondering, currmove belongs to the position after the ponder move, so that move is
        // played for the lookup and taken back.
        if (withPonder && game_.play(ponderMove_)) ++played;
        if (rootMoves_ == 0) rootMoves_ = static_cast<int>(game_.legalMoves().size());
        std::string cm = currMove;
        cm.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(cm.back())));
        if (auto m = game_.play(cm)) {
            game_.undo();
            const EVAR ev = *m;
            // Example: depth 12 with 30 root moves gives 12 + 7680 = 7692, and currmovenumber 5
            // leaves 26.
            const auto d = static_cast<std::int16_t>(depth_ + 256 * rootMoves_);
            const auto left = static_cast<std::int16_t>(rootMoves_ - currMoveNumber_ + 1);
            out.calls.push_back(
                [d, left, ev](IChessEngineSite* s) { s->OutputNextMove(d, left, ev); });
        }
        for (int i = 0; i < played; ++i) game_.undo();
    }
    if (pvAt >= w.size()) return;
    MAINVAR mv{};
    int played = 0;
    // A pondering line starts with the ponder move, and the score is negated to match that.
    if (withPonder && game_.play(ponderMove_)) {
        mv.bstvar[mv.vlen++] = ponderMove_;
        ++played;
        score = -score;
    }
    for (std::size_t j = pvAt; j < w.size() && mv.vlen < MAINVAR_MAX_MOVES; ++j) {
        // The line ends at the first word not starting with a letter or at the first illegal move;
        // all moves played here are undone.
        if (!std::isalpha(static_cast<unsigned char>(w[j][0]))) break;
        std::string t = w[j];
        t.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(t.back())));
        auto m = game_.play(t);
        if (!m) break;
        ++played;
        mv.bstvar[mv.vlen++] = *m;
    }
    for (int i = 0; i < played; ++i) game_.undo();
    if (mv.vlen == 0) return;
    mv.iCommand = computing ? MAINVAR_THINKING : MAINVAR_PONDERING;
    mv.depth = static_cast<std::int16_t>(depth_);
    // With no score the value is 0.
    mv.score = static_cast<std::int16_t>(hasScore || withPonder ? score : 0);
    // Only the primary line (multipv absent or 1) is kept for uciBestMove.
    if (multipv <= 1) lastPv_ = mv;
    if ((eventMask_ & EVENT_MAINVAR) && show && (computing || pondering))
        out.calls.push_back([mv](IChessEngineSite* s) { s->OutputMainVar(&mv); });
}

// Lines are matched by prefix; any other line is ignored. For "bestmove" and "info", the prefix
// and its following blank are cut off before parsing.
void CChessEngine::uciParse(const std::string& line, Outbox& out) {
    if (startsWith(line, "id ")) {
        const std::string rest = trim(line.substr(3));
        if (startsWith(rest, "name ")) profile_.nameRev = trim(rest.substr(5));
        return;
    }
    if (startsWith(line, "option name ")) return uciOption(line.substr(12));
    if (startsWith(line, "uciok")) {
        uciok_ = true;
        return;
    }
    if (startsWith(line, "readyok")) {
        ready_ = true;
        return;
    }
    if (startsWith(line, "bestmove"))
        return uciBestMove(line.size() > 9 ? line.substr(9) : "", out);
    if (startsWith(line, "info")) return uciInfo(line.size() > 5 ? line.substr(5) : "", out);
}

}  // namespace zw::relayon
