#pragma once
// Board level of the book files: keys of real positions as a given book stores
// them, lines built from played moves, and a position's book moves matched
// against its legal moves. The book manager, the import tool and the benchmarks
// share this instead of keeping their own key and move conversions.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zw/book/book.h"
#include "zw/chess/position.h"
#include "zw/engine/chess_records.h"
#include "zw/status.h"

namespace zw::book {

// key32 as a book stores it. Books before revision "3" take the castle key
// from the raw castle byte read as a signed byte, so castled or rook-moved
// positions of Black index below the castle table.
std::uint32_t bookKey32(std::uint32_t coreKey32, std::uint8_t castle, bool castleRights);

// Keys of the board's current position as `book` stores them.
PositionKey bookKeyOf(const CBook& book, const chess::ChessPosition& board);
PositionKey bookKeyOf(bool castleRights, const chess::ChessPosition& board);
PositionKey bookKeyOf(bool castleRights, const CHSBRD& position);

// The stored-move encoding of a move record (marks and check bits ignored).
std::uint16_t storedMoveOf(const EVAR& move);

// The current position's book moves that match a legal move, at most maxMoves.
std::vector<BookMove> readBoardMoves(CBook& book, const chess::ChessPosition& board,
                                     int maxMoves = kMaxMovesPerPosition);

// A line of play: a start position and the moves played from it. It keeps the
// core keys of every position it passed, so lines for books of either key
// revision are produced without replaying.
class BookLine {
  public:
    BookLine();  // the initial position

    void reset();
    // E_INVALIDARG (line unchanged) for a text readFen rejects or a position the
    // core refuses.
    Status setFen(std::string_view fen);
    Status setPosition(const CHSBRD& position);

    // One move: SAN, long algebraic or coordinates. E_INVALIDARG (nothing played)
    // when the text fits no legal move or more than one.
    Status play(std::string_view moveText, bool badMove = false);
    // One move record, matched by squares and promotion piece.
    Status play(const EVAR& move, bool badMove = false);
    // Blank-separated move texts; move numbers ("12." "12..." "12.e4") are skipped,
    // a "{??}" marks the move before it as bad and a game result ends the text.
    // Stops at the first text that is no legal move and returns E_INVALIDARG; the
    // moves before it stay played.
    Status playMoves(std::string_view text);
    // Takes back the last move; false when there is none.
    bool undo();

    const chess::ChessPosition& board() const { return board_; }
    chess::ChessPosition& board() { return board_; }
    std::size_t size() const { return plies_.size(); }
    // The moves as played (squares masked, flags of the core).
    std::vector<EVAR> moves() const;

    // The last `count` plies (all when count is -1 or larger than the line) keyed
    // for `book`, in game order.
    std::vector<LinePly> plies(const CBook& book, int count = -1) const;
    std::vector<LinePly> plies(bool castleRights, int count = -1) const;

  private:
    struct Ply {
        std::uint32_t key32;  // core key of the position before the move
        std::uint16_t key16;
        std::uint8_t castle;
        bool whiteMoves;
        bool badMove;
        EVAR move;
    };

    chess::ChessPosition board_;
    std::vector<Ply> plies_;
};

// "Add line" and "delete line" for the last `count` plies of a line (-1: up to
// 1000, as the book service passes it).
Status addLine(CBook& book, const BookLine& line, int score, std::uint32_t lineFlags,
               int count = -1);
Status deleteLine(CBook& book, const BookLine& line, int count = -1);

}  // namespace zw::book
