#pragma once
// One long operation on a database document, run on a thread of its own so the
// window keeps answering: progress and the end come back as queued signals.
#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace zw::dbui {

class DocJob : public QObject {
    Q_OBJECT
  public:
    explicit DocJob(QObject* parent = nullptr);
    // Stops a running operation and waits for it.
    ~DocJob() override;

    // Runs `work` on a new thread; finished() follows on this object's thread.
    // A job runs one operation at a time: start() first stops a previous one.
    void start(std::function<void(DocJob&)> work);
    void cancel() { cancel_ = true; }
    bool cancelled() const { return cancel_; }
    bool running() const { return running_; }
    // Stops the operation and waits for its thread; finished() is not sent.
    void stop();

    // From the work: a value for the window, e.g. a percentage.
    void report(int value) { emit progressed(value); }

  signals:
    void progressed(int value);
    void finished();

  private:
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
    unsigned generation_ = 0;  // a stopped run's end is not reported
};

}  // namespace zw::dbui
