#pragma once
// The pipes to one engine process: writing line by line with the traffic log and
// the console echo, and the reader thread that splits the engine's output.
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zw/process.h"
#include "zw/status.h"

namespace zw::relayon {

// Longest line passed on at once; longer output arrives in pieces of this size.
inline constexpr std::size_t kMaxLineBytes = 699;

// Longest single pipe write: engines that read commands into 4 KiB buffers get a
// long line in pieces they can still join.
inline constexpr std::size_t kMaxPipeWrite = 4075;

// The pipe writes for text: each line with its newline on its own, a line longer
// than kMaxPipeWrite in consecutive pieces of at most that size.
std::vector<std::string_view> pipeWrites(std::string_view text);

// "%02d:%02d:%02d.%03d" of the local time now.
std::string trafficTimeStamp();

class EngineChannel {
  public:
    struct Options {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingDirectory;
        std::string logfile;  // empty: no log
        // Gets each traffic line with its "->" / "<-" prefix when the console flag is set.
        std::function<void(const std::string&)> console;
        // Least time between two lines written: GNU Chess 6 takes up a line that arrives
        // together with the one before it only when more input follows ("go" last in a
        // burst is never answered).
        std::chrono::milliseconds lineGap{0};
    };

    EngineChannel() = default;
    ~EngineChannel();
    EngineChannel(const EngineChannel&) = delete;
    EngineChannel& operator=(const EngineChannel&) = delete;

    Status start(const Options& options);
    // Starts the reader: onLine gets each line (without LF, CR before LF dropped) read
    // before beginStop(), onEnd once when the engine closed its output before it.
    void startReader(std::function<void(std::string)> onLine, std::function<void()> onEnd);

    // Writes text one line (up to and including each newline) per pipe write, so
    // that no engine sees several commands in one read. Stops at the first failure.
    Status write(std::string_view text);

    // From now on the engine's end is expected and not reported.
    void beginStop() { stopping_ = true; }
    bool stopping() const { return stopping_; }
    // Waits up to processWait for the process, then kills it; waits for the reader.
    void close(std::chrono::milliseconds processWait);

    // When the last write to the pipe began (latency measurements).
    std::chrono::steady_clock::time_point lastWriteStart() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(lastWrite_.load()));
    }

    std::string exitDescription() { return process_.exitDescription(); }
    bool running() { return process_.isRunning(); }
    pid_t pid() const { return process_.pid(); }

  private:
    void readerLoop();
    void logLine(std::string_view prefix, std::string_view text, bool newline);
    void emitLine(std::string& line);
    void keepLineGap();

    Process process_;
    std::mutex lock_;  // the channel lock: pipe writes and log lines
    std::FILE* log_ = nullptr;
    std::function<void(const std::string&)> console_;
    std::function<void(std::string)> onLine_;
    std::function<void()> onEnd_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> readerDone_{false};
    std::atomic<std::chrono::steady_clock::rep> lastWrite_{0};
    std::chrono::milliseconds lineGap_{0};
    std::chrono::steady_clock::time_point lastPiece_{};  // under lock_
};

}  // namespace zw::relayon
