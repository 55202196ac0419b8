/*
 * Builds and parses the five-byte frames of the Auto232 link: a begin byte, a type, two data bytes
 * and an end byte. encode lays a Packet out in that order, PacketReader::feed puts one back
 * together from single bytes, and movePacket and moveText convert between a line move and a
 * packet's type and square bytes.
 */
#include "zw/devices/auto232_packet.h"

namespace zw::auto232 {

std::array<std::uint8_t, 5> encode(const Packet& p) {
    return {kBegin, p.type, p.first, p.second, kEnd};
}

// have_ and bytes_ carry state across calls. Outside a frame, an ack byte is reported at once and
// any byte other than the begin byte is skipped. After five bytes the count resets, so a frame
// without the end byte is dropped and the next begin byte starts a new one.
PacketReader::Item PacketReader::feed(std::uint8_t byte) {
    if (have_ == 0) {
        if (byte == kAck) return Item::Ack;
        if (byte != kBegin) return Item::None;
    }
    bytes_[static_cast<std::size_t>(have_++)] = byte;
    if (have_ < 5) return Item::None;
    have_ = 0;
    if (bytes_[4] != kEnd) return Item::Dropped;
    packet_ = Packet{bytes_[1], bytes_[2], bytes_[3]};
    return Item::Packet;
}

// Promotions keep the plain move type. For castling the side is read from the files, e.g. king
// from 4 (e1) to 2 (c1): 2 < 4 gives queen side.
Packet movePacket(const LineMove& m) {
    std::uint8_t type = kMove;
    if (m.promotion == 0) {
        if (m.castling)
            type = m.to % 8 < m.from % 8 ? kCastleQueen : kCastleKing;
        else if (m.enPassant)
            type = kEnPassant;
        else if (m.capture)
            type = kCapture;
    }
    // The promotion piece goes in the top two bits above the six-bit destination, e.g. e7-e8
    // knight: 60 | 0xC0 = 0xFC. A queen or no promotion leaves them zero.
    std::uint8_t bits = 0;
    switch (m.promotion) {
        case 'n':
            bits = 0xC0;
            break;
        case 'b':
            bits = 0x80;
            break;
        case 'r':
            bits = 0x40;
            break;
        default:
            bits = 0;
    }
    return Packet{type, static_cast<std::uint8_t>(m.from & 63),
                  static_cast<std::uint8_t>((m.to & 63) | bits)};
}

std::optional<std::string> moveText(const Packet& p) {
    if (!p.isMove() || p.first > 63) return std::nullopt;
    const int from = p.first, to = p.second & 63;
    auto square = [](int sq) {
        return std::string{static_cast<char>('a' + sq % 8), static_cast<char>('1' + sq / 8)};
    };
    std::string text = square(from) + square(to);
    // A pawn reaching its last rank always promotes; without bits it is a queen.
    static constexpr char kPieces[4] = {'q', 'r', 'b', 'n'};
    // The top two bits index kPieces, e.g. second byte 0xBF: 0xBF >> 6 = 2 gives 'b' and 0xBF & 63
    // = 63 (h8).
    if (p.type == kMove && (to / 8 == 7 || to / 8 == 0) && (p.second & 0xC0))
        text += kPieces[p.second >> 6];
    return text;
}

}  // namespace zw::auto232
