#pragma once
// One book format behind the service: opens, reads and (for the own format)
// changes the books of that format. A handler owns its open books in an array
// indexed by book index; a freed index is reused by the next open.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zw/folianto/book_moves.h"
#include "zw/status.h"

namespace zw::folianto {

// The books a handler has open, by index; a freed index is reused by the next add.
template <class Book>
class OpenBooks {
  public:
    // The index the book gets.
    int add(std::unique_ptr<Book> book) {
        for (std::size_t i = 0; i < books_.size(); ++i) {
            if (!books_[i]) {
                books_[i] = std::move(book);
                return static_cast<int>(i);
            }
        }
        books_.push_back(std::move(book));
        return static_cast<int>(books_.size() - 1);
    }
    // Null when no book is open under the index.
    Book* at(int index) const {
        return index >= 0 && index < static_cast<int>(books_.size()) ? books_[index].get()
                                                                     : nullptr;
    }
    // Removes the book from the table; null when no book is open under the index.
    std::unique_ptr<Book> take(int index) {
        if (!at(index)) return nullptr;
        return std::move(books_[index]);
    }
    template <class F>
    void forEach(F f) {
        for (auto& b : books_)
            if (b) f(*b);
    }

  private:
    std::vector<std::unique_ptr<Book>> books_;
};

class CBookHandler {
  public:
    virtual ~CBookHandler() = default;

    virtual Status deleteLine(int index, std::string_view gameText) { return E_NOTIMPL; }
    virtual Status addLine(int index, std::string_view gameText, int maxPlies, bool learning) {
        return E_NOTIMPL;
    }
    // Up to `max` moves of the position (FEN, or FEN, line feed and game text).
    virtual Status getMoves(int index, std::string_view positionText, int max,
                            MoveRecords& out) = 0;
    virtual Status putMoves(int index, std::string_view positionText,
                            std::span<const INTERNAL_MOVES> moves) {
        return E_NOTIMPL;
    }
    virtual Status create(const std::string& file, std::string_view format, int* index) {
        return E_NOTIMPL;
    }
    virtual Status close(int index) = 0;
    virtual Status open(const std::string& file, std::uint32_t flags, int* index) = 0;
    virtual Status getProperty(int index, std::string_view key, std::string* value) = 0;
    virtual Status putProperty(int index, std::string_view key, const std::string& value) {
        return E_NOTIMPL;
    }
    virtual Status summary(const std::string& file, std::string* text) = 0;
    virtual Status updateMovesByText(int index, std::string_view positionText,
                                     std::string_view moveList) {
        return E_NOTIMPL;
    }
    virtual int isInformationBook(int index) { return 0; }
};

// Scores by move order for m moves of priority above 2 (m = 2..7); empty otherwise.
std::span<const int> moveOrderScores(int m);
// Replaces the scores of the first records as the move-order rule says.
void applyMoveOrderScores(MoveRecords& moves);

}  // namespace zw::folianto
