// The virtual board: a device plug-in that serves the game over a local
// socket, so that a script (or another program) can stand in for a sensor
// board. It is also the worked example for writers of device plug-ins; see
// docs/devices.md for the line protocol.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "zw/device_plugin.h"

namespace {

// Everything one open device needs: how to report back, the socket it listens on, the pipe that
// wakes its serving thread, and the one connected driver, if any.
struct Board {
    ZwDeviceReport report = nullptr;
    void* cookie = nullptr;
    int channel = 0;
    std::string path;
    int listenFd = -1;
    // A pipe whose read end the serving thread polls; a byte written to the other end makes it
    // return.
    int wake[2] = {-1, -1};
    std::thread thread;
    std::mutex writeLock;  // the client descriptor and what is written to it
    // -1 while no driver is connected; serve() and closeClient() change it only under writeLock.
    int clientFd = -1;
};

Board* g_board = nullptr;  // one board per loaded library (one per game window)

// With ZW_VIRTUAL_BOARD unset and channel 1157 (index 1), the path is "<XDG_RUNTIME_DIR or
// /tmp>/zugwerk-virtual-board-<pid>-1.sock", so each game window of each process gets its own
// socket.
std::string socketPath(int channel) {
    if (const char* p = std::getenv("ZW_VIRTUAL_BOARD"); p && *p) return p;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = dir && *dir ? dir : "/tmp";
    return base + "/zugwerk-virtual-board-" + std::to_string(getpid()) + "-" +
           std::to_string(channel - 1156) + ".sock";
}

// Newlines inside a message would end the line early.
std::string escape(const char* text) {
    // A backslash becomes two, a newline becomes the two characters backslash and n, and a
    // carriage return is dropped; "a\nb" goes out as a, backslash, n, b on one line.
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else if (*p == '\r')
            continue;
        else
            out += *p;
    }
    return out;
}

// Called from both the program's thread and the serving thread; the lock keeps their lines from
// interleaving and keeps the descriptor from being closed mid-write.
void sendLine(Board& b, const std::string& line) {
    std::lock_guard lock(b.writeLock);
    if (b.clientFd < 0) return;
    const std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a vanished reader into an error return instead of a SIGPIPE; the loop
        // resends whatever a partial send left.
        const ssize_t n = ::send(b.clientFd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the reader notices the closed peer
        done += static_cast<std::size_t>(n);
    }
}

// FEN placement ("rnbqkbnr/pppppppp/8/...") as the device's 64 nibbles.
bool parsePlacement(const std::string& text, std::uint8_t out[64]) {
    // Rank 7 is the eighth rank, so the text fills from a8 downwards while out[] is indexed with
    // a1 = 0; "K7" on the last rank puts code 6 at out[0].
    std::memset(out, 0, 64);
    int rank = 7, file = 0;
    for (char c : text) {
        // Parsing stops at the first space, so a whole FEN line is accepted and only its placement
        // is read.
        if (c == ' ') break;
        if (c == '/') {
            // Every rank must be exactly eight files wide before a slash, and there may be no
            // ninth rank.
            if (file != 8 || rank == 0) return false;
            --rank;
            file = 0;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
            continue;
        }
        const char* letters = "PNBRQKpnbrqk";
        const char* at = std::strchr(letters, c);
        if (c == '\0' || !at || file > 7) return false;  // strchr finds the NUL too
        const int i = static_cast<int>(at - letters);
        // Letters 0..5 (PNBRQK) map to 1..6 and 6..11 (pnbrqk) to 9..14; "k" at index 11 gives 14.
        out[rank * 8 + file++] = static_cast<std::uint8_t>(i < 6 ? i + 1 : i - 6 + 9);
    }
    // Only a text that ends after h1 with all eight ranks complete counts.
    return rank == 0 && file == 8;
}

