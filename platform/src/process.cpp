/*
 * Runs a child process with pipes on its standard input, output and error. The caller can write to
 * it, read from it with timeouts, and wait for it or end it. start spawns the program with
 * posix_spawn, with every pipe close-on-exec and non-blocking on the parent side. It also opens a
 * pidfd when the kernel allows, so waitFor can sleep until the child ends. read drains a pipe in
 * bounded chunks, and readLine feeds those chunks through a LineSplitter, polling until it has a
 * full line or the deadline passes. write blocks SIGPIPE for its thread. reap is the only caller
 * of waitpid and runs under stateMutex_; the destructor reaps the child or kills it.
 */
#include "zw/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "zw/command_line.h"

extern char** environ;

namespace zw {

namespace {

using Clock = std::chrono::steady_clock;

// poll() timeout for the time left until deadline, rounded up; -1 for no deadline.
int pollMillis(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up so poll never wakes just before the deadline: 0.3 ms left gives 1, not 0, which
    // would mean the deadline has passed.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Clamped because poll takes an int.
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Reset to -1 so a second call cannot close a descriptor number that was reused elsewhere.
    fd = -1;
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Owns the spawn descriptions so every exit path frees them.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

std::vector<std::string> childEnvironment(const ProcessOptions& options) {
    std::vector<std::string> env;
    // Starts from a copy of the host's current environment.
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    for (const auto& [name, value] : options.environment) {
        const std::string prefix = name + "=";
        // Every inherited entry for the name is removed first, so PATH=/x replaces the inherited
        // PATH instead of adding a second one.
        std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(prefix); });
        env.push_back(prefix + value);
    }
    return env;
}

}  // namespace

Process::~Process() {
    // A child still running when the object is destroyed is killed.
    if (pid_ >= 0 && !reap(false)) kill();
    closeAll();
}

void Process::closeAll() {
    closeFd(input_);
    closeFd(output_.fd);
    closeFd(error_.fd);
    closeFd(pidfd_);
}

Status Process::startCommandLine(std::string_view commandLine, const ProcessOptions& options) {
    auto args = splitCommandLine(commandLine);
    // An empty command line or an empty program name is rejected.
    if (args.empty() || args.front().empty()) return E_INVALIDARG;
    const std::string program = std::move(args.front());
    args.erase(args.begin());
    return start(program, args, options);
}

Status Process::start(const std::string& program, const std::vector<std::string>& arguments,
                      const ProcessOptions& options) {
    // One Process object runs at most one child.
    if (pid_ >= 0) return E_UNEXPECTED;
    if (program.empty()) return E_INVALIDARG;

    // The child changes directory before exec, so a relative path must be made
    // absolute here to mean what the caller meant.
    std::string path = program;
    // Bare names such as ls are left for the PATH search; ./tool becomes cwd/./tool.
    if (path.find('/') != std::string::npos && path.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return statusFromErrno(errno);
        path = std::string(cwd) + "/" + path;
    }

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    auto closePipes = [&] {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) closeFd(*fd);
    };
    // Close-on-exec everywhere: children started at the same time must not inherit
    // each other's pipes, or a child's end of output would never be seen.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        (options.separateError && ::pipe2(err, O_CLOEXEC) != 0)) {
        const Status s = statusFromErrno(errno);
        closePipes();
        return s;
    }

    SpawnSetup setup;
    // The child's stdin, stdout and stderr come from the pipes. Without separateError, stderr
    // shares the stdout pipe.
    int rc = posix_spawn_file_actions_adddup2(&setup.actions, in[0], 0);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&setup.actions, out[1], 1);
    if (!rc)
        rc = posix_spawn_file_actions_adddup2(&setup.actions,
                                              options.separateError ? err[1] : out[1], 2);
    // Also descriptors that other code opened without close-on-exec.
    if (!rc) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (!rc && !options.workingDirectory.empty())
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());
    // The child starts with default signal handling and nothing blocked, whatever the
    // host does with SIGPIPE and friends.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (!rc) rc = posix_spawnattr_setsigmask(&setup.attr, &none);
    if (!rc) rc = posix_spawnattr_setsigdefault(&setup.attr, &all);
    // Without these flags, the signal mask and default set above would be ignored.
    if (!rc)
        rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc) {
        closePipes();
        return statusFromErrno(rc);
    }

    std::vector<std::string> argStrings;
    argStrings.reserve(arguments.size() + 1);
    // argv[0] is the program as the caller gave it, not the absolute path.
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto envStrings = childEnvironment(options);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // A name without a slash is looked up through PATH.
    const bool search = path.find('/') == std::string::npos;
    rc = search ? posix_spawnp(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(),
                               envp.data())
                : posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(),
                              envp.data());
    if (rc) {
        closePipes();
        return statusFromErrno(rc);
    }

    // The parent closes the child's ends. If it kept a write end open, the output pipe would never
    // report end of file after the child exits.
    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    pid_ = pid;
    input_ = in[1];
    output_.fd = out[0];
    // err[0] stays -1 without separateError, so the error channel then reads as ended.
    error_.fd = err[0];
    // A pipe left blocking is only logged; the child keeps running.
    for (int fd : {input_, output_.fd, error_.fd})
        if (fd >= 0 && !setNonBlocking(fd))
            std::fprintf(stderr, "zw::Process: cannot make pipe of %d non-blocking: %s\n", pid,
                         std::strerror(errno));
    // A descriptor that turns readable when the child ends; without it waitFor polls.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return S_OK;
}

