#pragma once
// Child processes with pipes, for engines and helper programs. No shell is ever
// involved: the arguments reach the child exactly as given.
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zw/line_splitter.h"
#include "zw/status.h"
#include "zw/timeout.h"

namespace zw {

struct ProcessOptions {
    // The child's working directory; empty keeps the caller's. Only the child changes
    // directory. A relative program path is resolved against the caller's directory.
    std::string workingDirectory;
    // Variables added to (or replacing those of) the caller's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // False: stderr goes into the output pipe with stdout. True: its own pipe.
    bool separateError = false;
};

// One child process. Reading one channel, writing, and waiting may happen on
// different threads at once; a channel has one reader at a time. The destructor
// kills a child that is still running (SIGKILL) and reaps it.
class Process {
  public:
    enum class Channel { Output, Error };

    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` (a path, or a name searched in PATH) with `arguments` (after
    // argv[0]). A missing program or working directory gives statusFromErrno(ENOENT).
    Status start(const std::string& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options = {});
    // Starts a Windows-style command line (see splitCommandLine).
    Status startCommandLine(std::string_view commandLine, const ProcessOptions& options = {});

    pid_t pid() const { return pid_; }

    // Writes all of data to the child's stdin. A child that has gone (or closed its
    // stdin) gives statusFromErrno(EPIPE), never SIGPIPE; statusFromErrno(ETIMEDOUT)
    // when the child did not take the bytes in time.
    Status write(std::string_view data, std::chrono::milliseconds timeout = kInfinite);
    // Closes the child's stdin so it sees end of input.
    void closeInput();

    // Appends the bytes available now. S_OK: bytes were read; S_FALSE: none (check
    // atEnd()). Never blocks.
    Status read(std::string& out, Channel channel = Channel::Output);
    // Waits until the channel has bytes or has ended: S_OK, or S_FALSE on timeout.
    Status waitReadable(std::chrono::milliseconds timeout, Channel channel = Channel::Output);
    // Next line without LF and trailing CR; a last line without LF counts once the
    // channel ends. S_FALSE when no line came within the timeout or the channel has
    // ended (atEnd()). Do not mix with read() on the same channel.
    Status readLine(std::string& line, std::chrono::milliseconds timeout,
                    Channel channel = Channel::Output);
    // The child closed the channel (normally: it exited) and all bytes were read.
    bool atEnd(Channel channel = Channel::Output) const;

    bool isRunning();
    // S_OK when the child has exited (exit status available), S_FALSE when it still
    // runs after the timeout, E_UNEXPECTED when none was started.
    Status waitFor(std::chrono::milliseconds timeout);
    // Ends the child: SIGTERM first when grace > 0, SIGKILL when it still runs after
    // the grace time (or at once). Reaps it. S_OK once it is gone.
    Status kill(std::chrono::milliseconds grace = std::chrono::milliseconds::zero());

    // After the child was noticed to end:
    bool hasExited() const;
    int exitCode() const;    // -1 unless it exited normally
    int exitSignal() const;  // the signal that ended it, 0 if none
    // "exit code N", "signal N (name)", "running" or "not started", for logs.
    std::string exitDescription() const;

  private:
    struct Pipe {
        int fd = -1;
        bool ended = false;
        LineSplitter lines;
    };

    Pipe& pipeOf(Channel channel) { return channel == Channel::Error ? error_ : output_; }
    const Pipe& pipeOf(Channel channel) const {
        return channel == Channel::Error ? error_ : output_;
    }
    bool reap(bool block);
    void signal(int sig);
    void closeAll();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int input_ = -1;
    Pipe output_;
    Pipe error_;
    std::mutex writeMutex_;
    mutable std::mutex stateMutex_;
    bool reaped_ = false;
    bool statusKnown_ = false;
    int waitStatus_ = 0;
};

}  // namespace zw
