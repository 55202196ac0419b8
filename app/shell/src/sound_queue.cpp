/*
 * Plays sound files one at a time on a worker thread. enqueue adds paths under the mutex and wakes
 * the worker, which loads each file and hands it to the output. waitIdle blocks until the queue
 * drains and nothing plays. Paths are dropped unless start has created the worker.
 */
#include "zw/shell/sound_queue.h"

#include <chrono>
#include <iostream>

namespace zw::shell {

SoundQueue::SoundQueue(std::unique_ptr<AudioOutput> output) : output_(std::move(output)) {}

SoundQueue::~SoundQueue() {
    stop();
}

void SoundQueue::start() {
    std::lock_guard lock(mutex_);
    // A second start is ignored while a worker exists.
    if (thread_.joinable()) return;
    quit_ = false;
    thread_ = std::thread([this] { run(); });
}

void SoundQueue::enqueue(std::string path) {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        queue_.push_back(std::move(path));
    }
    wake_.notify_one();
}

void SoundQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        quit_ = true;
        // Pending sounds are discarded and cut_ is passed to play for a sound already fetched.
        // After the join, start may run again.
        cut_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    cut_ = false;
}

bool SoundQueue::waitIdle(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // Returns false if the timeout passes before the queue is empty and playback has ended.
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return queue_.empty() && !playing_; });
}

void SoundQueue::run() {
    for (;;) {
        std::string path;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (quit_) break;
            path = std::move(queue_.front());
            queue_.pop_front();
            playing_ = true;
        }
        // Loading and playing happen outside the lock, so enqueue and stop are not blocked during
        // playback.
        WavData wav;
        if (succeeded(loadWav(path, wav))) {
            if (output_) output_->play(wav, cut_);
        } else {
            std::cerr << "tavlux96: sound file not playable: " << path << '\n';
        }
        {
            std::lock_guard lock(mutex_);
            playing_ = false;
        }
        idle_.notify_all();
    }
    {
        std::lock_guard lock(mutex_);
        playing_ = false;
    }
    idle_.notify_all();
}

}  // namespace zw::shell
