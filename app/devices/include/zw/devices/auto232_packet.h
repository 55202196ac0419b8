#pragma once
// The Auto232 line format: 5-byte packets "B", type, two values, "C", each
// answered by the single byte "F".
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zw::auto232 {

enum PacketType : std::uint8_t {
    kMove = 1,
    kCapture = 2,
    kEnPassant = 3,
    kCastleKing = 4,
    kCastleQueen = 5,
    kControl = 8,
    kMatchStart = 32,   // games (low byte), 102
    kMatchAccept = 33,  // 0, the start packet's second value
    kGameEnd = 34,      // result (0 when unknown), game number (low byte)
    kSaveGame = 35,     // games played (low byte), 0
    kGamesHigh = 36,    // bits 8..15 and 16..23 of the number of games
    kExtended = 37,
    kMatchOver = 153,
};

enum ControlCode : std::uint8_t {
    kYouMoveFirst = 1,
    kMoveNow = 2,
    kNewGame = 3,  // second value: the new game's number (low byte)
    kTakeBack = 4,
    kBothPlayers = 5,
    kSideToMovePlayer = 6,
    kDrawOffer = 8,
    kDrawAccept = 9,
    kDrawDecline = 10,
    kResign = 11,
};

inline constexpr std::uint8_t kBegin = 'B', kEnd = 'C', kAck = 'F';
inline constexpr std::uint8_t kControlAware = 102;  // 'f': understands the control codes

struct Packet {
    std::uint8_t type = 0, first = 0, second = 0;
    bool operator==(const Packet&) const = default;
    bool isMove() const { return type >= kMove && type <= kCastleQueen; }
};

std::array<std::uint8_t, 5> encode(const Packet& p);

// Splits the incoming byte stream into packets and acknowledgements. A packet
// whose fifth byte is not "C" is dropped; a byte outside a packet other than
// "B" and "F" is ignored.
class PacketReader {
  public:
    enum class Item { None, Packet, Ack, Dropped };
    Item feed(std::uint8_t byte);
    const Packet& packet() const { return packet_; }
    bool partial() const { return have_ > 0; }
    void reset() { have_ = 0; }

  private:
    std::array<std::uint8_t, 5> bytes_{};
    int have_ = 0;
    Packet packet_;
};

// A move as it travels: squares 0..63, the promotion in bits 6 and 7 of the
// destination (0xC0 knight, 0x80 bishop, 0x40 rook, 0 queen or none).
struct LineMove {
    int from = 0, to = 0;
    char promotion = 0;  // 'n', 'b', 'r', 'q' or 0
    bool capture = false, enPassant = false, castling = false;
};
Packet movePacket(const LineMove& m);
// Long algebraic text ("e2e4", "e7e8n") of a move packet; nullopt for a
// packet that is not a move or names squares off the board.
std::optional<std::string> moveText(const Packet& p);

}  // namespace zw::auto232
