/*
 * Runs an EPD suite one record at a time through the controller's engine. start claims the
 * controller with beginAnalysis, keeps the host's level and clocks and puts in the suite's level,
 * registers as a view, links asyncResult to onResult and queues analyseNext. For each record,
 * analyseNext loads the position, zeroes the clocks and starts a search. onUpdate passes the first
 * move of each main-line update to the SolveClock, and onResult turns the final line into a
 * PositionResult, annotates the record and queues the next record. finish undoes what start
 * changed.
 */
#include "zw/analysis/epd_analysis.h"

#include "zw/analysis/played_move.h"
#include "zw/analysis/scores.h"
#include "zw/chess/castling.h"
#include "zw/controller/game_record_io.h"
#include "zw/epd/epd_moves.h"

namespace zw::analysis {

EpdAnalysis::EpdAnalysis(GameController& controller, EngineHost& host,
                         std::vector<epd::Record> records, const LEVEL& level, QObject* parent)
    : QObject(parent), ctl_(controller), host_(host), records_(std::move(records)), level_(level) {
    alive_ = &controller;
}

EpdAnalysis::~EpdAnalysis() {
    cancel();
}

bool EpdAnalysis::start() {
    error_.clear();
    // The engine is checked before beginAnalysis, so a missing engine never claims the controller.
    if (!host_.hasEngine()) {
        error_ = kNoEngineText;
        return false;
    }
    if (running_ || !ctl_.beginAnalysis()) {
        error_ = "The engine is busy; stop it first.";
        return false;
    }
    host_.getLevel(&savedLevel_);
    host_.putLevel(level_);
    haveClocks_ = host_.getClocks(&savedClocks_) == S_OK;
    summary_ = SuiteSummary{host_.name(), {}};
    next_ = 0;
    running_ = true;
    ctl_.addView(this);
    resultLink_ = connect(&ctl_, &GameController::asyncResult, this,
                          [this](int score, const QString& l, bool) { onResult(score, l); });
    QMetaObject::invokeMethod(
        this, [this] { analyseNext(); }, Qt::QueuedConnection);
    return true;
}

void EpdAnalysis::cancel() {
    finish(true);
}

long long EpdAnalysis::elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

void EpdAnalysis::analyseNext() {
    if (!running_) return;
    if (next_ >= records_.size()) {
        finish(false);
        return;
    }
    const epd::Record& r = records_[next_];
    fen_ = r.fen();
    chess960_ = epd::chess960Fen(fen_);
    // Each record gets a fresh SolveClock, built from its own best and avoided moves.
    clock_.emplace(epd::scoredMoves(r, chess960_));
    // A position that cannot be loaded is given an empty, unsolved result instead of stopping the
    // suite; awaiting_ is set so onResult accepts it.
    if (!loadRecordPosition()) {
        awaiting_ = true;
        onResult(0, {});
        return;
    }
    // The clocks are zeroed and started_ is taken just before the search, so elapsedMs counts from
    // the start of this record's search.
    CLOCKS zero{};
    zero.Command = CLOCKS_BOTH_VALID;
    host_.putClocks(zero);
    started_ = std::chrono::steady_clock::now();
    awaiting_ = true;
    if (ctl_.startCompute(false)) return;
    // No search: mated, stalemated or an engine that refuses the position. The
    // record gets an empty, unsolved result.
    const bool whiteToMove = words(fen_).size() > 1 && words(fen_)[1] == "w";
    onResult(ctl_.hasState(STATE_MATED) ? (whiteToMove ? -SCORE_MATE : SCORE_MATE) : 0, {});
}

// The game, and with it the engine, takes the record's variant: a Chess960 game
// left by the record before would read a normal KQkq as Chess960 rooks, and a
// normal game drops the rights of an X-FEN whose king stands off the e file.
bool EpdAnalysis::loadRecordPosition() {
    if (!chess960_) {
        if (isChess960Game(ctl_.game()) && ctl_.replaceGame(createGame()) != S_OK) return false;
        return ctl_.loadPosition(fen_);
    }
    CHSBRD board{};
    chess::CastlingFiles files{};
    if (chess::readFen960(fen_, board, files) != 0) return false;
    // Rook files make any game read the position as Chess960.
    return ctl_.loadPosition(chess::writeFen960(board, files, true)) && isChess960Game(ctl_.game());
}

// Only main-line updates that arrive while a result is awaited count, and MAINVAR_MOVE updates are
// skipped; each first move goes to the clock with its time, so a change of mind restarts the
// solving time.
void EpdAnalysis::onUpdate(View*, int code, const Hint* hint) {
    if (!awaiting_ || code != VIEW_MAIN_LINE || !clock_) return;
    const auto* h = dynamic_cast<const HintMainVar*>(hint);
    if (!h || h->line.vlen <= 0 || h->line.iCommand == MAINVAR_MOVE) return;
    clock_->report(epd::squareMoveText(h->line.bstvar[0]), elapsedMs());
}

void EpdAnalysis::onResult(int score, const QString& text) {
    // awaiting_ is cleared at once, so a second result for the same record is ignored.
    if (!running_ || !awaiting_ || next_ >= records_.size()) return;
    awaiting_ = false;
    const long long ms = elapsedMs();
    epd::Record& r = records_[next_];
    const auto line = epd::readLine(fen_, words(text.toStdString()), chess960_);
    PositionResult res;
    res.id = r.id();
    res.scored = r.scored();
    if (!line.empty()) {
        res.move = line.front().san;
        // The final move is also reported, so a solution seen only in the last report still gets a
        // time; solveMs falls back to the total time when the clock has none.
        clock_->report(line.front().squares, ms);
        res.solved = res.scored && solves(clock_->moves(), line.front().squares);
        if (res.solved) res.solveMs = clock_->solvedAtMs().value_or(ms);
        for (const auto& m : line) res.pv.push_back(m.san);
        const bool whiteToMove = words(fen_).size() > 1 && words(fen_)[1] == "w";
        // The score is turned to the side to move: with Black to move a score of 150 becomes -150
        // before conversion to EPD centipawns.
        const int own = whiteToMove ? score : negateScore(static_cast<std::int16_t>(score));
        res.ce = epdCentipawns(own, host_.pawnValue(), host_.mateDepth());
    }
    annotate(r, res);
    summary_.results.push_back(res);
    emit positionDone(static_cast<int>(next_), res);
    // next_ is advanced after the emit, so positionDone carries the index of the record just
    // finished.
    ++next_;
    QMetaObject::invokeMethod(
        this, [this] { analyseNext(); }, Qt::QueuedConnection);
}

void EpdAnalysis::finish(bool cancelled) {
    if (!running_) return;
    // Once the controller is being destroyed, only the run flag is cleared; otherwise the view,
    // the analysis state, the level and the clocks (only if they were read) are restored.
    if (!alive_) {
        running_ = false;  // the controller is going: nothing of it may be touched
        return;
    }
    running_ = false;
    awaiting_ = false;
    disconnect(resultLink_);
    ctl_.removeView(this);
    ctl_.endAnalysis(cancelled);
    host_.putLevel(savedLevel_);
    if (haveClocks_) host_.putClocks(savedClocks_);
    emit finished(cancelled);
}

}  // namespace zw::analysis
