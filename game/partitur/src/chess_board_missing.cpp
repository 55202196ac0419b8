/*
 * Stands in for the chess-core board factory and throws std::logic_error when called.
 */
#include <stdexcept>

#include "zw/partitur/board.h"

namespace zw {
std::unique_ptr<Board> makeChessBoard() {
    throw std::logic_error("chess core not built");
}
}  // namespace zw
