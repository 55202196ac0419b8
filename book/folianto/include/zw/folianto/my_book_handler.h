#pragma once
// The own book format (".bk"): every handler operation over CBook.
#include <memory>
#include <vector>

#include "zw/book/book.h"
#include "zw/chess/position.h"
#include "zw/folianto/book_handler.h"

namespace zw::folianto {

// Keys of the board's position as a book of this revision stores them.
book::PositionKey bookKeyOf(const book::CBook& book, const chess::ChessPosition& board);

class CMyBookHandler : public CBookHandler {
  public:
    ~CMyBookHandler() override;

    Status deleteLine(int index, std::string_view gameText) override;
    Status addLine(int index, std::string_view gameText, int maxPlies, bool learning) override;
    Status getMoves(int index, std::string_view positionText, int max, MoveRecords& out) override;
    Status putMoves(int index, std::string_view positionText,
                    std::span<const INTERNAL_MOVES> moves) override;
    Status create(const std::string& file, std::string_view format, int* index) override;
    Status close(int index) override;
    Status open(const std::string& file, std::uint32_t flags, int* index) override;
    Status getProperty(int index, std::string_view key, std::string* value) override;
    Status putProperty(int index, std::string_view key, const std::string& value) override;
    Status summary(const std::string& file, std::string* text) override;
    Status updateMovesByText(int index, std::string_view positionText,
                             std::string_view moveList) override;

    book::CBook* bookAt(int index);

  private:
    // The position a request names: FEN, or for books below revision "3" the game
    // after the line feed.
    Status setBoard(book::CBook& b, std::string_view positionText, chess::ChessPosition& board);
    OpenBooks<book::CBook> books_;
};

}  // namespace zw::folianto