Status Process::write(std::string_view data, std::chrono::milliseconds timeout) {
    // writeMutex_ serialises writers and closeInput, so input_ cannot be closed in the middle of a
    // write.
    std::lock_guard lock(writeMutex_);
    if (input_ < 0) return statusFromErrno(EPIPE);

    // A child that has gone makes write() raise SIGPIPE, which would end the host.
    // Block it for this thread and discard the one this write raised.
    sigset_t pipeSet, previous, pendingBefore;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    // Records whether SIGPIPE was already pending, so only a signal raised by this write is
    // consumed below.
    sigpending(&pendingBefore);

    const auto deadline = deadlineAfter(timeout);
    Status status = S_OK;
    while (!data.empty()) {
        const ssize_t n = ::write(input_, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The pipe is full: wait for room until the deadline. Bytes already written stay
            // written if the wait times out.
            const int wait = pollMillis(deadline);
            if (wait == 0) {
                status = statusFromErrno(ETIMEDOUT);
                break;
            }
            pollfd p{input_, POLLOUT, 0};
            ::poll(&p, 1, wait);  // POLLERR/POLLHUP show up as EPIPE on the next write
            continue;
        }
        // A write returning 0 for a non-empty buffer is reported as EIO.
        status = statusFromErrno(n < 0 ? errno : EIO);
        break;
    }

    // SIGPIPE is blocked now but would be delivered when the old mask comes back, so a new one is
    // consumed with a zero timeout first.
    if (status == statusFromErrno(EPIPE) && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec zero{};
        while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
        }
    }
    // Restores the thread's signal mask on every path.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return status;
}

void Process::closeInput() {
    std::lock_guard lock(writeMutex_);
    closeFd(input_);
}

