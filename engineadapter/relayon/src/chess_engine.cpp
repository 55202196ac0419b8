// The engine object's operations that do not depend on the protocol: clocks, game
// commands, variables, profiles, features and persistence. The protocol texts are in
// winboard_driver.cpp and uci_driver.cpp; lifecycle and site calls have files of their own.
#include "zw/relayon/chess_engine.h"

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
#include "zw/chess/castling.h"
#include "zw/command_line.h"
#include "zw/component_server.h"
#include "zw/engine/engine_parameters.h"
#include "zw/engine/level_ms.h"
#include "zw/relayon/engine_host.h"

namespace zw::relayon {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- clocks

void CChessEngine::updateClocks() {
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - lastClockUpdate_).count();
    // Gaps under 200 ms leave the stamp in place, so the time carries over to the next call.
    if (elapsed < 200) return;
    lastClockUpdate_ = now;
    // The stamp moves even when the clocks are not running, so paused time is never charged later;
    // a gap of 12 s or more is dropped whole.
    if (elapsed >= 12000 || gameState_ != GAME_CLOCKS_RUNNING) return;
    // The side to move is charged. Tournament and increment levels count down, floored at 0, and
    // other modes count up: 350 ms elapsed with white at 180000 gives 179650.
    std::int64_t& clock = game_.sideToMove() == 0 ? wtime_ : btime_;
    if (level_.mode == LEVEL_TOURNAMENT || level_.mode == LEVEL_INCREMENT)
        clock = std::max<std::int64_t>(0, clock - elapsed);
    else
        clock += elapsed;
}

void CChessEngine::addTimeAfterMove(int ply) {
    // ply is the index of the move just played, with even plies belonging to white.
    std::int64_t& clock = ply % 2 == 0 ? wtime_ : btime_;
    const std::int64_t add = levelTime2Ms(level_);
    // Increment levels add the second time after every move.
    if (level_.mode == LEVEL_INCREMENT) {
        clock += add;
    } else if (level_.mode == LEVEL_TOURNAMENT) {
        // number is the mover's move number, so plies 78 and 79 both give 40. With moves1 = 40 and
        // moves2 = 20 the time is added at moves 40, 60, 80 and so on; with moves2 = 0 only at
        // move 40.
        const int number = (ply + 2) / 2;
        if (number == level_.moves1 || (number > level_.moves1 && level_.moves2 != 0 &&
                                        (number - level_.moves1) % level_.moves2 == 0))
            clock += add;
    }
}

Status CChessEngine::put_CLOCKS(const CLOCKS* clocks) {
    if (!clocks) return E_POINTER;
    Lock lock(mutex_);
    // Only the sides flagged valid are taken, and the stamp is reset so that the next update
    // charges from now.
    if (clocks->Command & CLOCKS_WTIME_VALID) wtime_ = clocks->wtime;
    if (clocks->Command & CLOCKS_BTIME_VALID) btime_ = clocks->btime;
    lastClockUpdate_ = std::chrono::steady_clock::now();
    // A WinBoard engine is sent the times only when profile option bit 4 is set and no search is
    // running.
    if (started_ && !isUci() && (profile_.options & 4) && search_ == 0) wbSendTimes();
    return S_OK;
}

Status CChessEngine::get_CLOCKS(CLOCKS* clocks) {
    if (!clocks) return E_POINTER;
    Lock lock(mutex_);
    // The running clock is brought up to date first; the 64-bit times are narrowed to the record's
    // 32 bits.
    updateClocks();
    *clocks = CLOCKS{};
    clocks->Command = CLOCKS_BOTH_VALID;
    clocks->wtime = static_cast<std::int32_t>(wtime_);
    clocks->btime = static_cast<std::int32_t>(btime_);
    return S_OK;
}

Status CChessEngine::put_LEVEL(const LEVEL* level) {
    if (!level) return E_POINTER;
    Lock lock(mutex_);
    level_ = *level;
    // A new level resets both clocks, with countdown modes starting from the first period's time
    // and other modes from 0. Only a running WinBoard engine is told the level here.
    if (level_.mode == LEVEL_TOURNAMENT || level_.mode == LEVEL_INCREMENT)
        wtime_ = btime_ = levelTime1Ms(level_);
    else
        wtime_ = btime_ = 0;
    if (started_ && !isUci()) wbSendLevel();
    return S_OK;
}

Status CChessEngine::get_LEVEL(LEVEL* level) {
    if (!level) return E_POINTER;
    Lock lock(mutex_);
    *level = level_;
    return S_OK;
}

