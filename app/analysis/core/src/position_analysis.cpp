/*
 * Lists a position's legal moves and analyses the current position once, optionally with some
 * moves left out. legalMoves gives squares, SAN and the engine move for each; movesToSkip turns
 * the moves the user checked into the list to exclude. PositionAnalysis::start reads the game's
 * current position, starts one search, and finishes on the first asyncResult, writing the line to
 * the log file when one is set. finished(cancelled) is emitted once per run.
 */
#include "zw/analysis/position_analysis.h"

#include <algorithm>
#include <cstdio>

#include "zw/analysis/played_move.h"
#include "zw/chess/castling.h"
#include "zw/chess/notation.h"
#include "zw/chess/position.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_text.h"
#include "zw/epd/epd_moves.h"

namespace zw::analysis {

// Moves are sorted by the SAN text itself, so "Nf3" comes before "e4"; an unreadable FEN gives an
// empty list.
std::vector<LegalMove> legalMoves(const std::string& fen, bool chess960) {
    std::vector<LegalMove> out;
    CHSBRD board{};
    chess::ChessPosition pos;
    chess::CastlingFiles files{};
    const bool loaded =
        chess960 ? chess::readFen960(fen, board, files) == 0 && pos.setPosition(board, files) == 0
                 : chess::readFen(fen, board) == 0 && pos.setPosition(board) == 0;
    if (!loaded) return out;
    std::vector<EVAR> moves;
    for (const chess::MoveNode* n = pos.legalMoves().first; n; n = n->next)
        moves.push_back(n->move);
    for (const EVAR& m : moves) {
        const auto line = epd::readLine(fen, {epd::squareMoveText(m)}, chess960);
        if (!line.empty()) out.push_back({line.front().squares, line.front().san, m});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.san < b.san; });
    return out;
}

// With Only, unchecked moves are skipped, and with any other restricted choice the checked ones
// are: from e4, d4 and Nf3 with e4 checked, Only skips d4 and Nf3, the other choice skips e4. No
// legal moves, every move skipped, or a restricted choice that skips nothing gives an error
// instead.
std::optional<std::vector<EVAR>> movesToSkip(const std::vector<LegalMove>& legal,
                                             const std::vector<std::string>& checked,
                                             MoveChoice choice, std::string* error) {
    std::vector<EVAR> skip;
    if (choice != MoveChoice::All) {
        for (const auto& m : legal) {
            const bool isChecked =
                std::find(checked.begin(), checked.end(), m.squares) != checked.end();
            if (isChecked != (choice == MoveChoice::Only)) skip.push_back(m.move);
        }
    }
    const bool restrictedToNothing = choice != MoveChoice::All && skip.empty();
    if (legal.empty() || skip.size() >= legal.size() || restrictedToNothing) {
        if (error) *error = kNoMovesText;
        return std::nullopt;
    }
    return skip;
}

PositionAnalysis::PositionAnalysis(GameController& controller, std::vector<EVAR> skip,
                                   std::filesystem::path logFile, QObject* parent)
    : QObject(parent), ctl_(controller), skip_(std::move(skip)), logFile_(std::move(logFile)) {
    alive_ = &controller;
}

PositionAnalysis::~PositionAnalysis() {
    cancel();
}

bool PositionAnalysis::start() {
    error_.clear();
    // beginAnalysis is only attempted when the job and controller are idle.
    if (running_ || ctl_.hasState(STATE_COMPUTING | STATE_ANALYZING | STATE_POSITION_ANALYSIS) ||
        !ctl_.beginAnalysis()) {
        error_ = "The engine is busy; stop it first.";
        return false;
    }
    ctl_.game()->get_Position(&fen_);
    chess960_ = isChess960Game(ctl_.game());
    running_ = true;
    link_ = connect(
        &ctl_, &GameController::asyncResult, this, [this](int score, const QString& text, bool) {
            score_ = score;
            line_.clear();
            for (const auto& m : epd::readLine(fen_, words(text.toStdString()), chess960_))
                line_.push_back(m.san);
            if (!logFile_.empty()) {
                if (std::FILE* f = std::fopen(logFile_.c_str(), "a")) {
                    std::string out = fen_ + "\n; " + scoreText(score_);
                    for (const auto& s : line_) out += " " + s;
                    out += "\n\n; Analysis completed\n\n";
                    std::fwrite(out.data(), 1, out.size(), f);
                    std::fclose(f);
                }
            }
            finish(false);
        });
    // With nothing to skip a plain search runs; otherwise the engine is asked to search only the
    // remaining moves.
    const bool started = skip_.empty() ? ctl_.startCompute(false) : ctl_.startComputeAmong(skip_);
    if (!started) {
        error_ = skip_.empty() ? "The engine could not start."
                               : "Error starting engine, this is probably because the selected "
                                 "engine does not support the include/exclude function !";
        // running_ is already true, so this ends the analysis on the controller and emits
        // finished(true) even though start returns false.
        finish(true);
        return false;
    }
    return true;
}

void PositionAnalysis::cancel() {
    finish(true);
}

void PositionAnalysis::finish(bool cancelled) {
    // Runs once per start; later calls do nothing.
    if (!running_) return;
    if (!alive_) {
        running_ = false;  // the controller is going: nothing of it may be touched
        return;
    }
    running_ = false;
    disconnect(link_);
    ctl_.endAnalysis(cancelled);
    emit finished(cancelled);
}

}  // namespace zw::analysis
