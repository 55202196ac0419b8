#pragma once
// The adapter's own copy of the game: every move given to or received from an
// engine is played here, so move texts are checked and turned into move records
// and back into the texts the engine expects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/chess/position.h"
#include "zw/engine/engine_records.h"

namespace zw::relayon {

// "e2e4", "e7e8q": coordinate form with a lower-case promotion letter.
std::string coordinateText(const EVAR& move);

class GameCopy {
  public:
    GameCopy();

    void reset();
    // false (and nothing changed) for a position the chess core refuses.
    bool setPosition(const CHSBRD& position);
    // Chess960 on or off; the game starts again from the standard position. In a
    // Chess960 game setPosition takes the castling rooks from the position: those
    // of the game so far where they still stand, else the outermost (X-FEN).
    void setChess960(bool on);
    bool chess960() const { return pos_.chess960(); }

    // Plays a move text in any notation the chess core reads; a UCI/xboard
    // promotion letter may be lower case. The move record, or none when the text
    // is not exactly one legal move.
    std::optional<EVAR> play(std::string_view text);
    // Plays a move record (squares and promotion piece compared).
    bool play(const EVAR& move);
    void undo();
    // Takes back moves until `plies` are left.
    void truncate(int plies);

    int plies() const { return static_cast<int>(moves_.size()); }
    const EVAR& move(int index) const { return moves_[static_cast<std::size_t>(index)]; }
    const std::string& san(int index) const { return san_[static_cast<std::size_t>(index)]; }

    int sideToMove() const { return pos_.sideToMove(); }
    const CHSBRD& start() const { return pos_.startSnapshot(); }
    std::string startFen() const;
    std::string fen() const;
    CHSBRD position() const;
    bool startsFromInitialPosition() const;

    std::vector<EVAR> legalMoves() const;
    bool inCheck() const { return pos_.inCheck(pos_.sideToMove()); }
    bool hasLegalMove() const { return pos_.legalMoves().count > 0; }
    int halfMoveClock() const { return pos_.halfMoveClock(); }
    bool insufficientMaterial() const;
    bool threefoldRepetition() const;

  private:
    chess::ChessPosition pos_;
    std::vector<EVAR> moves_;
    std::vector<std::string> san_;
    std::vector<std::uint32_t> keys_;  // key32 after each move, the start first
};

}  // namespace zw::relayon