void handleLine(Board& b, const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "move" || verb == "text") {
        const int type = verb == "move" ? ZWDEV_REPORT_MOVE : ZWDEV_REPORT_TEXT;
        // The size includes the terminating NUL; the report's answer is not read, because calls
        // from this thread may be queued.
        b.report(b.cookie, type, arg.c_str(), static_cast<int>(arg.size() + 1));
    } else if (verb == "board") {
        std::uint8_t squares[64];
        if (!parsePlacement(arg, squares)) return sendLine(b, "error bad board");
        b.report(b.cookie, ZWDEV_REPORT_BOARD, squares, 64);
    } else if (verb == "newgame") {
        b.report(b.cookie, ZWDEV_REPORT_NEW_GAME, nullptr, 0);
    } else if (verb == "caps") {
        // Base 0 takes "0x7f" as well as "127".
        const std::int32_t caps = static_cast<std::int32_t>(std::strtol(arg.c_str(), nullptr, 0));
        b.report(b.cookie, ZWDEV_REPORT_CAPS, &caps, sizeof caps);
    } else if (verb == "clocks") {
        ZwDeviceClocks c{};
        char w[32] = {}, k[32] = {};
        if (std::sscanf(arg.c_str(), "%31s %31s", w, k) != 2)
            return sendLine(b, "error bad clocks");
        // "-" leaves a side's time out; "clocks 60000 -" sets only ZWDEV_CLOCK_WHITE with white_ms
        // 60000.
        if (std::strcmp(w, "-") != 0) {
            c.flags |= ZWDEV_CLOCK_WHITE;
            c.white_ms = std::atoi(w);
        }
        if (std::strcmp(k, "-") != 0) {
            c.flags |= ZWDEV_CLOCK_BLACK;
            c.black_ms = std::atoi(k);
        }
        b.report(b.cookie, ZWDEV_REPORT_CLOCKS, &c, sizeof c);
    } else if (!verb.empty()) {
        sendLine(b, "error unknown command " + verb);
    }
}

void closeClient(Board& b) {
    std::lock_guard lock(b.writeLock);
    if (b.clientFd >= 0) ::close(b.clientFd);
    b.clientFd = -1;
}

// Runs until the wake pipe fires; it reads the client descriptor under the lock once per round and
// then polls without it.
void serve(Board* b) {
    std::string pending;
    for (;;) {
        int client;
        {
            std::lock_guard lock(b->writeLock);
            client = b->clientFd;
        }
        pollfd fds[3] = {{b->wake[0], POLLIN, 0}, {b->listenFd, POLLIN, 0}, {client, POLLIN, 0}};
        // With no client, only the first two entries are polled and the third is ignored; -1 waits
        // without a timeout.
        if (::poll(fds, client >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the wake pipe, including an error, ends the thread before it touches the
        // other descriptors.
        if (fds[0].revents) return;  // closing
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept(b->listenFd, nullptr, nullptr);
            if (fd >= 0) {
                if (client >= 0) {
                    // One driver at a time: the board has one set of pieces.
                    const char busy[] = "error busy\n";
                    (void)!::write(fd, busy, sizeof busy - 1);
                    ::close(fd);
                } else {
                    {
                        std::lock_guard lock(b->writeLock);
                        b->clientFd = fd;
                    }
                    pending.clear();
                    // Each new driver starts with an empty line buffer and is told everything at
                    // once: the greeting, then every capability reported to the program.
                    sendLine(*b, "hello virtual board");
                    // Everything the program can tell, from now on.
                    const std::int32_t caps = ZWDEV_CAP_MOVES | ZWDEV_CAP_MOVES_FEN |
                                              ZWDEV_CAP_GAME | ZWDEV_CAP_HEADER | ZWDEV_CAP_PGN;
                    b->report(b->cookie, ZWDEV_REPORT_CAPS, &caps, sizeof caps);
                }
            }
        }
        if (client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[1024];
            const ssize_t n = ::read(client, buf, sizeof buf);
            // End of stream or a read error drops the driver, and capabilities go back to none so
            // that the program stops sending moves and games.
            if (n <= 0) {
                closeClient(*b);
                // A driver gone means a board nobody moves: the program stops telling.
                const std::int32_t none = 0;
                b->report(b->cookie, ZWDEV_REPORT_CAPS, &none, sizeof none);
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            // A driver that sends more than 64 KiB without a newline is disconnected.
            if (pending.size() > 65536) {
                closeClient(*b);
                continue;
            }
            for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                // Lines ending in CR LF are accepted as well.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                handleLine(*b, line);
            }
        }
    }
}

// Non-zero refuses the device: a second open in the same library, a missing report function, a
// path too long for sun_path, or any failing socket call.
int openBoard(ZwDeviceReport report, void* cookie, int channel) {
    if (g_board || !report) return 1;
    auto* b = new Board;
    b->report = report;
    b->cookie = cookie;
    b->channel = channel;
    b->path = socketPath(channel);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (b->path.size() >= sizeof addr.sun_path) {
        delete b;
        return 1;
    }
    // The length check above leaves room for the NUL copied here.
    std::memcpy(addr.sun_path, b->path.c_str(), b->path.size() + 1);
    b->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (b->listenFd < 0 || ::pipe2(b->wake, O_CLOEXEC) != 0) {
        if (b->listenFd >= 0) ::close(b->listenFd);
        delete b;
        return 1;
    }
    ::unlink(b->path.c_str());  // a socket left by a crashed run
    // Only the user may drive the board.
    const mode_t old = ::umask(077);
    // umask 077 is set only around bind, so the socket file is created for its owner alone and the
    // process's mask is restored straight after.
    const int bound = ::bind(b->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(b->listenFd, 2) != 0) {
        ::close(b->listenFd);
        ::close(b->wake[0]);
        ::close(b->wake[1]);
        delete b;
        return 1;
    }
    // The thread starts before g_board is set; it takes the board as its argument, not from the
    // global.
    b->thread = std::thread(serve, b);
    g_board = b;
    return 0;
}

// Clearing g_board first makes later messages find no board; the wake byte ends serve(), and the
// join comes before any descriptor is closed, so the thread never uses a closed one.
void closeBoard() {
    Board* b = g_board;
    if (!b) return;
    g_board = nullptr;
    (void)!::write(b->wake[1], "x", 1);
    b->thread.join();
    closeClient(*b);
    ::close(b->listenFd);
    ::close(b->wake[0]);
    ::close(b->wake[1]);
    ::unlink(b->path.c_str());
    delete b;
}

}  // namespace

