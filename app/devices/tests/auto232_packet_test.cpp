#include "zw/devices/auto232_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace zw::auto232 {
namespace {

std::vector<PacketReader::Item> feedAll(PacketReader& r, std::vector<std::uint8_t> bytes) {
    std::vector<PacketReader::Item> out;
    for (auto b : bytes)
        if (auto item = r.feed(b); item != PacketReader::Item::None) out.push_back(item);
    return out;
}

TEST(Auto232Packet, ReaderSplitsTheStream) {
    using I = PacketReader::Item;
    PacketReader r;
    // Stray bytes before a packet are ignored; "F" alone is an acknowledgement.
    EXPECT_EQ(feedAll(r, {'x', 0, 'F', 'B', 1, 12, 28, 'C'}), (std::vector<I>{I::Ack, I::Packet}));
    EXPECT_EQ(r.packet(), (Packet{kMove, 12, 28}));
    // Inside a packet "F" is data, not an acknowledgement.
    EXPECT_EQ(feedAll(r, {'B', kControl, 'F', 0, 'C'}), (std::vector<I>{I::Packet}));
    EXPECT_EQ(r.packet(), (Packet{kControl, 'F', 0}));
    // A fifth byte that is not "C" drops the packet; the next one reads cleanly.
    EXPECT_EQ(feedAll(r, {'B', 1, 2, 3, 'X', 'B', 34, 1, 2, 'C'}),
              (std::vector<I>{I::Dropped, I::Packet}));
    EXPECT_EQ(r.packet(), (Packet{kGameEnd, 1, 2}));
    EXPECT_EQ(encode({kMove, 12, 28}), (std::array<std::uint8_t, 5>{'B', 1, 12, 28, 'C'}));
}

TEST(Auto232Packet, MovesBothWays) {
    struct Case {
        LineMove move;
        Packet packet;
        const char* text;
    };
    const Case cases[] = {
        {{12, 28}, {kMove, 12, 28}, "e2e4"},
        {{28, 35, 0, true}, {kCapture, 28, 35}, "e4d5"},
        {{36, 43, 0, true, true}, {kEnPassant, 36, 43}, "e5d6"},
        {{4, 6, 0, false, false, true}, {kCastleKing, 4, 6}, "e1g1"},
        {{60, 58, 0, false, false, true}, {kCastleQueen, 60, 58}, "e8c8"},
        {{52, 60, 'q'}, {kMove, 52, 60}, "e7e8"},  // the receiver adds the queen
        {{52, 60, 'r'}, {kMove, 52, 60 | 0x40}, "e7e8r"},
        {{52, 59, 'b', true}, {kMove, 52, 59 | 0x80}, "e7d8b"},
        {{11, 2, 'n', true}, {kMove, 11, 2 | 0xC0}, "d2c1n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(movePacket(c.move), c.packet);
        EXPECT_EQ(moveText(c.packet).value_or("none"), c.text);
    }
    EXPECT_FALSE(moveText({kControl, 1, 0}));
    EXPECT_FALSE(moveText({kMove, 64, 0}));
}

}  // namespace
}  // namespace zw::auto232
