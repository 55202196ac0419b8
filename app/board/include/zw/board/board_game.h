#pragma once
// The game as the board sees it. The game controller implements it through a
// thin adapter; MemoryGame implements it over the chess core for tests and
// previews. Views hear of changes through BoardView::onUpdate.
#include <optional>
#include <string>
#include <vector>

#include "zw/engine/chess_records.h"

namespace zw::board {

// Play modes of a side.
inline constexpr int kPlayer = 0;
inline constexpr int kComputer = 1;
inline constexpr int kRemote = 2;

// View notification codes the board acts on.
namespace code {
inline constexpr int kFullUpdate = 0;
inline constexpr int kMovePlayed = 2;
inline constexpr int kMovedBack = 6;
inline constexpr int kNavigated = 7;
inline constexpr int kNewGame = 9;
inline constexpr int kIdle = 15;
inline constexpr int kDetailsChanged = 17;
inline constexpr int kDeviceAgrees = 22;
inline constexpr int kDeviceBoard = 23;  // hint: const std::uint8_t[64]
}  // namespace code

class BoardGame {
  public:
    virtual ~BoardGame() = default;
    virtual CHSBRD position() const = 0;
    // The legal moves of the side to move (0x88 squares, as the chess core has them).
    virtual std::vector<EVAR> validMoves() const = 0;
    // The move at the current index, if there is one.
    virtual std::optional<EVAR> lastMove() const = 0;
    // Plays a move of the side to move given as "e2-e4", "e2xd3", "e7-e8Q";
    // 0 when played, another status when refused. `sender` is not told.
    virtual int userMove(const std::string& text, const void* sender) = 0;
    virtual int playMode(int side) const = 0;
    virtual void setPlayMode(int side, int mode) = 0;
    virtual bool isAnalysing() const = 0;
    virtual bool isComputing() const = 0;
    virtual std::string playerName(int side) const = 0;
    virtual void enterSetup() = 0;
    virtual void leaveSetup() = 0;
    // Starts the game from a FEN; false (and nothing changed) when refused.
    virtual bool loadPosition(const std::string& fen) = 0;
    // Comment of the move at the current index; arrows and marks live there.
    virtual std::string moveComment() const = 0;
    virtual void setMoveComment(const std::string& text) = 0;
};

}  // namespace zw::board
