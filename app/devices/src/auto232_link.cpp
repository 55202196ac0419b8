/*
 * Runs a packet link over one descriptor (a serial line, a connected socket, or a listening socket
 * that takes one peer) with two threads. The receiver thread polls, accepts the peer, splits
 * incoming bytes into packets and acks, and reports them. The sender thread writes owed acks
 * first, then keeps one packet in flight, resending it until it is acked or given up. Both threads
 * share the queue, the awaited packet, the owed-ack count and the connection state under lock_ and
 * wake each other through cv_; a pipe wakes the receiver out of poll on close(). Listener calls
 * run on these threads.
 */
#include "zw/devices/auto232_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace zw::auto232 {

namespace {

// A function-local static, so every Link shares one mutex and whole open-append-close cycles from
// different threads never interleave.
std::mutex& traceLock() {
    static std::mutex m;  // one log file for every link of the process
    return m;
}

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The epoch count modulo 1000 is the sub-second part: a count ending in 1234567 ms gives 567.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm tm{};
    // The reentrant form, since both link threads format timestamps at once.
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d - %02d:%02d:%02d.%03d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms.count()));
    return buf;
}

}  // namespace

// A listening descriptor waits in listenFd_ until the receiver accepts a peer; a given descriptor
// counts as connected at once, so the sender may write straight away.
Link::Link(int fd, bool listening, Options options, Listener listener)
    : options_(std::move(options)), listener_(std::move(listener)) {
    if (listening)
        listenFd_ = fd;
    else {
        fd_ = fd;
        connected_ = true;
    }
    // If the pipe fails, both ends stay -1; poll ignores a negative descriptor, so the receiver
    // then sees closing only through its 50 ms timeout and the closing_ check.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    // The threads start last, after every member they read is set.
    receiver_ = std::thread([this] { receive(); });
    sender_ = std::thread([this] { transmit(); });
}

Link::~Link() {
    close();
}

// True as soon as close() begins, before its threads have been joined.
bool Link::closed() const {
    std::lock_guard g(lock_);
    return closing_;
}

