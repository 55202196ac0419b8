#pragma once
// Analyses the games of one or more databases one after another in the window's
// controller, each with a GameAnalysis, and adds every analysed game to an output
// database (a library database or a PGN file, created when absent). The window's
// own game is put back when the run ends, finished or cancelled; games already
// written stay in the output, which is saved before the run reports its end.
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zw/analysis/game_analysis.h"

namespace zw::db {
class DatabaseDoc;
}

namespace zw::analysis {

struct DatabaseAnalysisOptions {
    std::vector<std::filesystem::path> databases;  // read in this order
    std::filesystem::path output;                  // must not be one of them
    GameAnalysisOptions game;                      // for every game; the log is shared
};

class DatabaseAnalysis : public QObject {
    Q_OBJECT

  public:
    DatabaseAnalysis(GameController& controller, EngineHost& host, DatabaseAnalysisOptions options,
                     QObject* parent = nullptr);
    ~DatabaseAnalysis() override;

    // False with error() when a database or the output cannot be opened, the
    // output is one of the sources, the engine is busy or absent, or no game is found.
    bool start();
    void cancel();
    bool running() const { return running_; }
    const std::string& error() const { return error_; }

    int gamesAnalysed() const { return analysed_; }
    // Games copied unchanged because no move of them was in the range.
    int gamesSkipped() const { return skipped_; }
    int movesAnnotated() const { return annotated_; }
    // Moves compared with the engine's, over the games finished.
    int movesAnalysed() const { return moves_; }

  signals:
    // A game is loaded: its number from 1, the database and the game's players.
    void gameStarted(int number, const QString& database, const QString& players);
    // Positions of the current game.
    void progress(int done, int total);
    void finished(bool cancelled);

  private:
    void loadAndAnalyse(const std::string& record);
    void nextGame();
    bool loadNext(std::string& record);
    void gameDone(bool cancelled);
    void finish(bool cancelled);
    bool saveCurrentGame();

    GameController& ctl_;
    EngineHost& host_;
    DatabaseAnalysisOptions options_;
    std::string error_;
    bool running_ = false;
    std::vector<std::unique_ptr<db::DatabaseDoc>> sources_;
    std::unique_ptr<db::DatabaseDoc> output_;
    std::size_t source_ = 0;
    bool first_ = true;  // the current source has not been searched yet
    std::string savedGame_;
    int analysed_ = 0, skipped_ = 0, annotated_ = 0, moves_ = 0, number_ = 0;
    GameAnalysis* job_ = nullptr;
    QPointer<GameController> alive_;
};

}  // namespace zw::analysis
