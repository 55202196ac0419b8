#pragma once
// Steps a game through the controller's engine position by position and
// compares each played move with the engine's choice: error statistics per
// side, annotations, the engine's line as a variation, a log. Everything the
// job changed for the search (current move, level, clocks) is put back when it
// ends, finished or cancelled.
#include <QObject>
#include <QPointer>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zw/analysis/scores.h"
#include "zw/controller/game_controller.h"

namespace zw::analysis {

struct GameAnalysisOptions {
    int firstMove = 1;
    int lastMove = 999;  // clipped to the game
    enum Sides { Both, WhiteOnly, BlackOnly } sides = Both;
    bool useCurrentLevel = false;
    LEVEL level{LEVEL_TIME_PER_MOVE, 0, 0, 1, 0, 0, 0, {}};  // else this one
    int deltaCentipawns = 0;  // smaller losses are not annotated; 0 annotates all
    bool asAnnotations = true;
    bool overwrite = false;  // else appended to an existing annotation
    bool asVariations = false;
    std::filesystem::path logFile;  // appended to; empty: none
    // The opening moves the window's book holds are not judged: the analysis
    // starts with the first move out of the book. The engine may use its own books.
    bool useBook = false;
    bool useEndgameDatabases = false;  // the engine may probe its endgame databases
};

struct MoveVerdict {
    int ply = 0;  // from the game's start, 0 = the first move
    bool white = true;
    std::string played, best;  // SAN
    int beforeWhite = 0, afterWhite = 0, loss = 0;
    bool agreed = false, annotated = false;
};

class GameAnalysis : public QObject {
    Q_OBJECT

  public:
    GameAnalysis(GameController& controller, EngineHost& host, GameAnalysisOptions options,
                 QObject* parent = nullptr);
    ~GameAnalysis() override;

    // False with error() when it cannot start: a job or search is running, the
    // log cannot be opened, or no move is in the range.
    bool start();
    void cancel();
    bool running() const { return running_; }
    const std::string& error() const { return error_; }

    const SideStats& stats(bool white) const { return stats_[white ? 0 : 1]; }
    const std::vector<MoveVerdict>& verdicts() const { return verdicts_; }
    int annotated() const { return annotated_; }
    // Opening plies found in the book and left unjudged (with useBook).
    int bookPlies() const { return bookPlies_; }

  signals:
    void progress(int done, int total);
    void finished(bool cancelled);

  private:
    struct Step {
        std::int32_t index;  // the position after this game entry (-1: the start)
        std::string fen;
        int score = 0;  // White's view
        std::vector<std::string> line;
    };
    void analyseNext();
    void onResult(int score, const QString& line);
    void judge(std::size_t j);
    void finish(bool cancelled);
    void insertVariations();
    void log(const std::string& text);
    std::vector<std::int32_t> mainLine() const;
    int pliesInBook(const std::vector<std::int32_t>& line) const;
    void applyBrain();
    void restoreBrain();

    GameController& ctl_;
    EngineHost& host_;
    GameAnalysisOptions options_;
    std::string error_;
    bool running_ = false, awaiting_ = false;
    std::FILE* log_ = nullptr;
    std::int32_t savedIndex_ = -1;
    int savedPly_ = -2;  // the saved position's ply on the main line, else -2
    LEVEL savedLevel_{};
    CLOCKS savedClocks_{};
    bool haveClocks_ = false;
    int firstPly_ = 0, startMove_ = 1;
    bool startWhite_ = true;
    bool chess960_ = false;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<MoveVerdict> verdicts_;
    SideStats stats_[2];
    int annotated_ = 0, bookPlies_ = 0;
    bool brainApplied_ = false;
    struct Variation {
        std::int32_t index;  // the position it starts from
        std::vector<std::string> san;
        int score;
    };
    std::vector<Variation> pending_;
    // Null once the controller is being destroyed (a job may be its child).
    QPointer<GameController> alive_;
    QMetaObject::Connection resultLink_;
};

}  // namespace zw::analysis