Status CChessEngine::StartGame() {
    Lock lock(mutex_);
    updateClocks();
    // A finished game stays GAME_OVER; otherwise the clocks run from now, with elapsed time first
    // charged under the old state.
    if (gameState_ != GAME_OVER) gameState_ = GAME_CLOCKS_RUNNING;
    lastClockUpdate_ = std::chrono::steady_clock::now();
    return S_OK;
}

Status CChessEngine::StopGame() {
    Lock lock(mutex_);
    // Time up to now is charged before the clocks stop.
    updateClocks();
    if (gameState_ != GAME_OVER) gameState_ = GAME_CLOCKS_STOPPED;
    return S_OK;
}

// ---------------------------------------------------------------- game operations

void CChessEngine::clearSearch() {
    search_ = 0;
}

Status CChessEngine::stopComputingWait(bool wait) {
    // Called without the engine lock.
    bool uciWait = false;
    {
        Lock lock(mutex_);
        if (!started_) return S_OK;
        // A computing search is stopped once, by "stop" for UCI or the profile's move-now text for
        // WinBoard, and SEARCH_STOP keeps a repeat call from sending it again. UCI pondering is
        // stopped the same way and must wait for its answer; WinBoard pondering clears at once,
        // leaving analyse mode unless the host asked for analysis.
        if ((search_ & SEARCH_COMPUTING) && !(search_ & SEARCH_STOP)) {
            send(isUci() ? std::string("stop\n") : profile_.moveNowString);
            search_ |= SEARCH_STOP;
        } else if (search_ & SEARCH_PONDERING) {
            if (isUci()) {
                if (!(search_ & SEARCH_STOP)) send("stop\n");
                search_ |= SEARCH_STOP;
                uciWait = true;
            } else {
                if (!(params_ & 2)) wbAnalyze(false);
                search_ &= ~SEARCH_PONDERING;
            }
        }
        (void)uciWait;
        // The call returns here without waiting when no wait was asked or nothing is running; the
        // lock is released before the wait so the worker can deliver the engine's answer.
        if (!wait || search_ == 0) return S_OK;
    }
    // Idle once the answer, if any, has reached the host.
    const bool idle = waitPumping(
        [this] {
            Lock l(mutex_);
            return search_ == 0 && pendingMoves_ == 0;
        },
        timeouts_.stopIdleWaitMs);
    if (idle) return S_OK;
    Lock lock(mutex_);
    search_ = 0;
    return E_FAIL;
}

Status CChessEngine::StopComputing(std::int8_t wait) {
    return stopComputingWait(wait != 0);
}

Status CChessEngine::MoveNow() {
    Lock lock(mutex_);
    // Only a computing search that has not already been told to move or stop gets the text, and
    // only once; pondering is left alone.
    if ((search_ & SEARCH_COMPUTING) && !(search_ & (SEARCH_MOVE_NOW | SEARCH_STOP))) {
        send(isUci() ? std::string("stop\n") : profile_.moveNowString);
        search_ |= SEARCH_MOVE_NOW;
    }
    return S_OK;
}

Status CChessEngine::NewGame() {
    // UCI: stop the search, reset the game copy, confirm readiness, resend options and variables
    // for a new game, then post the collected site calls.
    if (isUci()) {
        stopComputingWait(true);
        Lock lock(mutex_);
        game_.reset();
        fen_ = game_.fen();
        engineColor_ = 1;
        stats_ = {};
        result_ = 0;
        gameState_ = GAME_IDLE;
        lastPv_ = {};
        ponderMove_ = {};
        ponderHit_ = false;
        knownPly_ = -1;
        // The lock is released around uciWaitReady so the worker can handle the engine's answer;
        // if no answer comes within 3 s, NewGame fails.
        lock.unlock();
        if (!uciWaitReady(3000)) return E_FAIL;
        lock.lock();
        readyPending_ = false;
        uciSyncOptions(true, true);
        Outbox out;
        sendVariables(false, out);
        // readyPending_ marks options sent; the wait for ready_ then runs unlocked for up to 2 s
        // and ends early if the engine has gone.
        const bool wait = readyPending_;
        readyPending_ = false;
        lock.unlock();
        if (wait) waitPumping([this] { return ready_.load() || engineEnded_.load(); }, 2000);
        // Site calls gathered while sending variables, such as a name announcement, are made only
        // after the lock is released.
        postToHost(std::move(out));
        return S_OK;
    }
    // WinBoard: after the search stops, one locked block sends the new-game text, the variant,
    // ponder and book settings, the variables and the level, in that order.
    stopComputingWait(true);
    Outbox out;
    {
        Lock lock(mutex_);
        game_.reset();
        fen_ = game_.fen();
        engineColor_ = 1;
        stats_ = {};
        result_ = 0;
        gameState_ = GAME_IDLE;
        lastPv_ = {};
        wbAnalyze(false);
        send(profile_.newGameString);
        if (game_.chess960()) send("variant fischerandom\n");
        depthLimited_ = false;
        forceMode_ = false;
        knownPly_ = -1;
        const bool ponder = params_ & 1, book = params_ & 4;
        send(ponder ? profile_.ponderOn : profile_.ponderOff);
        // Book texts are sent only when the profile has both the on and the off form.
        if (!profile_.bookOn.empty() && !profile_.bookOff.empty())
            send(book ? profile_.bookOn : profile_.bookOff);
        // The parameters are recorded as sent, together with the flag that they have gone out at
        // least once.
        sentParams_ = params_;
        paramsSentOnce_ = true;
        sendVariables(false, out);
        wbSendLevel();
    }
    postToHost(std::move(out));
    return S_OK;
}

