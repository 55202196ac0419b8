#pragma once
// The sound thread: queued files play one after another, never overlapping and
// never on the user-interface thread. Without an audio device sounds are dropped
// with one log line.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "zw/shell/wav_file.h"

namespace zw::shell {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Plays synchronously; returns early once `cut` is set. False when the sound
    // could not be played (logged by the output).
    virtual bool play(const WavData& wav, const std::atomic<bool>& cut) = 0;
};

// ALSA playback on `device` ("default" follows ~/.asoundrc and the system).
std::unique_ptr<AudioOutput> makeAlsaOutput(std::string device = "default");

class SoundQueue {
  public:
    explicit SoundQueue(std::unique_ptr<AudioOutput> output);
    ~SoundQueue();
    SoundQueue(const SoundQueue&) = delete;
    SoundQueue& operator=(const SoundQueue&) = delete;

    void start();
    void enqueue(std::string path);
    // Clears the queue, cuts the sound being played and joins the thread.
    void stop();
    // True once the queue is empty and nothing plays (tests and exit).
    bool waitIdle(int timeoutMs);

  private:
    void run();

    std::unique_ptr<AudioOutput> output_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> queue_;
    bool quit_ = false;
    bool playing_ = false;
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

}  // namespace zw::shell
