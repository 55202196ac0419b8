/*
 * Tests Process, which starts a child with pipes to its standard input and output and, on request,
 * a separate error channel. readAllLines drains one channel until readLine stops returning S_OK,
 * then requires atEnd, so a timeout cannot pass for the end. countOpenFds counts this process's
 * descriptors to catch leaks, and TempDir provides a directory that is removed afterwards. The
 * tests cover line splitting and exit reporting, two-way talk including writes larger than the
 * pipe buffer, command-line splitting, merged or separate error output, per-child directory and
 * environment, start failures, writes to a child that has gone, gentle or forced kill, and
 * descriptor isolation between many children.
 */
#include "zw/process.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace zw {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Failure guard only: healthy runs finish far sooner.
constexpr auto kGuard = 20s;
// The helper program built from proc_child.cpp, which prints its open descriptors above 2 or its
// working directory.
const std::string kChild = ZW_TEST_BIN_DIR "/zw_proc_child";

// readLine returns something other than S_OK at the end, on error or after kGuard; the atEnd check
// fails the test in all but the first of these.
Lines readAllLines(Process& p, Process::Channel channel = Process::Channel::Output) {
    Lines lines;
    std::string line;
    while (p.readLine(line, kGuard, channel) == S_OK) lines.push_back(line);
    EXPECT_TRUE(p.atEnd(channel));
    return lines;
}

// The "." and ".." entries are skipped. The descriptor opendir itself uses is counted in every
// call, so two counts can still be compared.
int countOpenFds() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zwproc.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place and creates the directory, so it
        // needs the writable data() pointer.
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Process, ReadsOutputLineByLineAndNoticesTheEnd) {
    struct Case {
        const char* script;
        Lines lines;
        int exitCode;
        int signal;
        const char* description;
    };
    // The first script shows that CR is stripped from "\r\n", that an empty line is kept and that
    // a last line without a newline is still returned. After death by a signal exitCode is -1;
    // after a normal exit exitSignal is 0.
    const Case cases[] = {
        {R"(printf 'one\r\ntwo\n\nthree'; exit 3)",
         {"one", "two", "", "three"},
         3,
         0,
         "exit code 3"},
        {"echo before; kill -SEGV $$", {"before"}, -1, SIGSEGV, "signal 11 (SIGSEGV)"},
        {"kill -KILL $$", {}, -1, SIGKILL, "signal 9 (SIGKILL)"},
        {"exit 0", {}, 0, 0, "exit code 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Process p;
        // start passes each argument to the child as given, with no quoting or shell parsing.
        ASSERT_EQ(p.start("/bin/sh", {"-c", c.script}), S_OK);
        EXPECT_GT(p.pid(), 0);
        EXPECT_EQ(readAllLines(p), c.lines);
        ASSERT_EQ(p.waitFor(kGuard), S_OK);
        EXPECT_FALSE(p.isRunning());
        EXPECT_TRUE(p.hasExited());
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_EQ(p.exitSignal(), c.signal);
        EXPECT_EQ(p.exitDescription(), c.description);
    }
}

TEST(Process, TalksThroughStdinAndStdout) {
    Process p;
    ASSERT_EQ(p.startCommandLine("/bin/cat"), S_OK);
    // A timeout while the child still runs gives S_FALSE, not an error.
    EXPECT_EQ(p.waitFor(1ms), S_FALSE);
    EXPECT_TRUE(p.isRunning());
    // cat echoes both lines, and readLine strips the CR from the first.
    EXPECT_EQ(p.write("uci\r\nisready\n"), S_OK);
    std::string line;
    ASSERT_EQ(p.readLine(line, kGuard), S_OK);
    EXPECT_EQ(line, "uci");
    ASSERT_EQ(p.readLine(line, kGuard), S_OK);
    EXPECT_EQ(line, "isready");
    EXPECT_EQ(p.readLine(line, 1ms), S_FALSE);  // nothing more yet, but not the end
    EXPECT_FALSE(p.atEnd());

    // A large write exceeds the pipe's buffer and must wait for the child to read.
    const std::string big(1 << 20, 'x');
    std::string echoed;
    // While nobody reads its output, cat blocks on writing and stops reading its input. A
    // one-megabyte write would then never finish, so this thread drains the echo at the same time.
    std::thread reader([&] {
        while (echoed.size() < big.size() && p.waitReadable(kGuard) == S_OK) p.read(echoed);
    });
    EXPECT_EQ(p.write(big), S_OK);
    reader.join();
    EXPECT_EQ(echoed, big);

    // Closing input gives cat end of file, so it exits with code 0; a later write fails with the
    // EPIPE status.
    p.closeInput();
    ASSERT_EQ(p.waitFor(kGuard), S_OK);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.write("late\n"), statusFromErrno(EPIPE));
}

