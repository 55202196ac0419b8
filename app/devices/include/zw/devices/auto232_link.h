#pragma once
// The Auto232 link: one byte stream (serial line or TCP) with a receiving and
// a sending thread. Every packet waits for its acknowledgement and is sent
// again after a pause, up to a number of sends; incoming packets are
// acknowledged and handed to the listener; a repeated move packet (its
// acknowledgement was lost) is dropped here.
//
// Threads: the listener is called on the link's own threads, never under its
// lock; it must only copy and post. close() (and the destructor) join both
// threads, so no call arrives afterwards.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "zw/devices/auto232_packet.h"

namespace zw::auto232 {

struct LinkTimings {
    std::chrono::milliseconds resend{5000};     // an unacknowledged packet goes again
    int sends = 3;                              // then it is given up
    std::chrono::milliseconds ackPause{100};    // before each acknowledgement
    std::chrono::milliseconds bytePause{100};   // serial line without "Fast"
    std::chrono::milliseconds silence{501000};  // nothing read for this long
};

enum class LinkEvent {
    Packet,     // a packet arrived (not a repeated move)
    Acked,      // the other side acknowledged `packet`
    GivenUp,    // `packet` was sent `sends` times without an acknowledgement
    Silence,    // nothing arrived within LinkTimings::silence
    Connected,  // the listening side has its peer
    Lost,       // the line failed: read error or end of stream
};

class Link {
  public:
    using Listener = std::function<void(LinkEvent, const Packet&)>;
    struct Options {
        bool byteWise = false;  // serial line without "Fast": one byte at a time
        LinkTimings timings;
        std::filesystem::path trace;  // empty: no trace log
    };

    // Takes `fd` (a connected stream); with `listening`, `fd` is a listening
    // socket and the receiving thread first accepts one peer.
    Link(int fd, bool listening, Options options, Listener listener);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    void send(const Packet& p);
    void close();
    bool closed() const;
    // The line fails under the link as a pulled cable would (for tests and
    // the demonstration of failure handling).
    void breakLine();
    void trace(const std::string& text);

  private:
    void receive();
    void transmit();
    bool writeAll(const std::uint8_t* data, std::size_t n, bool byteWise);
    void traceBytes(const char* dir, const std::uint8_t* data, std::size_t n);
    void report(LinkEvent e, const Packet& p = {});

    Options options_;
    Listener listener_;
    int fd_ = -1;
    int listenFd_ = -1;
    int wake_[2] = {-1, -1};

    mutable std::mutex lock_;
    std::condition_variable cv_;
    bool closing_ = false;
    bool connected_ = false;
    std::deque<Packet> queue_;
    std::optional<Packet> waiting_;
    int sendsOfWaiting_ = 0;
    std::chrono::steady_clock::time_point lastSent_{};
    int acksOwed_ = 0;
    std::optional<Packet> lastMove_;

    std::thread receiver_, sender_;
};

}  // namespace zw::auto232