Status CChessEngine::put_Position(const CHSBRD* position) {
    if (!position) return E_POINTER;
    {
        Lock lock(mutex_);
        // A computing search refuses the position; pondering or analysis is stopped first, outside
        // this lock, because stopComputingWait waits unlocked for the worker.
        if (search_ & SEARCH_COMPUTING) return ENGINE_S_BUSY;
    }
    stopComputingWait(true);
    Lock lock(mutex_);
    // A position the chess core refuses leaves the game copy as it was and gives E_INVALIDARG.
    if (!game_.setPosition(*position)) return E_INVALIDARG;
    fen_ = game_.fen();
    lastPv_ = {};
    ponderMove_ = {};
    result_ = 0;
    if (gameState_ == GAME_OVER) gameState_ = GAME_IDLE;
    // Without a running engine only the game copy changes.
    if (!started_) return S_OK;
    if (isUci()) {
        uciSyncOptions(false, true);
        send(uciPositionCommand(false));
        knownPly_ = game_.plies() - 1;
    } else {
        wbAnalyze(false);
        wbSendPosition();
    }
    return S_OK;
}

Status CChessEngine::get_Position(CHSBRD* position) {
    if (!position) return E_POINTER;
    Lock lock(mutex_);
    *position = game_.position();
    return S_OK;
}

void CChessEngine::playHostMove(const EVAR& move, MOVES* result, Outbox& out) {
    // The game state after the move, tested in this order.
    int status = MSG_PLAY_ON;
    // The game copy has already played the move, so the mover is the side not to move.
    const int mover = 1 - game_.sideToMove();
    // Outcomes are tested in this order: mate or stalemate, the fifty-move rule (halfmove clock of
    // 100 plies), insufficient material, then repetition. result_ becomes 1 when white mates, 2
    // when black mates and 3 on stalemate; draws by rule leave it unchanged.
    if (!game_.hasLegalMove()) {
        if (game_.inCheck()) {
            status = MSG_CHECKMATE;
            result_ = mover == 0 ? 1 : 2;
        } else {
            status = MSG_STALEMATE;
            result_ = 3;
        }
    } else if (game_.halfMoveClock() >= 100) {
        status = MSG_DRAW_FIFTY_MOVES;
    } else if (game_.insufficientMaterial()) {
        status = MSG_DRAW_MATERIAL;
    } else if (game_.threefoldRepetition()) {
        status = MSG_DRAW_REPETITION;
    }
    // The MOVES record is zeroed and then holds only the played move and the status.
    if (result) {
        std::memset(result, 0, sizeof(MOVES));
        result->iStatus = static_cast<std::uint16_t>(status);
        result->NmbrOfMoves = 1;
        result->LastFoundMoves = 1;
        result->MOVES[0] = move;
    }
    // The host hears of a finished game only when its event mask has EVENT_MSG; the call is queued
    // and made after the lock is released.
    if (status != MSG_PLAY_ON && (eventMask_ & EVENT_MSG))
        out.calls.push_back([status](IChessEngineSite* s) { s->OutputMsg(status, 0, 0, ""); });
    // When the host played the first move of the last principal variation, the line shifts down
    // one move and its score is negated for the other side: e4 e5 Nf3 at +30 becomes e5 Nf3 at
    // -30. Any other move, or a line of one move, clears it.
    if (lastPv_.vlen >= 2 && sameMove(lastPv_.bstvar[0], move)) {
        std::memmove(lastPv_.bstvar, lastPv_.bstvar + 1, sizeof(EVAR) * (lastPv_.vlen - 1));
        --lastPv_.vlen;
        lastPv_.score = static_cast<std::int16_t>(-lastPv_.score);
    } else {
        lastPv_ = {};
    }
}