TEST(Process, CommandLineArgumentsReachTheChildUninterpreted) {
    Process p;
    // Double-quoted words become single arguments without their quotes, and \" inside them stays a
    // literal quote. $HOME, ';' and '*' are not expanded, so sh gets $0 = "a b" and $1 =
    // "$HOME;*".
    ASSERT_EQ(
        p.startCommandLine(R"(/bin/sh -c "printf '%s|' \"$0\" \"$1\"; echo" "a b" "$HOME;*")"),
        S_OK);
    EXPECT_EQ(readAllLines(p), (Lines{"a b|$HOME;*|"}));
    // A Process runs one child, so a second start is refused.
    EXPECT_EQ(p.startCommandLine("/bin/true"), E_UNEXPECTED);  // one child per Process

    Process empty;
    // A command line whose only word is an empty quoted string has no program name.
    EXPECT_EQ(empty.startCommandLine(" \"\" "), E_INVALIDARG);
}

TEST(Process, ErrorOutputMergedOrSeparate) {
    const char* script = "echo out; echo err >&2; echo out2";
    {
        Process p;
        ASSERT_EQ(p.start("/bin/sh", {"-c", script}), S_OK);
        // Without separateError, stderr shares the output pipe, so "err" appears between the two
        // output lines in the order sh wrote them.
        EXPECT_EQ(readAllLines(p), (Lines{"out", "err", "out2"}));
    }
    {
        Process p;
        ProcessOptions options;
        options.separateError = true;
        ASSERT_EQ(p.start("/bin/sh", {"-c", script}, options), S_OK);
        EXPECT_EQ(readAllLines(p), (Lines{"out", "out2"}));
        EXPECT_EQ(readAllLines(p, Process::Channel::Error), (Lines{"err"}));
    }
}

// The child gets its own working directory and environment: entries in options override same-named
// inherited variables, while the parent's directory and variables stay unchanged.
TEST(Process, WorkingDirectoryAndEnvironmentApplyToTheChildOnly) {
    TempDir dir;
    const auto before = std::filesystem::current_path();
    ::setenv("ZW_PROCESS_TEST_B", "parent", 1);

    ProcessOptions options;
    options.workingDirectory = dir.path;
    options.environment = {{"ZW_PROCESS_TEST_A", "one"}, {"ZW_PROCESS_TEST_B", "two"}};
    Process p;
    ASSERT_EQ(
        p.start("/bin/sh", {"-c", R"(pwd; echo "$ZW_PROCESS_TEST_A|$ZW_PROCESS_TEST_B")"}, options),
        S_OK);
    EXPECT_EQ(readAllLines(p), (Lines{std::filesystem::canonical(dir.path).string(), "one|two"}));
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_STREQ(::getenv("ZW_PROCESS_TEST_B"), "parent");
    EXPECT_EQ(::getenv("ZW_PROCESS_TEST_A"), nullptr);
    ::unsetenv("ZW_PROCESS_TEST_B");

    // A relative program path means the caller's directory, not the child's.
    const auto relative = ("." / std::filesystem::relative(kChild, before)).string();
    Process child;
    ASSERT_EQ(child.start(relative, {"cwd"}, options), S_OK);
    EXPECT_EQ(readAllLines(child), (Lines{std::filesystem::canonical(dir.path).string()}));
}

