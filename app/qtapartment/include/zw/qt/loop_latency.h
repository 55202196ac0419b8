#pragma once
// Measures how late the event loop of the calling thread serves a 5 ms timer
// while a scenario runs: a user-interface thread that waits on an engine, a
// file or a socket shows up as a large worst delay.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace zw {

class LoopLatency : public QObject {
  public:
    explicit LoopLatency(std::chrono::milliseconds period = std::chrono::milliseconds(5));
    void start();
    void stop();
    // The longest time between two timer events beyond the period, in ms.
    qint64 worstDelayMs() const { return worst_; }
    qint64 ticks() const { return ticks_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
    qint64 ticks_ = 0;
    qint64 period_;
};

}  // namespace zw