void Link::close() {
    {
        std::lock_guard g(lock_);
        // Returns early only once both threads are joined, so a second call made while they still
        // run goes through the join again.
        if (closing_ && !receiver_.joinable() && !sender_.joinable()) return;
        closing_ = true;
        // Unsent and unacked packets are dropped; nothing reports them.
        queue_.clear();
        waiting_.reset();
    }
    cv_.notify_all();
    // One byte on the wake pipe makes fds[0] readable, so the receiver returns without waiting out
    // its poll timeout.
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (receiver_.joinable()) receiver_.join();
    if (sender_.joinable()) sender_.join();
    std::lock_guard g(lock_);
    if (fd_ >= 0) {
        // On a terminal, unread input and unwritten output are discarded before the descriptor
        // goes; sockets skip this.
        if (::isatty(fd_)) ::tcflush(fd_, TCIOFLUSH);
        ::close(fd_);
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    for (int& w : wake_)
        if (w >= 0) ::close(w), w = -1;
    // Marking the descriptors -1 keeps breakLine() and a later close() off numbers that may be
    // reused.
    fd_ = listenFd_ = -1;
}

// dup2 keeps the descriptor number but points it at /dev/null: the receiver's next read returns 0,
// which it reports as Lost, and later writes succeed without reaching the line.
void Link::breakLine() {
    std::lock_guard g(lock_);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    if (fd_ >= 0) ::dup2(null, fd_);
    ::close(null);
}

// The queue has no bound; packets sent after close() began are dropped silently.
void Link::send(const Packet& p) {
    {
        std::lock_guard g(lock_);
        if (closing_) return;
        queue_.push_back(p);
    }
    cv_.notify_all();
}

// Runs on whichever link thread calls it, so the listener must cope with being called off the
// owner's thread.
void Link::report(LinkEvent e, const Packet& p) {
    if (listener_) listener_(e, p);
}

void Link::trace(const std::string& text) {
    // An empty trace path turns tracing off.
    if (options_.trace.empty()) return;
    std::lock_guard g(traceLock());
    // Opening and closing the file on every line means each line is on disk before the next call,
    // at the cost of an open per line.
    if (FILE* f = std::fopen(options_.trace.c_str(), "a")) {
        std::fprintf(f, "%s -- %s\n", timestamp().c_str(), text.c_str());
        std::fclose(f);
    }
}

void Link::traceBytes(const char* dir, const std::uint8_t* data, std::size_t n) {
    if (options_.trace.empty()) return;
    // The line is built before taking the lock; e.g. dir ">>" with bytes 0x01 0xAB gives "<time>
    // >> 01 AB". hex holds " XX" and its terminator.
    std::string line = timestamp() + " " + dir;
    for (std::size_t i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        line += hex;
    }
    std::lock_guard g(traceLock());
    if (FILE* f = std::fopen(options_.trace.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void Link::receive() {
    PacketReader reader;
    auto lastRead = std::chrono::steady_clock::now();
    int fd = -1;
    for (;;) {
        {
            std::lock_guard g(lock_);
            if (closing_) return;
            // Read under the lock each round because an accept switches the watched descriptor
            // from listenFd_ to fd_.
            fd = connected_ ? fd_ : listenFd_;
        }
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        // The 50 ms timeout makes the loop recheck closing_ and the silence timer even when no
        // byte arrives.
        const int n = ::poll(fds, 2, 50);
        if (n < 0 && errno != EINTR) {
            report(LinkEvent::Lost);
            return;
        }
        // Any event on the wake pipe, including an error, ends the thread.
        if (fds[0].revents) return;  // closing
        bool connected;
        {
            std::lock_guard g(lock_);
            connected = connected_;
        }
        if (!connected) {
            if (n > 0 && (fds[1].revents & POLLIN)) {
                // The first peer replaces the listening socket, which is closed, so no second peer
                // can connect.
                const int peer = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer < 0) continue;
                {
                    std::lock_guard g(lock_);
                    fd_ = peer;
                    connected_ = true;
                    ::close(listenFd_);
                    listenFd_ = -1;
                }
                cv_.notify_all();
                // Silence is measured from the connection, not from thread start.
                lastRead = std::chrono::steady_clock::now();
                report(LinkEvent::Connected);
            }
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (n == 0) {
            // lastRead moves to now after each report, so a quiet line reports Silence once per
            // silence period; with 11 s that is near 11 s, 22 s and so on.
            if (now - lastRead > options_.timings.silence) {
                if (reader.partial()) {
                    // A packet cut short: start clean on both directions.
                    reader.reset();
                    std::lock_guard g(lock_);
                    queue_.clear();
                    // Only pending input is discarded here; queued outgoing packets were cleared
                    // just above.
                    if (::isatty(fd_)) ::tcflush(fd_, TCIFLUSH);
                }
                trace("Purge - no input");
                lastRead = now;
                report(LinkEvent::Silence);
            }
            continue;
        }
        // A hang-up without an error bit falls through to read, which returns 0 and is reported as
        // Lost below.
        if (fds[1].revents & (POLLERR | POLLNVAL)) {
            trace("Read error");
            report(LinkEvent::Lost);
            return;
        }
        std::uint8_t buf[256];
        const ssize_t got = ::read(fd, buf, sizeof buf);
        // EAGAIN covers a non-blocking descriptor polled readable with nothing left to read.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            // A readable line that gives nothing has ended (peer closed, hang-up).
            trace("Read error");
            report(LinkEvent::Lost);
            return;
        }
        lastRead = now;
        // One read can complete several packets and acks; each is handled in byte order.
        for (ssize_t i = 0; i < got; ++i) {
            switch (reader.feed(buf[i])) {
                case PacketReader::Item::None:
                    break;
                case PacketReader::Item::Dropped:
                    trace("Dropped a packet without its end byte");
                    break;
                // The ack clears waiting_, which lets the sender move to the next queued packet;
                // an ack with nothing waiting is traced but not reported.
                case PacketReader::Item::Ack: {
                    traceBytes("<<", &buf[i], 1);
                    std::optional<Packet> acked;
                    {
                        std::lock_guard g(lock_);
                        acked = waiting_;
                        waiting_.reset();
                    }
                    cv_.notify_all();
                    if (acked) report(LinkEvent::Acked, *acked);
                    break;
                }
                case PacketReader::Item::Packet: {
                    const Packet p = reader.packet();
                    const auto bytes = encode(p);
                    traceBytes("<<", bytes.data(), bytes.size());
                    bool repeat = false;
                    {
                        std::lock_guard g(lock_);
                        // Each received packet owes an ack, repeats included, so the peer stops
                        // resending even when the packet is ignored.
                        ++acksOwed_;
                        if (p.isMove()) {
                            // A move equal to the previous move counts as the peer's resend; a
                            // control packet in between clears the memory, so the same move after
                            // it is reported again.
                            repeat = lastMove_ && *lastMove_ == p;
                            lastMove_ = p;
                        } else if (p.type == kControl) {
                            lastMove_.reset();
                        }
                    }
                    // Wakes the sender to write the owed ack.
                    cv_.notify_all();
                    if (repeat)
                        trace("Ignoring duplicate packet");
                    else
                        report(LinkEvent::Packet, p);
                    break;
                }
            }
        }
    }
}

// fd_ is copied under the lock, but the writes run without it.
bool Link::writeAll(const std::uint8_t* data, std::size_t n, bool byteWise) {
    int fd;
    {
        std::lock_guard g(lock_);
        fd = fd_;
    }
    if (fd < 0) return false;
    for (std::size_t done = 0; done < n;) {
        // The pause also comes before the first byte; a 4-byte packet sent byte-wise costs four
        // pauses.
        if (byteWise) std::this_thread::sleep_for(options_.timings.bytePause);
        const std::size_t chunk = byteWise ? 1 : n - done;
        // MSG_NOSIGNAL turns a write to a closed socket into an error instead of SIGPIPE; a serial
        // descriptor fails with ENOTSOCK and is written with write() instead.
        const ssize_t w = ::send(fd, data + done, chunk, MSG_NOSIGNAL);
        if (w < 0 && errno == ENOTSOCK) {
            const ssize_t w2 = ::write(fd, data + done, chunk);
            if (w2 <= 0) return false;
            done += static_cast<std::size_t>(w2);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    // Only data that was written in full is traced.
    traceBytes(">>", data, n);
    return true;
}

// Holds the lock except while sleeping, writing or reporting; each round picks in this order: owed
// acks, the awaited packet's resend or give-up, then the next queued packet.
void Link::transmit() {
    std::unique_lock g(lock_);
    for (;;) {
        if (closing_) return;
        if (!connected_) {
            // Woken early by the receiver's notify after an accept.
            cv_.wait_for(g, std::chrono::milliseconds(500));
            continue;
        }
        if (acksOwed_ > 0) {
            --acksOwed_;
            g.unlock();
            // The pause comes before each ack, so several owed acks are written one pause apart.
            std::this_thread::sleep_for(options_.timings.ackPause);
            const std::uint8_t ack = kAck;
            if (!writeAll(&ack, 1, false)) trace("Write error");
            g.lock();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (waiting_) {
            if (now - lastSent_ < options_.timings.resend) {
                // An incoming ack's notify wakes this early; waiting_ is then empty and the loop
                // moves on.
                cv_.wait_until(g, lastSent_ + options_.timings.resend);
                continue;
            }
            const Packet p = *waiting_;
            // The count includes the first send, so with sends = 3 the packet is written three
            // times and given up at the deadline after the third.
            if (sendsOfWaiting_ >= options_.timings.sends) {
                waiting_.reset();
                g.unlock();
                trace("Giving up a packet");
                // Reported without the lock, since the listener may run anything.
                report(LinkEvent::GivenUp, p);
                g.lock();
                continue;
            }
            ++sendsOfWaiting_;
            lastSent_ = now;
            g.unlock();
            trace("Resending package");
            const auto bytes = encode(p);
            if (!writeAll(bytes.data(), bytes.size(), options_.byteWise)) trace("Write error");
            g.lock();
            continue;
        }
        if (!queue_.empty()) {
            const Packet p = queue_.front();
            queue_.pop_front();
            waiting_ = p;
            // The queued send is the first of the allowed sends.
            sendsOfWaiting_ = 1;
            lastSent_ = now;
            g.unlock();
            const auto bytes = encode(p);
            if (!writeAll(bytes.data(), bytes.size(), options_.byteWise)) trace("Write error");
            g.lock();
            continue;
        }
        // Idle until send(), an ack or the receiver wakes it, or 500 ms pass.
        cv_.wait_for(g, std::chrono::milliseconds(500));
    }
}

}  // namespace zw::auto232
