#pragma once
// The game's move list: one flat array in reading order in which a variation is
// the run "(" m1 m2 ... ")" standing right after the move it replaces. These
// helpers walk that structure; they never change it.
#include <cstdint>
#include <string>
#include <vector>

#include "zw/engine/chess_records.h"

namespace zw {

inline constexpr std::int32_t kClockUnknown = INT32_MIN;  // 0x80000000
inline constexpr int kMaxElements = 4095;
inline constexpr std::uint8_t kMarkerSquare = 0xFF;
inline constexpr std::uint8_t kCodeOpen = 254;
inline constexpr std::uint8_t kCodeClose = 255;
// A move's code not worked out yet: reading a game leaves codes to whoever needs them.
inline constexpr std::uint8_t kCodeLater = 253;

// One element of the move list: a move or a variation marker.
struct SLST_4X {
    EVAR move{};  // markers: from = to = 0xFF, flags 0 "(" or 1 ")"
    std::uint32_t reserved = 0;
    std::int32_t clock = kClockUnknown;  // milliseconds
    std::int16_t ply = 0;  // from the start position; markers carry the replaced move's ply
    std::int16_t score = 0;
    std::string comment;
    std::uint8_t code = 0;    // index in the sorted legal list; 254 "(", 255 ")"
    std::uint32_t nags = 0;   // up to four NAG numbers, lowest byte first
    std::uint16_t key16 = 0;  // keys of the position after the move
    std::uint32_t key32 = 0;

    bool isOpen() const {
        return move.from == kMarkerSquare && move.to == kMarkerSquare && move.flags == 0;
    }
    bool isClose() const {
        return move.from == kMarkerSquare && move.to == kMarkerSquare && move.flags == 1;
    }
    bool isMarker() const { return move.from == kMarkerSquare && move.to == kMarkerSquare; }
    bool isMove() const { return !isMarker(); }

    static SLST_4X marker(bool open, std::int16_t ply, std::int32_t clock);
};

using MoveElements = std::vector<SLST_4X>;

// The move as one 32-bit value: from in the lowest byte, then to, flags, capture.
std::uint32_t packMove(const EVAR& m);
EVAR unpackMove(std::uint32_t v);

namespace line {

// Index of the ")" matching the "(" at `open`; -1 when the structure is broken.
int matchClose(const MoveElements& el, int open);
// Index of the "(" matching the ")" at `close`; -1 when the structure is broken.
int matchOpen(const MoveElements& el, int close);
// The ")" ending the innermost variation holding element i; -1 in the main line.
int lineEnd(const MoveElements& el, int i);
// The "(" opening the innermost variation holding element i; -1 in the main line.
int lineStart(const MoveElements& el, int i);
// The move that the variation opened at `open` replaces (sibling variations skipped); -1 if broken.
int replacedMove(const MoveElements& el, int open);
// The move played just before element i on the way from the start; -1 = the start position.
int prevOnPath(const MoveElements& el, int i);
// The next move of i's line after the variations standing at i; -1 when the line ends.
int nextInLine(const MoveElements& el, int i);
// The moves played from the start to reach element i (i included), in order.
std::vector<int> pathTo(const MoveElements& el, int i);
// Markers balanced, no empty variation, every "(" right after a move or a ")".
bool wellFormed(const MoveElements& el);

}  // namespace line
}  // namespace zw
