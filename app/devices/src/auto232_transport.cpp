/*
 * Opens the byte channels the Auto232 link runs over: a serial line in raw 1200-baud 8N1 with no
 * flow control, an outgoing TCP connection retried until a deadline, or a listening TCP socket.
 * Each function returns a file descriptor owned by the caller, or -1 with a message in error.
 */
#include "zw/devices/auto232_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zw::auto232 {

namespace {
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}
}  // namespace

int openSerial(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText(path);
        return -1;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        error = errnoText(path + " is not a serial line");
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B1200);
    ::cfsetospeed(&t, B1200);
    // 8 data bits, no parity, one stop bit, no hardware flow control. CLOCAL lets the line work
    // without a carrier signal.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;  // reads return at once with what has arrived
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        error = errnoText(path);
        ::close(fd);
        return -1;
    }
    // A pseudo-terminal has no modem lines; only a real failure counts.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL &&
        errno != ENOTSUP) {
        error = errnoText(path + ": modem lines");
        ::close(fd);
        return -1;
    }
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

int connectTcp(const std::string& host, int port, std::chrono::milliseconds wait,
               std::string& error) {
    // An empty host or "." means this machine.
    const std::string name = host.empty() || host == "." ? "localhost" : host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &list); rc != 0) {
        error = name + ": " + ::gai_strerror(rc);
        return -1;
    }
    // Each round tries every address. A failed round sleeps 100 ms and repeats until wait has
    // passed, so a zero wait still makes one full round. On failure, error holds the text of the
    // last failed connect.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int fd = -1;
    do {
        // The loop stops at the first address that connects.
        for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                error = errnoText(name + ":" + service);
                ::close(fd);
                fd = -1;
            }
        }
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (fd < 0 && std::chrono::steady_clock::now() < deadline);
    ::freeaddrinfo(list);
    if (fd >= 0) {
        // Once connected, Nagle's delay is turned off so that small frames go out at once.
        const int one = 1;  // five bytes at a time: no waiting for more
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

int listenTcp(const std::string& address, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    // No address is no licence to listen everywhere.
    const std::string node = address.empty() ? std::string(kLoopback) : address;
    if (const int rc = ::getaddrinfo(node.c_str(), service.c_str(), &hints, &list); rc != 0) {
        error = node + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Only the first address that binds and listens is used. SO_REUSEADDR lets a port still in
        // TIME_WAIT be bound again. The backlog allows one pending connection.
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1) != 0) {
            error = errnoText("port " + service);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    return fd;
}

}  // namespace zw::auto232
