/*
 * Analyses a game's main line move by move with the engine through GameController. start finds the
 * main line, skips plies played from the book, and builds steps_: the positions before each ply in
 * the chosen range plus the one after the last. It then replaces level and Brain, begins the
 * analysis and queues analyseNext. Each analyseNext sets one step's position and starts a search.
 * The controller's asyncResult reaches onResult, which stores score and line and lets judge
 * compare that step with the one before it. finish inserts the queued variations, restores level,
 * Brain, clocks and position, and closes the log.
 */
#include "zw/analysis/game_analysis.h"

#include <algorithm>

#include "zw/analysis/played_move.h"
#include "zw/controller/game_record_io.h"
#include "zw/enginehost/engine_text.h"
#include "zw/epd/epd_moves.h"
#include "zw/settings/config.h"

namespace zw::analysis {
namespace {

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    // Joins with single spaces and no leading or trailing space.
    for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace

GameAnalysis::GameAnalysis(GameController& controller, EngineHost& host,
                           GameAnalysisOptions options, QObject* parent)
    : QObject(parent), ctl_(controller), host_(host), options_(std::move(options)) {
    alive_ = &controller;
}

GameAnalysis::~GameAnalysis() {
    cancel();
}

// Walks forward from the start (index -1), collecting each entry index until MoveForward fails or
// the index stops changing. It leaves the game's current entry at the last move, so callers
// reposition it.
std::vector<std::int32_t> GameAnalysis::mainLine() const {
    IPartitur4* game = ctl_.game();
    std::vector<std::int32_t> out;
    game->put_CurrentMoveIndex(-1);
    std::int32_t ix = -1;
    while (true) {
        if (game->MoveForward(0) < 0) break;
        std::int32_t now = ix;
        game->get_CurrentMoveIndex(&now);
        if (now == ix) break;
        out.push_back(now);
        ix = now;
    }
    return out;
}

// Plies from the start whose played move is one the book offers in its position.
int GameAnalysis::pliesInBook(const std::vector<std::int32_t>& line) const {
    BookMoves* book = &ctl_.book();
    // Turning the book off counts no plies as book plies.
    if (!options_.useBook) return 0;
    IPartitur4* game = ctl_.game();
    int k = 0;
    for (; k < static_cast<int>(line.size()); ++k) {
        std::string before, after;
        // The position before ply k is the entry of ply k-1, or -1 at the start of the game.
        game->put_CurrentMoveIndex(k == 0 ? -1 : line[static_cast<std::size_t>(k - 1)]);
        game->get_Position(&before);
        game->put_CurrentMoveIndex(line[static_cast<std::size_t>(k)]);
        game->get_Position(&after);
        const auto played = moveBetween(before, after, chess960_);
        if (!played) break;
        bool inBook = false;
        // The books must know the variant: a Chess960 board can look like a normal one.
        const std::string query = before + (chess960_ ? "\n[Variant \"Chess960\"]\n" : "\n");
        // Each word of the book's answer is read as a move in the position before the ply and
        // compared with the played move by squares, so notation differences do not matter.
        for (const auto& text : words(book->selectBookMove(query))) {
            const auto m = epd::readLine(before, {text}, chess960_);
            if (!m.empty() && m.front().squares == played->squares) inBook = true;
        }
        if (!inBook) break;
    }
    return k;
}

// The analysis's own "Brain": the endgame databases and the engine's books as
// chosen. The program's book stays out of the searches, since it would answer
// them with unscored moves.
void GameAnalysis::applyBrain() {
    // Starts from a copy of the controller's own Brain settings, or defaults when it has none, and
    // changes only the endgame and book bytes; the controller's settings object itself is left
    // alone.
    CConfigBrain* own = ctl_.config() ? ctl_.config()->find<CConfigBrain>() : nullptr;
    CConfigBrain brain;
    if (own)
        brain = *own;
    else
        brain.setDefaults();
    brain.setByte(CConfigBrain::UseEndgameDatabases, options_.useEndgameDatabases ? 1 : 0);
    brain.setByte(CConfigBrain::BookOptions, options_.useBook ? 0x02 : 0);
    host_.setBrainOptions(&brain);
    brainApplied_ = true;
}

void GameAnalysis::restoreBrain() {
    // The flag makes a second call, or a call without applyBrain, do nothing.
    if (!brainApplied_) return;
    brainApplied_ = false;
    host_.setBrainOptions(ctl_.config() ? ctl_.config()->find<CConfigBrain>() : nullptr);
}

bool GameAnalysis::start() {
    error_.clear();
    if (running_ || ctl_.hasState(STATE_COMPUTING | STATE_ANALYZING | STATE_POSITION_ANALYSIS)) {
        error_ = "The engine is busy; stop it first.";
        return false;
    }
    if (!host_.hasEngine()) {
        error_ = kNoEngineText;
        return false;
    }
    IPartitur4* game = ctl_.game();
    chess960_ = isChess960Game(game);
    // savedPly_ is where the current entry lies on the main line: -1 at the start, -2 off the main
    // line. finish uses the ply because inserted variations can change the entry indices.
    game->get_CurrentMoveIndex(&savedIndex_);
    const std::vector<std::int32_t> line = mainLine();
    savedPly_ = savedIndex_ == -1 ? -1 : -2;
    for (std::size_t k = 0; k < line.size(); ++k)
        if (line[k] == savedIndex_) savedPly_ = static_cast<int>(k);

    std::string startFen;
    game->get_StartPosition(&startFen);
    const auto fields = words(startFen);
    // Missing FEN fields mean White to move at move 1; a move number below 1 is raised to 1.
    startWhite_ = fields.size() < 2 || fields[1] != "b";
    startMove_ = fields.size() >= 6 ? std::max(1, std::atoi(fields[5].c_str())) : 1;
    auto white = [&](int k) { return (k % 2 == 0) == startWhite_; };
    // With Black to move at move 10, ply 0 is 10... and ply 1 is 11., since (1 + 1) / 2 adds one.
    auto moveNo = [&](int k) { return startMove_ + (k + (startWhite_ ? 0 : 1)) / 2; };
    auto wanted = [&](int k) {
        return options_.sides == GameAnalysisOptions::Both ||
               (options_.sides == GameAnalysisOptions::WhiteOnly) == white(k);
    };
    bookPlies_ = pliesInBook(line);
    int first = -1, last = -1;
    // first and last are the earliest and latest wanted plies within the move range after the
    // book; plies between them that are not wanted are still searched, and judge skips them.
    for (int k = bookPlies_; k < static_cast<int>(line.size()); ++k) {
        if (!wanted(k) || moveNo(k) < options_.firstMove || moveNo(k) > options_.lastMove) continue;
        if (first < 0) first = k;
        last = k;
    }
    if (first < 0) {
        game->put_CurrentMoveIndex(savedIndex_);
        error_ = "No moves to analyse in the chosen range.";
        return false;
    }
    if (!options_.logFile.empty()) {
        // Appends, so several runs can share one log; each run begins with the game's tags, and
        // Result is written as the number get_Result gives.
        log_ = std::fopen(options_.logFile.c_str(), "a");
        if (!log_) {
            game->put_CurrentMoveIndex(savedIndex_);
            error_ = "Cannot open the log file " + options_.logFile.string();
            return false;
        }
        std::string tag;
        for (auto [name, get] : {std::pair{"Event", &IPartitur4::get_Event},
                                 {"Site", &IPartitur4::get_Site},
                                 {"Date", &IPartitur4::get_Date},
                                 {"Round", &IPartitur4::get_Round},
                                 {"White", &IPartitur4::get_White},
                                 {"Black", &IPartitur4::get_Black}}) {
            tag.clear();
            (game->*get)(&tag);
            log(std::string("[") + name + " \"" + tag + "\"]\n");
        }
        std::int16_t result = 0;
        game->get_Result(&result);
        log("[Result \"" + std::to_string(result) + "\"]\n\n");
    }
    firstPly_ = first;
    steps_.clear();
    // The step for ply k holds the entry before it. With first 4 and last 6 the steps are the
    // entries of plies 3 to 6: four positions and three judged moves.
    for (int k = first; k <= last + 1; ++k)
        steps_.push_back(Step{k == 0 ? -1 : line[static_cast<std::size_t>(k - 1)], {}, 0, {}});
    next_ = 0;
    verdicts_.clear();
    stats_[0] = stats_[1] = SideStats{};
    annotated_ = 0;

    if (!options_.useCurrentLevel) {
        host_.getLevel(&savedLevel_);
        host_.putLevel(options_.level);
    }
    // Clocks are restored in finish only when they could be read here.
    haveClocks_ = host_.getClocks(&savedClocks_) == S_OK;
    applyBrain();
    if (!ctl_.beginAnalysis()) {
        // Not running yet, so finish() would leave the level and "Brain" replaced.
        if (!options_.useCurrentLevel) host_.putLevel(savedLevel_);
        restoreBrain();
        // running_ is still false, so finish(true) only matters here when the log was opened: it
        // closes it.
        finish(true);
        game->put_CurrentMoveIndex(savedIndex_);
        error_ = "The engine is busy; stop it first.";
        return false;
    }
    running_ = true;
    resultLink_ = connect(&ctl_, &GameController::asyncResult, this,
                          [this](int score, const QString& l, bool) { onResult(score, l); });
    // Queued so start returns before the first search begins.
    QMetaObject::invokeMethod(
        this, [this] { analyseNext(); }, Qt::QueuedConnection);
    return true;
}

void GameAnalysis::cancel() {
    finish(true);
}

void GameAnalysis::analyseNext() {
    if (!running_) return;
    if (next_ >= steps_.size()) {
        finish(false);
        return;
    }
    // Reports the step about to be searched and the step count.
    emit progress(static_cast<int>(next_), static_cast<int>(steps_.size()));
    IPartitur4* game = ctl_.game();
    Step& s = steps_[next_];
    game->put_CurrentMoveIndex(s.index);
    game->get_Position(&s.fen);
    awaiting_ = true;
    // When no search starts, a mated or stalemated position gets its result at once, scored from
    // White's side: White to move and mated gives -SCORE_MATE. Any other refusal ends the job as
    // cancelled.
    if (ctl_.startCompute(false)) return;
    const bool whiteToMove = words(s.fen).size() > 1 && words(s.fen)[1] == "w";
    if (ctl_.hasState(STATE_MATED)) {
        onResult(whiteToMove ? -SCORE_MATE : SCORE_MATE, {});
    } else if (ctl_.hasState(STATE_STALEMATED)) {
        onResult(0, {});
    } else {
        awaiting_ = false;
        error_ = "The engine could not start on the position after entry " +
                 std::to_string(s.index) + ".";
        finish(true);
    }
}

void GameAnalysis::onResult(int score, const QString& line) {
    // Results arriving after finish, before a search was started or past the last step are
    // ignored.
    if (!running_ || !awaiting_ || next_ >= steps_.size()) return;
    awaiting_ = false;
    Step& s = steps_[next_];
    s.score = score;
    s.line = words(line.toStdString());
    // The first step has no move before it to judge.
    if (next_ > 0) judge(next_);
    ++next_;
    // The next search is queued so the controller's result signal returns before another compute
    // starts.
    QMetaObject::invokeMethod(
        this, [this] { analyseNext(); }, Qt::QueuedConnection);
}

// Judges the move from step j-1 to step j. Scores are from White's side. A move that matches the
// engine's first move by squares only counts as agreed; any other move adds its loss in pawns to
// the mover's SideStats.
void GameAnalysis::judge(std::size_t j) {
    const Step& before = steps_[j - 1];
    const Step& after = steps_[j];
    const int ply = firstPly_ + static_cast<int>(j) - 1;
    MoveVerdict v;
    v.ply = ply;
    v.white = (ply % 2 == 0) == startWhite_;
    if (options_.sides != GameAnalysisOptions::Both &&
        (options_.sides == GameAnalysisOptions::WhiteOnly) != v.white)
        return;
    const auto played = moveBetween(before.fen, after.fen, chess960_);
    const auto engine = epd::readLine(before.fen, before.line, chess960_);
    v.played = played ? played->san : std::string("?");
    v.best = engine.empty() ? std::string() : engine.front().san;
    v.beforeWhite = before.score;
    v.afterWhite = after.score;
    v.agreed = played && !engine.empty() && played->squares == engine.front().squares;
    SideStats& st = stats_[v.white ? 0 : 1];
    ++st.moves;
    if (v.agreed) {
        ++st.agreed;
        verdicts_.push_back(v);
        return;
    }
    v.loss = moverLoss(v.beforeWhite, v.afterWhite, v.white);
    // With no pawn value from the host, 100 centipawns make a pawn: a loss of 150 counts as 1.5
    // pawns.
    const int pawn = host_.pawnValue() > 0 ? host_.pawnValue() : 100;
    st.add(static_cast<double>(v.loss) / pawn);
    // Losses below the threshold are counted but neither logged nor annotated; a threshold of 0 or
    // less annotates every disagreement.
    if (options_.deltaCentipawns > 0 && v.loss < options_.deltaCentipawns) {
        verdicts_.push_back(v);
        return;
    }
    std::vector<std::string> san;
    for (const auto& m : engine) san.push_back(m.san);
    // For example "-0.30; engine 1.20: Nf3 d5": the score after the played move, then the engine's
    // score and line before it.
    const std::string text =
        scoreText(v.afterWhite) + "; engine " + scoreText(v.beforeWhite) + ": " + joined(san);
    const int moveNo = startMove_ + (ply + (startWhite_ ? 0 : 1)) / 2;
    log("; " + std::to_string(moveNo) + (v.white ? ".  " : "...") + " " + text + "\n");
    if (options_.asAnnotations) {
        IPartitur4* game = ctl_.game();
        std::string value = text, old;
        // Without overwrite the text is appended after an existing annotation with one space.
        if (!options_.overwrite && game->get_Annotations(after.index, &old) == S_OK && !old.empty())
            value = old + " " + text;
        game->put_Annotations(after.index, value);
    }
    if (options_.asVariations && !san.empty())
        pending_.push_back({before.index, san, before.score});
    v.annotated = true;
    ++annotated_;
    verdicts_.push_back(v);
}

// Each queued line is inserted from its entry, each move carrying the before-position score; a
// line stops at its first rejected move.
void GameAnalysis::insertVariations() {
    IPartitur4* game = ctl_.game();
    // Later entries move when a variation is inserted before them: last first.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
        game->put_CurrentMoveIndex(it->index);
        for (const auto& san : it->san) {
            if (game->InsertMove(san) < 0) break;
            std::int32_t ix = -1;
            game->get_CurrentMoveIndex(&ix);
            game->put_Scores(ix, static_cast<std::int16_t>(it->score));
        }
    }
    pending_.clear();
}

void GameAnalysis::finish(bool cancelled) {
    // Returns at once when no run is active and no log is open, so repeated calls are harmless.
    if (!running_ && !log_) return;
    if (!alive_) {
        running_ = false;  // the controller is going: nothing of it may be touched
        if (log_) std::fclose(log_);
        log_ = nullptr;
        return;
    }
    const bool wasRunning = running_;
    running_ = false;
    awaiting_ = false;
    // Disconnected before endAnalysis so a result arriving during shutdown cannot start another
    // step.
    disconnect(resultLink_);
    if (wasRunning) ctl_.endAnalysis(cancelled);
    // Variations go in before the position is restored; restoring uses savedPly_ on the new main
    // line, since insertions can move entries.
    insertVariations();
    if (!options_.useCurrentLevel) host_.putLevel(savedLevel_);
    restoreBrain();
    if (haveClocks_) host_.putClocks(savedClocks_);
    std::int32_t back = savedIndex_;
    if (savedPly_ >= 0) {
        const auto line = mainLine();
        if (static_cast<std::size_t>(savedPly_) < line.size())
            back = line[static_cast<std::size_t>(savedPly_)];
    }
    // When the controller cannot go to the entry, the game is moved directly.
    if (!ctl_.goToMove(back)) ctl_.game()->put_CurrentMoveIndex(back);
    if (log_) {
        log("\n; Analysis completed\n\n");
        std::fclose(log_);
        log_ = nullptr;
    }
    // Only a run that was active reports finished; a start that failed before running sends
    // nothing.
    if (wasRunning) emit finished(cancelled);
}

void GameAnalysis::log(const std::string& text) {
    if (log_) std::fwrite(text.data(), 1, text.size(), log_);
}

}  // namespace zw::analysis