Status CChessEngine::DoMove(const char* text, MOVES* result) {
    if (!text) return E_POINTER;
    bool stopPonder = false;
    Outbox out;
    {
        Lock lock(mutex_);
        // The host may not move while the engine computes its own move.
        if (search_ & SEARCH_COMPUTING) return ENGINE_S_BUSY;
        updateClocks();
        // A promotion without its piece: the host repeats the move with "Q".
        auto moved = game_.play(text);
        if (!moved) return E_INVALIDARG;
        // A promotion counts as named when the text has an upper-case piece letter or ends in a
        // lower-case one. Otherwise, as in "e7e8", it is undone and ENGINE_S_NEEDPROMOTION
        // returned.
        if (moved->flags & chess::kPromoMask) {
            // The notation reader promotes to a queen by itself; the contract asks.
            const std::string t(text);
            const bool named = t.find_first_of("QRBN") != std::string::npos ||
                               std::string("qrbn").find(t.back()) != std::string::npos;
            if (!named) {
                game_.undo();
                return ENGINE_S_NEEDPROMOTION;
            }
        }
        // The clock bonus is applied for the ply just played, before the outcome is checked.
        const int ply = game_.plies() - 1;
        addTimeAfterMove(ply);
        fen_ = game_.fen();
        playHostMove(*moved, result, out);
        // UCI pondering continues as a ponder hit only when a ponder move exists (from differs
        // from to), the host played it and analysis is off. Any other move forgets the ponder move
        // and stops the search after the lock is released; WinBoard pondering just leaves analyse
        // mode.
        if (search_ & SEARCH_PONDERING) {
            if (isUci()) {
                if (ponderMove_.from != ponderMove_.to && sameMove(ponderMove_, *moved) &&
                    !analyzeParam()) {
                    ponderHit_ = true;
                } else {
                    ponderMove_ = {};
                    stopPonder = true;
                }
            } else {
                if (analyzeMode_) wbAnalyze(false);
                search_ &= ~SEARCH_PONDERING;
            }
        } else if (isUci() && game_.plies() != ponderPly_) {
            // The ponder move answers the engine's own move, which the host plays first.
            ponderMove_ = {};
        }
    }
    // Stopping waits for the engine, so it runs without the lock.
    if (stopPonder) stopComputingWait(true);
    postToHost(std::move(out));
    return S_OK;
}

Status CChessEngine::MoveBack(std::int16_t plies) {
    {
        Lock lock(mutex_);
        if (search_ & SEARCH_COMPUTING) return ENGINE_S_BUSY;
    }
    stopComputingWait(true);
    Lock lock(mutex_);
    // The count is clamped to 0..plies: taking back 5 from a 3-ply game leaves 0 plies, and a
    // negative count takes back none.
    const int n = std::clamp<int>(plies, 0, game_.plies());
    game_.truncate(game_.plies() - n);
    fen_ = game_.fen();
    lastPv_ = {};
    ponderMove_ = {};
    // A take-back reopens a finished game.
    if (gameState_ == GAME_OVER) result_ = 0;
    // An idle game stays idle; any other state, a finished one included, ends with the clocks
    // stopped.
    if (gameState_ != GAME_IDLE) gameState_ = GAME_CLOCKS_STOPPED;
    // A running WinBoard engine is brought back in step with the shortened game.
    if (started_ && !isUci()) wbSynchronise(false);
    return S_OK;
}

Status CChessEngine::StartComputerMove(std::int32_t) {
    if (isUci()) return uciStartComputerMove();
    return wbStartComputerMove();
}

