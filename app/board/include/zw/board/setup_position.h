#pragma once
// Position setup without widgets: the board being edited, the drops it
// refuses, and the FEN it hands to the game, which is always a legal position.
#include <array>
#include <cstdint>
#include <string>

#include "zw/engine/chess_records.h"

namespace zw::board {

struct SetupChoices {
    bool whiteShort = true, whiteLong = true, blackShort = true, blackLong = true;
    int sideToMove = 0;
    // Chess960: the castling rights by rook file ("HAha", "Bf"; "KQkq" for the
    // outermost rooks, "-" for none). Empty: a standard position, the boxes above.
    std::string chess960Rights;
};

struct SetupResult {
    bool ok = false;
    std::string fen;    // when ok
    std::string error;  // when not: why the position is invalid
};

class SetupBoard {
  public:
    SetupBoard();
    explicit SetupBoard(const std::array<std::uint8_t, 64>& squares) : squares_(squares) {}

    const std::array<std::uint8_t, 64>& squares() const { return squares_; }
    std::uint8_t at(int sq) const { return squares_[static_cast<std::size_t>(sq)]; }

    void startPosition();
    // Only the kings stay: White on e1, Black on e8.
    void emptyBoard();
    // False when refused: a pawn on the first or last rank, or a king captured.
    bool put(int sq, std::uint8_t piece);
    // Moves a piece; false (nothing changed) when the drop is refused.
    bool move(int from, int to);
    // Removes a piece; kings stay.
    bool clear(int sq);

    // The castling rights that can be true here: king and rook on their squares.
    SetupChoices possibleCastling() const;
    SetupResult finish(const SetupChoices& choices) const;

  private:
    std::array<std::uint8_t, 64> squares_{};
};

}  // namespace zw::board
