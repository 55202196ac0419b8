#pragma once
// The match window: the engine list above, the board and the log, crosstable
// and results below, two clocks in the status bar. The match itself runs in
// the library; this only shows it and passes the commands on.
#include <QMainWindow>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "appearance.h"
#include "zw/apartment.h"
#include "zw/qt/qt_apartment.h"
#include "zw/tnx/match_document.h"
#include "zw/tnx/match_log.h"

class QLabel;
class QSplitter;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;

namespace zw::tnx {

class MatchRunner;
class ReportWriter;
class BoardView;

class MatchWindow : public QMainWindow {
    Q_OBJECT
  public:
    MatchWindow();
    ~MatchWindow() override;

    bool openMatch(const QString& file);
    // The first match file among dropped files; false when none opened.
    bool openDropped(const QList<QUrl>& urls);
    bool saveMatch(const QString& file);
    MatchDocument& document() { return doc_; }
    bool matchRunning() const;

    // Commands (the menu's, also for tests).
    void go();
    void pauseOrResume();
    void abortMatch();

    // Tests run without message boxes; the last error stays readable.
    void setInteractive(bool on) { interactive_ = on; }
    const QString& lastError() const { return lastError_; }

    QTableWidget* crosstable() const { return crosstable_; }
    QTableWidget* engineList() const { return engines_; }
    QPlainTextEdit* logView() const { return log_; }

    // Applies the views' fonts and colours and keeps them in the settings.
    void setAppearance(const Appearance& a);
    const Appearance& appearance() const { return appearance_; }

    // The placement and splitters as stored, and applying them (tests call both).
    void saveWindowSettings() const;
    void restoreWindowSettings();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void warn(const QString& title, const QString& text);
    void buildMenus();
    void applyAppearance();
    void refreshEngines();
    void refreshStandings();
    void refreshGame();
    void addEngine();
    void editEngine();
    void deleteEngine();
    void editParameters();
    void editLevel();
    void adjudicate();
    bool startRunner(bool resume);
    void runnerEnded();

    MatchDocument doc_;
    QString file_;
    // The engines' apartment: their calls arrive through this thread's event loop.
    std::shared_ptr<QtApartment> apartment_;
    MatchLog matchLog_;
    std::unique_ptr<MatchRunner> runner_;
    std::unique_ptr<ReportWriter> reports_;
    std::filesystem::path profileDir_;

    QSplitter* rows_ = nullptr;
    QSplitter* columns_ = nullptr;
    QTableWidget* engines_ = nullptr;
    BoardView* board_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QTableWidget* crosstable_ = nullptr;
    QTableWidget* results_ = nullptr;
    QLabel *whiteClock_ = nullptr, *blackClock_ = nullptr;
    QTimer clockTimer_;
    Appearance appearance_;
    bool interactive_ = true;
    QString lastError_;
};

}  // namespace zw::tnx
