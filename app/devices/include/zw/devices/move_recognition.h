#pragma once
// Which move a sensor board shows: the device reports which piece stands on
// each square, and the difference from the game's position is turned into one
// move text for the controller (or a verdict to wait for the next board).
#include <array>
#include <cstdint>
#include <string>

namespace zw::devices {

using Squares = std::array<std::uint8_t, 64>;  // a1 = 0 ... h8 = 63, full piece codes

// A device's nibble codes (1..6 White pawn..king, 9..14 Black) as full piece
// codes; 7, 8 and 15 are read as empty.
Squares devicePieces(const std::uint8_t raw[64]);

enum class BoardVerdict {
    Agrees,       // the device shows the game's position
    Waiting,      // part of a move (a piece lifted, a castling half done)
    Unexplained,  // not one move away from the game
    Move,         // `move` holds the move text to play
};

struct Recognition {
    BoardVerdict verdict = BoardVerdict::Unexplained;
    std::string move;  // "e2-e4", "d5xe6", "e7-e8Q", "O-O"
};

// `game` is the game's current position, `device` the board as the device
// sees it (already through devicePieces). Legality is left to the game: a
// recognised text is only a candidate.
Recognition recogniseMove(const Squares& game, const Squares& device);

}  // namespace zw::devices
