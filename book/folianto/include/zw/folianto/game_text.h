#pragma once
// Positions and games as the book manager receives them: FEN position texts,
// game texts with tag lines, line options and "{??}" marks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/chess/position.h"
#include "zw/status.h"

namespace zw::folianto {

inline constexpr Status FOLIANTO_E_TAGLINE = static_cast<Status>(0x800400FAu);
inline constexpr Status FOLIANTO_E_FENTAG = static_cast<Status>(0x800400FBu);
// A Chess960 game: its lines would land in the book as if from the normal start.
inline constexpr Status FOLIANTO_E_VARIANT = static_cast<Status>(0x800400FCu);

// Sets the board from a FEN; a position text may carry a game after a line feed,
// only the first line is read here. False (board unchanged) for an invalid FEN.
bool setBoardFromFen(chess::ChessPosition& board, std::string_view positionText);

// The legal move of the position with these squares (compared under 0x77) and
// promotion type, with the origin marks SAN needs.
std::optional<EVAR> legalMove(chess::ChessPosition& board, int from, int to, int promotion);
// The one legal move a text names (SAN, coordinates, ...), with SAN marks.
std::optional<EVAR> moveOfText(chess::ChessPosition& board, std::string_view text);
// Makes a legal move given as a record of the current list.
bool playMove(chess::ChessPosition& board, const EVAR& move);

// Reads the words of a move text: white space, move numbers, "." and "," are
// skipped (a digit before "-" starts a word, so "0-0" reads); "{...}" is one word;
// other words end at white space or "," and keep at most 19 characters.
class WordReader {
  public:
    explicit WordReader(std::string_view text) : text_(text) {}
    bool next(std::string* word);
    std::size_t position() const { return pos_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The position before a ply, as far as book keys need it.
struct PlyPosition {
    std::uint32_t key32 = 0;
    std::uint16_t key16 = 0;
    std::uint8_t castle = 0;
    bool whiteMoves = true;
};

// A game text turned into a line for a book.
struct BookLine {
    CHSBRD start{};
    std::vector<EVAR> plies;
    std::vector<bool> bad;               // per ply: the bad-move mark
    std::vector<PlyPosition> positions;  // per ply: the position it is played in
    int result = 0;                      // 0 unknown, 1 White won, 2 Black won, 3 draw
    std::uint32_t lineFlags = 0;
    int score = 0;
};

// Tag lines, the result (tag or text end), leading-comment options and moves up
// to maxPlies (negative: 1000). FOLIANTO_E_TAGLINE / FOLIANTO_E_FENTAG for bad tags,
// FOLIANTO_E_VARIANT for a Chess960 game.
Status parseBookLine(std::string_view text, int maxPlies, BookLine* out);

// The result a text ends in ("1-0" 1, "0-1" 2, "1/2" 3), else 0.
int resultFromTextEnd(std::string_view text);

// Plays a text's moves from the start position; false at the first word that is
// no legal move (DeleteBookMoves).
bool parseStrictLine(std::string_view text, BookLine* out);

// The position a game text reaches: tag lines ("[FEN" honoured) then moves from
// the start until a word that is no legal move.
bool setBoardFromGameText(chess::ChessPosition& board, std::string_view gameText);

// Text after the first line feed, or nullopt when there is none.
std::optional<std::string_view> gameTextOf(std::string_view positionText);
// Whether a position text belongs to a Chess960 game: a Variant tag naming it
// in the game text's tag lines, or castling rights by rook file in the FEN.
// The FEN alone cannot say so when the rooks stand outermost ("KQkq").
bool isChess960Position(std::string_view positionText);
// Whether a game text's tag lines hold a Variant tag naming Chess960.
bool namesChess960(std::string_view gameText);

}  // namespace zw::folianto