Status CChessEngine::StartComputerMove2(std::int16_t count, const EVAR* skipList) {
    // Only UCI engines can be limited to a move list; WinBoard gives E_FAIL.
    if (!isUci()) return E_FAIL;
    if (count > 0 && !skipList) return E_POINTER;
    {
        Lock lock(mutex_);
        std::string text;
        // searchMoves_ keeps each legal move not in the skip list, in coordinate form separated by
        // blanks. Skipping e2e4 at the start leaves 19 moves, and skipping all of them leaves an
        // empty text.
        for (const EVAR& m : game_.legalMoves()) {
            bool skip = false;
            for (int i = 0; i < count; ++i) skip = skip || sameMove(skipList[i], m);
            if (skip) continue;
            if (!text.empty()) text += ' ';
            text += coordinateText(m);
        }
        searchMoves_ = text;
    }
    return uciStartComputerMove();
}

Status CChessEngine::StartPondering(std::int32_t) {
    if (isUci()) return uciStartPondering();
    return wbStartPondering();
}

Status CChessEngine::SetParameters(const std::uint8_t* par, std::int16_t len) {
    std::vector<ParamRecord> records;
    // A parse error is returned before any setting changes.
    const Status s = parseParameters(par, len, records);
    if (s != S_OK) return s;
    bool stopAnalysis = false;
    {
        Lock lock(mutex_);
        // params_ bits are 1 pondering, 2 analysis and 4 own book; records with other codes are
        // ignored.
        for (const auto& r : records) {
            switch (r.code) {
                case PAR_PONDER_ON:
                    params_ |= 1;
                    break;
                case PAR_PONDER_OFF:
                    params_ &= ~1;
                    break;
                case PAR_OWN_BOOK_ON:
                    params_ |= 4;
                    break;
                case PAR_OWN_BOOK_OFF:
                    params_ &= ~4;
                    break;
                case PAR_ANALYSIS_ON:
                    params_ |= 2;
                    break;
                case PAR_ANALYSIS_OFF:
                    // Only turning analysis off while it was on asks for the running analysis to
                    // stop.
                    if (params_ & 2) stopAnalysis = true;
                    params_ &= ~2;
                    break;
                case PAR_GAME_RESULT: {
                    static constexpr const char* kResults[] = {"*", "1-0", "0-1", "1/2-1/2"};
                    // A result above 3 counts as unfinished ("*"), and an empty record gives 0. A
                    // running WinBoard engine is told the result and put in force mode, and the
                    // game becomes GAME_OVER either way.
                    const int res = r.data.empty() ? 0 : r.data[0];
                    if (started_ && !isUci()) {
                        send(std::string("result ") + kResults[res <= 3 ? res : 0] + " { }\n");
                        send(profile_.forceString);
                    }
                    result_ = res <= 3 ? res : 0;
                    gameState_ = GAME_OVER;
                    break;
                }
                default:
                    break;
            }
        }
        // Analysis is stopped once, after all records: a UCI ponder search gets "stop" without a
        // wait, and a WinBoard engine leaves analyse mode.
        if (stopAnalysis && started_) {
            if (isUci()) {
                if (search_ & SEARCH_PONDERING) {
                    send("stop\n");
                    search_ |= SEARCH_STOP;
                }
            } else if (analyzeMode_) {
                wbAnalyze(false);
                search_ &= ~SEARCH_PONDERING;
            }
        }
    }
    return S_OK;
}

Status CChessEngine::DoComputerMove(std::int32_t, MAINVAR*) {
    return E_FAIL;
}

Status CChessEngine::put_EventMask(std::int32_t mask) {
    Lock lock(mutex_);
    eventMask_ = mask;
    return S_OK;
}

Status CChessEngine::get_EventMask(std::int32_t* mask) {
    if (!mask) return E_POINTER;
    Lock lock(mutex_);
    *mask = eventMask_;
    return S_OK;
}

Status CChessEngine::GetBookMoves(W_BOOKMOVES* moves) {
    if (!moves) return E_POINTER;
    {
        Lock lock(mutex_);
        // Book moves exist only for WinBoard engines whose profile sets option bit 16, and only
        // while the engine runs and is not computing.
        if (isUci() || !(profile_.options & 16)) return E_NOINTERFACE;
        if (search_ & SEARCH_COMPUTING) return ENGINE_S_BUSY;
        if (!started_) return E_UNEXPECTED;
        wbSynchronise(false);
        bookMoves_ = {};
        bookMovesDone_ = false;
        send("getvar bookmoves\n");
    }
    // The worker collects the reply while this call waits unlocked for up to 5 s; on timeout,
    // whatever arrived is returned with S_FALSE.
    const bool done = waitPumping(
        [this] {
            Lock l(mutex_);
            return bookMovesDone_;
        },
        5000);
    Lock lock(mutex_);
    *moves = bookMoves_;
    return done ? S_OK : S_FALSE;
}

