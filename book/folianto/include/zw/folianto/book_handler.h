#pragma once
// One book format behind the service: opens, reads and (for the own format)
// changes the books of that format. A handler owns its open books in an array
// indexed by book index; a freed index is reused by the next open.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zw/folianto/book_moves.h"
#include "zw/status.h"

namespace zw::folianto {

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
