#pragma once
// The analysis commands' windows: the game analysis options, the EPD wizard, the
// position analysis choice and the progress window shown while a job runs.
#include <QDialog>
#include <QWizard>
#include <filesystem>
#include <functional>
#include <vector>

#include "zw/analysis/game_analysis.h"
#include "zw/analysis/position_analysis.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QSpinBox;

namespace zw::analysisui {

class GameAnalysisDialog : public QDialog {
    Q_OBJECT
  public:
    explicit GameAnalysisDialog(const analysis::GameAnalysisOptions& start, int lastMove,
                                QWidget* parent = nullptr);
    // With databases listed, "To move" at its end means every game to its end.
    analysis::GameAnalysisOptions options() const;
    // Empty: the window's game is analysed.
    std::vector<std::filesystem::path> databases() const;
    std::filesystem::path outputDatabase() const;
    void addDatabase(const QString& path);
    // Told instead of a message box (tests).
    std::function<void(const QString&)> refuse;

    void accept() override;

  private:
    QSpinBox *from_, *to_;
    QComboBox* sides_;
    QDoubleSpinBox *seconds_, *delta_;
    QCheckBox *currentLevel_, *annotations_, *overwrite_, *variations_, *book_, *endgame_;
    QLineEdit *log_, *output_;
    QListWidget* databases_;
};

// Suite file, time per position, where the results go.
class EpdWizard : public QWizard {
    Q_OBJECT
  public:
    explicit EpdWizard(QWidget* parent = nullptr);
    QString suite() const;
    LEVEL level() const;
    QString resultFile() const;  // empty: the suite is not written back
    bool writeSummary() const;
    void setSuite(const QString& path);
    bool validateCurrentPage() override;

  private:
    QLineEdit *suite_, *result_;
    QDoubleSpinBox* seconds_;
    QSpinBox* depth_;
    QRadioButton* byDepth_;
    QCheckBox* summary_;
};

class PositionAnalysisDialog : public QDialog {
    Q_OBJECT
  public:
    PositionAnalysisDialog(std::vector<analysis::LegalMove> moves, QString logFile,
                           QWidget* parent = nullptr);
    analysis::MoveChoice choice() const;
    std::vector<std::string> checked() const;
    QString logFile() const;
    // The moves left out, once accepted.
    const std::vector<EVAR>& skip() const { return skip_; }
    // Told instead of a message box (tests).
    std::function<void(const QString&)> refuse;

    void accept() override;

  private:
    std::vector<analysis::LegalMove> moves_;
    std::vector<EVAR> skip_;
    QListWidget* list_;
    QRadioButton *all_, *only_, *allBut_;
    QLineEdit* log_;
};

// Non-modal; Cancel asks the job to stop (through `onCancel`).
class AnalysisProgress : public QDialog {
    Q_OBJECT
  public:
    explicit AnalysisProgress(const QString& title, QWidget* parent = nullptr);
    void setProgress(int done, int total, const QString& text);
    std::function<void()> onCancel;

  private:
    QLabel* text_;
    QProgressBar* bar_;
};

}  // namespace zw::analysisui
