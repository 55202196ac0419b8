/*
 * Tests the Auto232 link over a pseudo-terminal and over local TCP: each test hands one end of a
 * line to a Link whose listener records events, then writes raw bytes to the other end and reads
 * back what the link sent. Events gathers listener calls from the link's threads under one mutex
 * and wakes waiters through a condition variable, so a test can block in waitFor until enough
 * events of one kind have arrived. quick() shortens the timings so resends and giving up fit
 * within the waits. The last two tests call listenTcp, connectTcp and openSerial directly, without
 * a Link.
 */
#include "zw/devices/auto232_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "auto232_line.h"
#include "zw/devices/auto232_transport.h"

namespace zw::auto232 {
namespace {

using namespace std::chrono_literals;

// What a link reported, from its threads.
struct Events {
    // Guards seen; the listener appends under it and notifies cv on each event.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<LinkEvent, Packet>> seen;
    // The lambda captures this, so an Events must outlive every Link given its listener; the tests
    // declare it before the Link for that reason.
    Link::Listener listener() {
        return [this](LinkEvent e, const Packet& p) {
            std::lock_guard g(m);
            seen.emplace_back(e, p);
            cv.notify_all();
        };
    }
    // Returns false if bound passes first. The predicate runs with m held. this->count is spelled
    // out because the parameter count hides the member function.
    bool waitFor(LinkEvent e, int count = 1, std::chrono::milliseconds bound = 20s) {
        std::unique_lock g(m);
        return cv.wait_for(g, bound, [&] { return this->count(e) >= count; });
    }
    // Takes no lock, so callers must already hold m, as waitFor's predicate does.
    int count(LinkEvent e) const {
        int n = 0;
        for (auto& [k, p] : seen) n += k == e;
        return n;
    }
    // Copies only the Packet events, in the order they arrived.
    std::vector<Packet> packets() {
        std::lock_guard g(m);
        std::vector<Packet> out;
        for (auto& [k, p] : seen)
            if (k == LinkEvent::Packet) out.push_back(p);
        return out;
    }
};

// With a 100 ms resend, three unanswered sends take about 300 ms, well inside the 20 s waits.
Link::Options quick() {
    Link::Options o;
    o.timings.resend = 100ms;
    o.timings.ackPause = 0ms;
    o.timings.bytePause = 1ms;
    return o;
}

// Reads what arrived on a raw end within `bound`.
std::string drain(int fd, std::size_t want, std::chrono::milliseconds bound = 10s) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + bound;
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

void writeBytes(int fd, std::vector<std::uint8_t> bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(Auto232Link, AcknowledgesEveryPacketAndDropsARepeatedMove) {
    testing::Pty pty;
    ASSERT_FALSE(pty.slavePath.empty());
    std::string error;
    const int fd = openSerial(pty.slavePath, error);  // modem lines a pty lacks are no error
    ASSERT_GE(fd, 0) << error;
    Events ev;
    // false: fd is an open line; the TCP test passes true together with a listening socket.
    Link link(fd, false, quick(), ev.listener());
    // The move again (its acknowledgement was lost), then a control packet, which
    // makes the same move new again.
    writeBytes(pty.master, {'B', 1, 12, 28, 'C', 'B', 1, 12, 28, 'C'});
    writeBytes(pty.master, {'B', 8, 3, 2, 'C', 'B', 1, 12, 28, 'C'});
    // Four packets arrive and each earns an F, but only three are reported: the second copy of the
    // first move is acknowledged and dropped.
    EXPECT_EQ(drain(pty.master, 4), "FFFF");  // each one is acknowledged
    ASSERT_TRUE(ev.waitFor(LinkEvent::Packet, 3));
    EXPECT_EQ(ev.packets(),
              (std::vector<Packet>{{kMove, 12, 28}, {kControl, 3, 2}, {kMove, 12, 28}}));

    // Sending: the packet goes out and is settled by the acknowledgement.
    link.send({kGameEnd, 1, 1});
    // kGameEnd goes out as type byte 0x22, framed by B and C.
    EXPECT_EQ(drain(pty.master, 5), std::string("B\x22\x01\x01"
                                                "C"));
    // A lone F outside a packet settles the pending send and produces Acked.
    writeBytes(pty.master, {'F'});
    ASSERT_TRUE(ev.waitFor(LinkEvent::Acked));
}

TEST(Auto232Link, SendsThreeTimesThenGivesUp) {
    testing::Pty pty;
    std::string error;
    const int fd = openSerial(pty.slavePath, error);
    ASSERT_GE(fd, 0) << error;
    Events ev;
    auto options = quick();
    options.byteWise = true;  // a slow serial line: one byte at a time
    Link link(fd, false, options, ev.listener());
    link.send({kMatchStart, 2, kControlAware});
    link.send({kControl, kNewGame, 2});
    // No F ever comes back, so after three sends 100 ms apart the first packet is given up on, and
    // only then does the queued one go out.
    ASSERT_TRUE(ev.waitFor(LinkEvent::GivenUp));
    // Three sends of the first, and only then the next one.
    const std::string first =
        "B\x20\x02"
        "fC";
    // 20 bytes: three copies of the five-byte start packet and one control packet.
    EXPECT_EQ(drain(pty.master, 20), first + first + first +
                                         "B\x08\x03\x02"
                                         "C");
    // The link's threads may still be appending.
    std::lock_guard g(ev.m);
    EXPECT_EQ(ev.seen.front().second, (Packet{kMatchStart, 2, kControlAware}));
}

TEST(Auto232Link, ALostLineIsReportedOnBothSides) {
    const int port = testing::freePort();
    std::string error;
    const int listening = listenTcp("127.0.0.1", port, error);
    ASSERT_GE(listening, 0) << error;
    Events a, b;
    Link server(listening, true, quick(), a.listener());
    const int fd = connectTcp("127.0.0.1", port, 3000ms, error);
    ASSERT_GE(fd, 0) << error;
    Link client(fd, false, quick(), b.listener());
    // Waiting for Connected makes sure the server has accepted before the client sends.
    ASSERT_TRUE(a.waitFor(LinkEvent::Connected));
    client.send({kMove, 12, 28});
    ASSERT_TRUE(a.waitFor(LinkEvent::Packet));
    ASSERT_TRUE(b.waitFor(LinkEvent::Acked));
    // Breaking the line on one side must be noticed by the peer as well.
    server.breakLine();
    EXPECT_TRUE(a.waitFor(LinkEvent::Lost));
    EXPECT_TRUE(b.waitFor(LinkEvent::Lost));
}

// The listening side must not be reachable from other computers unless asked.
TEST(Auto232Link, TheListeningSideBindsTheAddressItIsGiven) {
    // An empty address binds loopback, and a name that cannot be resolved is refused with an error
    // text.
    const struct {
        std::string address;
        const char* bound;  // nullptr: refused
    } cases[] = {
        {"", "127.0.0.1"},
        {"127.0.0.1", "127.0.0.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"no-such-host.invalid", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("address '" + c.address + "'");
        std::string error;
        const int fd = listenTcp(c.address, testing::freePort(), error);
        if (!c.bound) {
            EXPECT_LT(fd, 0);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_GE(fd, 0) << error;
        sockaddr_in where{};
        socklen_t size = sizeof where;
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size), 0);
        char text[INET_ADDRSTRLEN] = {};
        EXPECT_STREQ(::inet_ntop(AF_INET, &where.sin_addr, text, sizeof text), c.bound);
        ::close(fd);
    }
}

TEST(Auto232Link, NoPeerToConnectToIsAnError) {
    std::string error;
    // Nothing listens on a fresh free port, so the connect fails well within its 200 ms.
    EXPECT_LT(connectTcp("127.0.0.1", testing::freePort(), 200ms, error), 0);
    EXPECT_FALSE(error.empty());
    // /dev/null opens, but it is no terminal, so it is rejected.
    EXPECT_LT(openSerial("/dev/null", error), 0);  // not a serial line
    EXPECT_NE(error.find("not a serial line"), std::string::npos) << error;
}

}  // namespace
}  // namespace zw::auto232