Status Process::read(std::string& out, Channel channel) {
    Pipe& p = pipeOf(channel);
    // S_FALSE: there is no pipe, or its end has already been seen.
    if (p.fd < 0 || p.ended) return S_FALSE;
    char buf[4096];
    bool got = false;
    // Bounded, so a child that writes without pause cannot keep the caller here.
    for (int chunks = 0; chunks < 64; ++chunks) {
        const ssize_t n = ::read(p.fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            got = true;
            continue;
        }
        if (n == 0) {
            p.ended = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        // An error after some data still returns that data with S_OK.
        if (got) break;
        return statusFromErrno(errno);
    }
    return got ? S_OK : S_FALSE;
}

Status Process::waitReadable(std::chrono::milliseconds timeout, Channel channel) {
    Pipe& p = pipeOf(channel);
    if (p.fd < 0 || p.ended) return S_OK;
    const auto deadline = deadlineAfter(timeout);
    for (;;) {
        pollfd pfd{p.fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, pollMillis(deadline));
        if (r > 0) return S_OK;  // data, or POLLHUP: the end is "readable" too
        if (r == 0) return S_FALSE;
        if (errno != EINTR) return statusFromErrno(errno);
    }
}

Status Process::readLine(std::string& line, std::chrono::milliseconds timeout, Channel channel) {
    Pipe& p = pipeOf(channel);
    const auto deadline = deadlineAfter(timeout);
    for (;;) {
        if (p.lines.next(line)) return S_OK;
        // At the end, the unterminated last line is flushed and returned once.
        if (p.ended || p.fd < 0) {
            p.lines.finish();
            return p.lines.next(line) ? S_OK : S_FALSE;
        }
        std::string chunk;
        const Status s = read(chunk, channel);
        if (failed(s)) return s;
        if (!chunk.empty()) {
            p.lines.feed(chunk);
            continue;
        }
        // The end was just reached; loop back to flush the last line.
        if (p.ended) continue;
        // The deadline has passed with no full line; any partial text stays buffered for the next
        // call.
        if (pollMillis(deadline) == 0) return S_FALSE;
        const int left = pollMillis(deadline);
        // left < 0 means no deadline, so the wait uses kInfinite.
        const Status w =
            waitReadable(left < 0 ? kInfinite : std::chrono::milliseconds(left), channel);
        if (failed(w)) return w;
    }
}

bool Process::atEnd(Channel channel) const {
    const Pipe& p = pipeOf(channel);
    // True only when the pipe has ended and no line or partial text is left to hand out.
    return (p.ended || p.fd < 0) && !p.lines.hasLine() && p.lines.pending().empty();
}

bool Process::reap(bool block) {
    std::lock_guard lock(stateMutex_);
    // Once reaped, the pid must not be waited for again, as it may now belong to another process.
    if (reaped_) return true;
    if (pid_ < 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG, r == 0 means the child is still running, which falls through to false.
    if (r == pid_) {
        reaped_ = true;
        statusKnown_ = true;
        waitStatus_ = status;
        return true;
    }
    if (r < 0) {
        // ECHILD: the host ignores SIGCHLD or someone else reaped our child.
        std::fprintf(stderr, "zw::Process: cannot wait for %d: %s\n", pid_, std::strerror(errno));
        // Marked reaped without a status, so exitCode gives -1 and exitDescription reports the
        // status as unknown.
        reaped_ = true;
        return true;
    }
    return false;
}

void Process::signal(int sig) {
    // Under the state lock: once reaped, the pid may belong to someone else.
    std::lock_guard lock(stateMutex_);
    if (pid_ >= 0 && !reaped_) ::kill(pid_, sig);
}

bool Process::isRunning() {
    // A non-blocking reap, so a finished child is collected as a side effect.
    return pid_ >= 0 && !reap(false);
}

Status Process::waitFor(std::chrono::milliseconds timeout) {
    if (pid_ < 0) return E_UNEXPECTED;
    const auto deadline = deadlineAfter(timeout);
    auto backoff = std::chrono::milliseconds(1);
    for (;;) {
        if (reap(false)) return S_OK;
        const int wait = pollMillis(deadline);
        if (wait == 0) return S_FALSE;
        // The pidfd turns readable when the child ends, so poll wakes right then and the next reap
        // collects it.
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            ::poll(&p, 1, wait);
        } else {
            // Without a pidfd it sleeps 1, 2, 4, 8, 16 and then 20 ms, each capped by the time
            // left.
            auto nap = backoff;
            if (wait > 0) nap = std::min(nap, std::chrono::milliseconds(wait));
            std::this_thread::sleep_for(nap);
            backoff = std::min(backoff * 2, std::chrono::milliseconds(20));
        }
    }
}

Status Process::kill(std::chrono::milliseconds grace) {
    if (pid_ < 0) return E_UNEXPECTED;
    if (reap(false)) return S_OK;
    // With a positive grace SIGTERM is tried first; zero goes straight to SIGKILL.
    if (grace > std::chrono::milliseconds::zero()) {
        signal(SIGTERM);
        if (waitFor(grace) == S_OK) return S_OK;
    }
    signal(SIGKILL);
    // The wait after SIGKILL is bounded, so a child that does not end cannot hang the caller.
    if (waitFor(std::chrono::seconds(10)) == S_OK) return S_OK;
    std::fprintf(stderr, "zw::Process: %d did not end after SIGKILL\n", pid_);
    return E_FAIL;
}

bool Process::hasExited() const {
    std::lock_guard lock(stateMutex_);
    return reaped_;
}

int Process::exitCode() const {
    std::lock_guard lock(stateMutex_);
    // -1 while running, when the status is unknown, or when a signal ended the child.
    return reaped_ && statusKnown_ && WIFEXITED(waitStatus_) ? WEXITSTATUS(waitStatus_) : -1;
}

int Process::exitSignal() const {
    std::lock_guard lock(stateMutex_);
    return reaped_ && statusKnown_ && WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
}

std::string Process::exitDescription() const {
    std::lock_guard lock(stateMutex_);
    if (pid_ < 0) return "not started";
    if (!reaped_) return "running";
    if (!statusKnown_) return "ended (status unknown)";
    if (WIFEXITED(waitStatus_)) return "exit code " + std::to_string(WEXITSTATUS(waitStatus_));
    const int sig = WTERMSIG(waitStatus_);
    // sigabbrev_np gives the name without SIG, or null for unknown numbers, so 9 gives "signal 9
    // (SIGKILL)".
    const char* name = sigabbrev_np(sig);
    return "signal " + std::to_string(sig) + (name ? " (SIG" + std::string(name) + ")" : "");
}

}  // namespace zw