// Reads the board once on entry; every message except OPEN does nothing for the socket when no
// board is open.
extern "C" __attribute__((visibility("default"))) int SendDeviceMessage(int message, ...) {
    va_list ap;
    va_start(ap, message);
    int rc = 0;
    Board* b = g_board;
    switch (message) {
        case ZWDEV_OPEN: {
            (void)va_arg(ap, void*);
            auto report = va_arg(ap, ZwDeviceReport);
            void* cookie = va_arg(ap, void*);
            const int channel = va_arg(ap, int);
            rc = openBoard(report, cookie, channel);
            break;
        }
        case ZWDEV_CLOSE:
            closeBoard();
            break;
        case ZWDEV_SETTINGS:
            rc = ZWDEV_NO_SETTINGS;
            break;
        case ZWDEV_SIDES:
            // The sides code is forwarded as a number, for example "sides 3" when only White is
            // human.
            if (b) sendLine(*b, "sides " + std::to_string(va_arg(ap, int)));
            break;
        case ZWDEV_NAME: {
            char* buffer = va_arg(ap, char*);
            const int size = va_arg(ap, int);
            const std::string name = "Virtual board" + (b ? " (" + b->path + ")" : std::string());
            // snprintf truncates to the buffer's size and always NUL-terminates it.
            if (buffer && size > 0)
                std::snprintf(buffer, static_cast<std::size_t>(size), "%s", name.c_str());
            break;
        }
        case ZWDEV_MOVE:
            if (b) sendLine(*b, std::string("move ") + escape(va_arg(ap, const char*)));
            break;
        case ZWDEV_MOVE_FEN: {
            const char* fen = va_arg(ap, const char*);
            const char* move = va_arg(ap, const char*);
            // The move comes before the FEN because the FEN itself contains spaces: "position e2e4
            // <fen>".
            if (b) sendLine(*b, "position " + escape(move) + " " + escape(fen));
            break;
        }
        case ZWDEV_NEW_GAME:
            if (b) sendLine(*b, "newgame");
            break;
        case ZWDEV_GAME_END: {
            const int result = va_arg(ap, int);
            if (b) sendLine(*b, "result " + std::to_string(result));
            break;
        }
        case ZWDEV_HEADER:
            if (b) sendLine(*b, std::string("header ") + escape(va_arg(ap, const char*)));
            break;
        case ZWDEV_PGN:
            if (b) sendLine(*b, std::string("pgn ") + escape(va_arg(ap, const char*)));
            break;
        default:
            // Message numbers this plug-in does not know are answered with success.
            rc = 0;
    }
    va_end(ap);
    return rc;
}
