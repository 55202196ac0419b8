#pragma once
// The game record's view of the chess core: one position with its legal moves,
// played and taken back as the cursor moves, plus the text forms of positions.
// Kept as an interface so the record's bookkeeping can be tested on its own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zw/chess/castling.h"
#include "zw/chess/keys.h"
#include "zw/engine/chess_records.h"

namespace zw {

using PositionKeys = chess::PositionKeys;

class Board {
  public:
    virtual ~Board() = default;
    // An independent copy in the same state.
    virtual std::unique_ptr<Board> clone() const = 0;

    virtual void reset() = 0;
    // False when the position is refused; the old position then stays.
    virtual bool setPosition(const CHSBRD& pos) = 0;
    // The current position; ply_no is that of the current position, not of the start.
    virtual CHSBRD current() const = 0;
    virtual CHSBRD start() const = 0;
    virtual PositionKeys keys() const = 0;
    virtual PositionKeys startKeys() const = 0;
    virtual int sideToMove() const = 0;
    virtual int legalMoveCount() = 0;
    // Whether any legal move exists (mate and stalemate tests need no count).
    virtual bool hasLegalMoves() { return legalMoveCount() > 0; }
    // The legal moves in the core's order, with check bits and notation marks.
    virtual std::vector<EVAR> legalMoves() = 0;
    // -1 when the text is no move, else how many legal moves fit; with exactly one,
    // `out` is that move with its notation marks and check bit.
    virtual int matchMove(std::string_view text, EVAR& out) = 0;
    // Index of a legal move in the sorted legal list.
    virtual std::uint8_t codeOf(const EVAR& m) = 0;
    // codeOf, then play: one pass over the moves where the core offers it.
    virtual std::uint8_t codeOfThenPlay(const EVAR& m, bool& played) {
        const std::uint8_t code = codeOf(m);
        played = play(m);
        return code;
    }
    virtual bool play(const EVAR& m) = 0;
    virtual void undo() = 0;
    virtual bool inCheck() = 0;  // the side to move

    // Chess960: castling is the king taking its rook from the files given. The
    // board stays a Chess960 one (setPosition keeps the files, fen and readFen use
    // X-FEN) until reset. A board without it refuses.
    virtual bool setPosition960(const CHSBRD&, const chess::CastlingFiles&) { return false; }
    virtual bool chess960() const { return false; }
    virtual chess::CastlingFiles castlingFiles() const { return chess::kStandardFiles; }

    virtual std::string fen(const CHSBRD& pos) const = 0;
    virtual bool readFen(std::string_view text, CHSBRD& out) const = 0;
    virtual PositionKeys keysOf(const CHSBRD& pos) const = 0;
    virtual std::string san(const EVAR& m) const = 0;
};

// The board on the chess core.
std::unique_ptr<Board> makeChessBoard();

}  // namespace zw
