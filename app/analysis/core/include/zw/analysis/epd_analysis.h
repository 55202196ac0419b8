#pragma once
// Runs an EPD suite through the controller's engine: each record's position
// for the level given, the time until the engine's line first and lastingly
// started with an expected move, and the record annotated with the result.
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "zw/analysis/epd_report.h"
#include "zw/controller/game_controller.h"

namespace zw::analysis {

class EpdAnalysis : public QObject, private View {
    Q_OBJECT

  public:
    EpdAnalysis(GameController& controller, EngineHost& host, std::vector<epd::Record> records,
                const LEVEL& level, QObject* parent = nullptr);
    ~EpdAnalysis() override;

    // False with error() when the engine is busy or missing.
    bool start();
    void cancel();
    bool running() const { return running_; }
    const std::string& error() const { return error_; }

    // One result per analysed record, in order; the records carry acs/ce/pv.
    const SuiteSummary& summary() const { return summary_; }
    const std::vector<epd::Record>& records() const { return records_; }

  signals:
    void positionDone(int index, const zw::analysis::PositionResult& result);
    void finished(bool cancelled);

  private:
    void onUpdate(View* sender, int code, const Hint* hint) override;
    void analyseNext();
    bool loadRecordPosition();
    void onResult(int score, const QString& line);
    void finish(bool cancelled);
    long long elapsedMs() const;

    GameController& ctl_;
    EngineHost& host_;
    std::vector<epd::Record> records_;
    LEVEL level_;
    std::string error_;
    bool running_ = false, awaiting_ = false;
    std::size_t next_ = 0;
    std::optional<SolveClock> clock_;
    std::string fen_;
    bool chess960_ = false;
    std::chrono::steady_clock::time_point started_{};
    SuiteSummary summary_;
    LEVEL savedLevel_{};
    CLOCKS savedClocks_{};
    bool haveClocks_ = false;
    // Null once the controller is being destroyed (a job may be its child).
    QPointer<GameController> alive_;
    QMetaObject::Connection resultLink_;
};

}  // namespace zw::analysis