Status CChessEngine::SelectBook(const char*) {
    return E_NOINTERFACE;
}

Status CChessEngine::GetInfo(W_INFO* info) {
    if (!info) return E_POINTER;
    Lock lock(mutex_);
    std::memset(info, 0, sizeof(W_INFO));
    info->PawnValue = 100;
    info->MateValue = 32766;
    info->MateDepth = 512;
    // The main book is the profile's bookfile value, cut by snprintf to fit MainBook.
    const std::string book = currentVariableValue("bookfile");
    std::snprintf(info->MainBook, sizeof info->MainBook, "%s", book.c_str());
    return S_OK;
}

Status CChessEngine::put_BookPositionText(const char*) {
    return E_NOINTERFACE;
}
Status CChessEngine::get_BookPositionText(std::string*) {
    return E_NOINTERFACE;
}

Status CChessEngine::get_PlayColor(std::int8_t* color) {
    if (!color) return E_POINTER;
    Lock lock(mutex_);
    *color = static_cast<std::int8_t>(game_.sideToMove());
    return S_OK;
}

Status CChessEngine::IsCptrmv() {
    Lock lock(mutex_);
    return (search_ & SEARCH_COMPUTING) ? S_OK : S_FALSE;
}

Status CChessEngine::IsThinking() {
    Lock lock(mutex_);
    return (search_ & (SEARCH_COMPUTING | SEARCH_PONDERING)) ? S_OK : S_FALSE;
}

Status CChessEngine::IsPondering() {
    Lock lock(mutex_);
    return (search_ & SEARCH_PONDERING) ? S_OK : S_FALSE;
}

Status CChessEngine::GetProgress(B_STATS* stats, std::int16_t* completion) {
    Lock lock(mutex_);
    if (stats) *stats = stats_;
    // Completion is always -1, meaning unknown; the statistics are the last ones stored.
    if (completion) *completion = -1;
    return S_OK;
}

Status CChessEngine::CreateBook(const char*, const char*) {
    return E_NOTIMPL;
}
Status CChessEngine::AddBookMoves(std::uint32_t, std::int32_t, std::int32_t, std::uint32_t) {
    return E_NOTIMPL;
}
Status CChessEngine::DelBookMoves(std::uint32_t, std::int32_t) {
    return E_NOTIMPL;
}
Status CChessEngine::VerifyDrawOffer() {
    return S_OK;
}
Status CChessEngine::IsNextBestAvailable() {
    return S_FALSE;
}
Status CChessEngine::DoNextBestMove(EVAR*) {
    return S_FALSE;
}

Status CChessEngine::GetHint(EVAR* move) {
    if (!move) return E_POINTER;
    Lock lock(mutex_);
    // The hint is the first move of the last principal variation, offered only while the engine is
    // not computing.
    if ((search_ & SEARCH_COMPUTING) || lastPv_.vlen < 1) return S_FALSE;
    *move = lastPv_.bstvar[0];
    return S_OK;
}

// ---------------------------------------------------------------- variables

std::string CChessEngine::currentVariableValue(std::string_view name) const {
    const auto* v = profile_.findVariable(name);
    return v ? v->value : std::string();
}

void CChessEngine::sendVariables(bool all, Outbox& out) {
    // Nothing goes out before the engine starts. Actions and noSend variables are skipped, and so
    // are those already sent unless all is true. Personality re-announces the engine name, and for
    // WinBoard the bookfile value becomes the main book.
    if (!started_) return;
    for (auto& v : profile_.variables) {
        if (v.isAction() || v.noSend || (v.sent && !all)) continue;
        send(profile_.variableCommand(v));
        v.sent = true;
        if (equalsIgnoreCase(v.name, "Personality")) announceName(out);
        if (!isUci() && equalsIgnoreCase(v.name, "bookfile")) mainBook_ = v.value;
    }
}

Status CChessEngine::get_Variable(const char* name, std::string* value) {
    if (!name || !value) return E_POINTER;
    Lock lock(mutex_);
    const auto* v = profile_.findVariable(name);
    if (!v) return E_FAIL;
    *value = v->value;
    return S_OK;
}

