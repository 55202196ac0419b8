/*
 * Records how late each tick of a precise repeating timer comes, compared with one period after
 * the previous tick, and keeps the worst lateness and a tick count. start resets both and the
 * clock.
 */
#include "zw/qt/loop_latency.h"

namespace zw {

LoopLatency::LoopLatency(std::chrono::milliseconds period) : period_(period.count()) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(static_cast<int>(period_));
    connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.elapsed();
        // Period 5, previous tick at 5, this one at 17: late is 7. The first tick after start is
        // measured from 0.
        const qint64 late = now - last_ - period_;
        if (late > worst_) worst_ = late;
        last_ = now;
        ++ticks_;
    });
}

void LoopLatency::start() {
    worst_ = 0;
    ticks_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
}

void LoopLatency::stop() {
    timer_.stop();
}

}  // namespace zw