TEST(Process, StartFailuresGiveClearStatus) {
    struct Case {
        const char* program;
        const char* directory;
    };
    // A missing absolute path, a bare name found nowhere and a missing working directory all fail
    // with the ENOENT status. Afterwards the Process has pid -1, waitFor and kill report
    // E_UNEXPECTED, and write reports EPIPE.
    const Case cases[] = {
        {"/nonexistent/zw-program", ""},
        {"zw-no-such-program-anywhere", ""},
        {"/bin/sh", "/nonexistent/zw-directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Process p;
        ProcessOptions options;
        options.workingDirectory = c.directory;
        EXPECT_EQ(p.start(c.program, {"-c", "exit 0"}, options), statusFromErrno(ENOENT));
        EXPECT_EQ(p.pid(), -1);
        EXPECT_FALSE(p.isRunning());
        EXPECT_EQ(p.waitFor(1ms), E_UNEXPECTED);
        EXPECT_EQ(p.kill(), E_UNEXPECTED);
        EXPECT_EQ(p.write("x"), statusFromErrno(EPIPE));
    }
}

TEST(Process, WritingToAChildThatHasGoneFailsWithoutSigpipe) {
    struct Case {
        const char* script;
        std::size_t bytes;
    };
    // In the first case the child has exited before the write; in the second, head reads 10 bytes
    // and exits while the megabyte write is blocked.
    const Case cases[] = {
        {"exit 0", 16},                                   // gone before the write
        {"head -c 10 >/dev/null", std::size_t{1} << 20},  // goes during the write
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Process p;
        ASSERT_EQ(p.start("/bin/sh", {"-c", c.script}), S_OK);
        // Only the short first case waits for the exit before writing.
        if (c.bytes < 100) {
            ASSERT_EQ(p.waitFor(kGuard), S_OK);
        }
        EXPECT_EQ(p.write(std::string(c.bytes, 'x')), statusFromErrno(EPIPE));
        ASSERT_EQ(p.waitFor(kGuard), S_OK);
        EXPECT_EQ(p.exitCode(), 0);
    }
    // Neither case may leave a SIGPIPE pending for the test process.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(Process, KillEndsTheChildGentlyOrAtOnce) {
    struct Case {
        const char* script;
        std::chrono::milliseconds grace;
        int signal;
    };
    // With grace 0, SIGKILL is sent at once. With 10s, SIGTERM ends sleep, which exec has put in
    // the shell's place, so it receives the signal directly. When TERM is trapped, SIGKILL follows
    // after the 50ms grace.
    const Case cases[] = {
        {"echo ready; exec sleep 30", 0ms, SIGKILL},
        {"echo ready; exec sleep 30", 10s, SIGTERM},
        {"trap '' TERM; echo ready; while :; do sleep 1; done", 50ms, SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Process p;
        ASSERT_EQ(p.start("/bin/sh", {"-c", c.script}), S_OK);
        std::string line;
        ASSERT_EQ(p.readLine(line, kGuard), S_OK);  // the trap is set
        EXPECT_TRUE(p.isRunning());
        EXPECT_EQ(p.kill(c.grace), S_OK);
        EXPECT_FALSE(p.isRunning());
        EXPECT_EQ(p.exitSignal(), c.signal);
        // Killing a child that has already ended succeeds.
        EXPECT_EQ(p.kill(), S_OK);  // already gone
    }

    // Destroying a Process ends and reaps a child that still runs.
    pid_t pid;
    {
        Process p;
        ASSERT_EQ(p.start("/bin/sleep", {"30"}), S_OK);
        pid = p.pid();
    }
    // kill(pid, 0) fails with ESRCH only when no such process exists, which shows the child was
    // reaped and not just signalled.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// Twelve cats run at once. The probe's descriptor list shows that none of their pipes leaked into
// it, and each cat reaching end of file after its own closeInput shows that no sibling holds a
// copy of its input pipe.
TEST(Process, ManyChildrenKeepTheirPipesToThemselves) {
    constexpr int kChildren = 12;
    const int fdsBefore = countOpenFds();
    {
        std::vector<std::unique_ptr<Process>> cats;
        for (int i = 0; i < kChildren; ++i) {
            cats.push_back(std::make_unique<Process>());
            ASSERT_EQ(cats.back()->start("/bin/cat", {}), S_OK);
        }
        Process probe;
        ASSERT_EQ(probe.start(kChild, {"fds"}), S_OK);
        EXPECT_EQ(readAllLines(probe), (Lines{"end"}));  // nothing beyond stdin/out/err

        for (int i = 0; i < kChildren; ++i)
            EXPECT_EQ(cats[i]->write(std::to_string(i) + "\n"), S_OK);
        // Each child sees the end of its input only if no sibling holds its pipe.
        for (int i = 0; i < kChildren; ++i) {
            SCOPED_TRACE(i);
            cats[i]->closeInput();
            EXPECT_EQ(readAllLines(*cats[i]), (Lines{std::to_string(i)}));
            ASSERT_EQ(cats[i]->waitFor(kGuard), S_OK);
            EXPECT_EQ(cats[i]->exitCode(), 0);
        }
    }
    // With every Process destroyed, the descriptor count is back where it started.
    EXPECT_EQ(countOpenFds(), fdsBefore);
}

}  // namespace zw