Status CChessEngine::put_Variable(const char* name, const char* value) {
    if (!name || !value) return E_POINTER;
    Outbox out;
    bool waitReady = false;
    int timeoutMs = 0;
    {
        Lock lock(mutex_);
        auto* v = profile_.findVariable(name);
        if (!v) return E_FAIL;
        // Values are reduced to one line before storing. A running engine gets an action at once,
        // while other variables are marked changed and unsent so that the next sendVariables picks
        // them up.
        v->value = singleLine(value);
        if (v->isAction()) {
            if (started_) {
                send(profile_.variableCommand(*v));
                waitReady = isUci();
                timeoutMs = profile_.uciTimeout * 1000;
            }
        } else {
            v->changed = true;
            v->sent = false;
        }
    }
    // For a UCI action the call waits unlocked for readiness, up to the profile's uciTimeout in
    // seconds, and fails on timeout.
    if (waitReady && !uciWaitReady(timeoutMs)) return E_FAIL;
    return S_OK;
}

Status CChessEngine::get_VariableDefsCount(std::int32_t* count) {
    if (!count) return E_POINTER;
    Lock lock(mutex_);
    *count = static_cast<std::int32_t>(profile_.variables.size());
    return S_OK;
}

Status CChessEngine::get_VariableDefs(std::int32_t index, std::string* text) {
    if (!text) return E_POINTER;
    Lock lock(mutex_);
    if (index < 0 || index >= static_cast<std::int32_t>(profile_.variables.size())) return E_FAIL;
    const auto& v = profile_.variables[static_cast<std::size_t>(index)];
    *text = v.name + "\t" + v.definition;
    return S_OK;
}

Status CChessEngine::StartVariablesUpdate() {
    Lock lock(mutex_);
    // Batches do not nest, so a second start fails.
    if (variablesBatch_) return E_FAIL;
    variablesBatch_ = true;
    return S_OK;
}

Status CChessEngine::FinishVariablesUpdate() {
    Outbox out;
    {
        Lock lock(mutex_);
        if (!variablesBatch_) return E_FAIL;
        variablesBatch_ = false;
        // Ending a batch sends the unsent variables, and their site calls are made after the lock
        // is released.
        sendVariables(false, out);
    }
    postToHost(std::move(out));
    return S_OK;
}

// ---------------------------------------------------------------- profile selection

Status CChessEngine::get_EngineProfileKey(std::string* key) {
    if (!key) return E_POINTER;
    Lock lock(mutex_);
    *key = profile_.key();
    return S_OK;
}

Status CChessEngine::put_EngineProfileKey(const char* key) {
    if (!key) return E_POINTER;
    ComPtr<IChessEngineSite> site;
    bool running = false;
    std::string oldKey;
    {
        Lock lock(mutex_);
        oldKey = profile_.key();
        running = started_;
        site = site_;
    }
    // A running engine is stopped before the profile changes and is restarted afterwards with the
    // same site.
    if (running) stopInternal();
    Status s;
    {
        Lock lock(mutex_);
        s = profile_.load(key);
        multiPvSupported_ = false;
        if (failed(s)) std::fprintf(stderr, "relayon: cannot load the profile %s\n", key);
    }
    if (!running) return S_OK;
    const Status started = Start(site.get());
    if (succeeded(started)) return S_OK;
    {
        Lock lock(mutex_);
        profile_.load(oldKey);
    }
    Start(site.get());
    return started;
}

Status CChessEngine::get_EngineProfileDir(std::string* dir) {
    if (!dir) return E_POINTER;
    Lock lock(mutex_);
    *dir = profile_.profileDir().string();
    return S_OK;
}

Status CChessEngine::put_EngineProfileDir(const char* dir) {
    if (!dir) return E_POINTER;
    Lock lock(mutex_);
    profile_.setProfileDir(dir);
    return S_OK;
}

Status CChessEngine::get_ExtraInitParameters(std::string* text) {
    if (!text) return E_POINTER;
    Lock lock(mutex_);
    *text = extraInitParameters_;
    return S_OK;
}

Status CChessEngine::put_ExtraInitParameters(const char* text) {
    if (!text) return E_POINTER;
    Lock lock(mutex_);
    extraInitParameters_ = text;
    return S_OK;
}

// ---------------------------------------------------------------- features

