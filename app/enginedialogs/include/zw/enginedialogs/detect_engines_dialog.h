#pragma once
// "Detect Engines": probes the usual folders on a worker thread and lists what
// answered as UCI or WinBoard; the chosen one goes to the import wizard.
#include <QDialog>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "zw/enginedialogs/engine_detect.h"

class QLabel;
class QTreeWidget;

namespace zw::enginedialogs {

class DetectEnginesDialog : public QDialog {
    Q_OBJECT

  public:
    explicit DetectEnginesDialog(std::vector<std::filesystem::path> folders,
                                 QWidget* parent = nullptr);
    // Stops the search; waits at most one probe.
    ~DetectEnginesDialog() override;

    bool finished() const { return done_; }
    const std::vector<DetectedEngine>& found() const { return found_; }
    QTreeWidget* list() const { return list_; }
    std::optional<DetectedEngine> selected() const;

  signals:
    void searchFinished();

  private:
    void probing(const QString& file);
    void finish(std::vector<DetectedEngine> found);

    std::vector<DetectedEngine> found_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    bool done_ = false;
    QLabel* status_;
    QTreeWidget* list_;
};

}  // namespace zw::enginedialogs
