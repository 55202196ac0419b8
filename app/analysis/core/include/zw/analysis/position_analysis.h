#pragma once
// The current position searched once, among all legal moves, only some, or all
// but some; the result goes to a log and to whoever listens.
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zw/controller/game_controller.h"

namespace zw::analysis {

enum class MoveChoice { All, Only, AllBut };

struct LegalMove {
    std::string squares, san;
    EVAR move{};
};
std::vector<LegalMove> legalMoves(const std::string& fen, bool chess960 = false);

inline constexpr const char* kNoMovesText = "No moves to analyze, please change your selections.";

// The moves the engine is to leave out. Nothing (and `error` set) when the
// choice leaves no move, or all of them for a restricted choice.
std::optional<std::vector<EVAR>> movesToSkip(const std::vector<LegalMove>& legal,
                                             const std::vector<std::string>& checked,
                                             MoveChoice choice, std::string* error);

class PositionAnalysis : public QObject {
    Q_OBJECT

  public:
    PositionAnalysis(GameController& controller, std::vector<EVAR> skip,
                     std::filesystem::path logFile = {}, QObject* parent = nullptr);
    ~PositionAnalysis() override;
    bool start();
    void cancel();
    const std::string& error() const { return error_; }
    int score() const { return score_; }                            // White's view
    const std::vector<std::string>& line() const { return line_; }  // SAN

  signals:
    void finished(bool cancelled);

  private:
    void finish(bool cancelled);

    GameController& ctl_;
    std::vector<EVAR> skip_;
    std::filesystem::path logFile_;
    std::string error_, fen_;
    bool chess960_ = false;
    bool running_ = false;
    int score_ = 0;
    std::vector<std::string> line_;
    // Null once the controller is being destroyed (a job may be its child).
    QPointer<GameController> alive_;
    QMetaObject::Connection link_;
};

}  // namespace zw::analysis