Status CChessEngine::get_Feature(const char* name, std::string* value) {
    if (!name || !value) return E_POINTER;
    Lock lock(mutex_);
    const std::string_view n = name;
    if (equalsIgnoreCase(n, FEATURE_VARIANT)) {
        *value = game_.chess960() ? "chess960" : "normal";
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_HAS_MULTIVAR_MODE)) {
        // Multi-line mode is offered only by UCI engines that announced support for it.
        if (!(isUci() && multiPvSupported_)) return S_FALSE;
        *value = "1";
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_MULTIVAR_MODE)) {
        *value = std::to_string(multiPv_);
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_ICON)) {
        *value = !profile_.icon.empty() ? profile_.icon
                                        : thisModulePath().string() + (isUci() ? ",1" : ",2");
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_SUB_ENGINE_PATH)) {
        // The sub-engine path is reported only when the profile has an icon of its own.
        if (profile_.icon.empty()) return S_FALSE;
        *value = profile_.enginePath;
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_ENGINE_INFO_TABS)) {
        if (profile_.engineInfoTabs.empty()) return S_FALSE;
        *value = profile_.engineInfoTabs;
        return S_OK;
    }
    return S_FALSE;
}

Status CChessEngine::put_Feature(const char* name, const char* value) {
    if (!name || !value) return E_POINTER;
    Lock lock(mutex_);
    const std::string_view n = name;
    // The GUI identity is accepted and ignored.
    if (equalsIgnoreCase(n, FEATURE_GUI_GUID)) return S_OK;
    if (equalsIgnoreCase(n, FEATURE_VARIANT)) {
        const std::string_view v = value;
        const bool on = chess::isChess960Name(v);
        // Variant names other than Chess960 names, "normal", "standard" and "chess" are refused,
        // and any variant change is refused while computing.
        if (!on && !equalsIgnoreCase(v, "normal") && !equalsIgnoreCase(v, "standard") &&
            !equalsIgnoreCase(v, "chess"))
            return E_INVALIDARG;
        if (search_ & SEARCH_COMPUTING) return ENGINE_S_BUSY;
        // A new game of the variant; the engine hears of it with the next game or position.
        if (on != game_.chess960()) {
            game_.setChess960(on);
            fen_ = game_.fen();
        }
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_SEND_ENGINE_INFO)) {
        sendEngineInfo_ = std::atoi(value) != 0;
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_INI_FILE_DIR)) {
        profile_.setProfileDir(value);
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_OPPONENT)) {
        const std::string text = singleLine(value);
        // opponentChanged_ is set only when the text differs from the stored name.
        if (opponent_ != text) opponentChanged_ = true;
        opponent_ = text;
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_ICS)) {
        icsName_ = singleLine(value);
        icsNamePending_ = icsName_;
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_ICS_NAME)) {
        opponentIcsName_ = singleLine(value);
        // A running WinBoard engine gets the name at once only if it announced the name feature
        // and no search is running.
        if (started_ && !isUci() && featureName_ && search_ == 0)
            send("name " + opponentIcsName_ + "\n");
        return S_OK;
    }
    if (equalsIgnoreCase(n, FEATURE_MULTIVAR_MODE)) {
        const int lines = std::atoi(value);
        // Counts below 1, above multiPvMax_ or equal to the current one give S_FALSE and change
        // nothing. A running UCI engine is told at once when idle, or mid-search when profile
        // option bit 32 is set.
        if (lines < 1 || lines == multiPv_ || lines > multiPvMax_) return S_FALSE;
        multiPv_ = lines;
        multiPvChanged_ = true;
        if (started_ && isUci() && (search_ == 0 || (profile_.options & 32))) uciSendMultiPv();
        return S_OK;
    }
    return S_FALSE;
}

// ---------------------------------------------------------------- persistence

Status CChessEngine::GetClassID(Guid* id) {
    if (!id) return E_POINTER;
    *id = IChessEngine::IID;
    return S_OK;
}

Status CChessEngine::IsDirty() {
    return S_FALSE;
}

Status CChessEngine::Load(IStream*) {
    Lock lock(mutex_);
    // Nothing is read from the stream; the multi-line settings return to 1 line of at most 100 and
    // the profile stays as it is.
    initialised_ = true;
    multiPv_ = 1;
    multiPvMax_ = 100;
    return S_OK;
}

Status CChessEngine::InitNew() {
    Lock lock(mutex_);
    initialised_ = true;
    multiPv_ = 1;
    multiPvMax_ = 100;
    // A fresh object selects the gnuchess profile key, which Load does not do.
    profile_.setKey("gnuchess");
    return S_OK;
}

Status CChessEngine::Save(IStream*, bool) {
    Lock lock(mutex_);
    // Only changed variables are written, to the profile and not to the stream.
    return profile_.saveChangedVariables();
}

Status CChessEngine::GetSizeMax(std::uint64_t* size) {
    if (!size) return E_POINTER;
    *size = 2048;
    return S_OK;
}

}  // namespace zw::relayon
