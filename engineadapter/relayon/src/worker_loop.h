#pragma once
// The worker thread's message loop: posted work in order, and a repeating timer.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace zw::relayon {

class WorkerLoop {
  public:
    void post(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(fn));
        }
        cv_.notify_one();
    }
    void quit() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_one();
    }
    // Runs posted work and the timer until quit(); the work queued before quit still runs.
    void run(std::chrono::milliseconds interval, const std::function<void()>& onTimer) {
        auto due = std::chrono::steady_clock::now() + interval;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!queue_.empty()) {
                auto fn = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                fn();
                lock.lock();
                continue;
            }
            if (quit_) return;
            if (std::chrono::steady_clock::now() >= due) {
                lock.unlock();
                onTimer();
                lock.lock();
                due = std::chrono::steady_clock::now() + interval;
                continue;
            }
            cv_.wait_until(lock, due);
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool quit_ = false;
};

}  // namespace zw::relayon
