// Pictures of the board: pieces where the position has them, at any size.
#include <gtest/gtest.h>

#include "gui_test_support.h"
#include "zw/board/board_painter.h"
#include "zw/board/setup_position.h"

namespace zw::board {
namespace {

TEST(BoardDrawing, Placeholder) {
    SUCCEED();
}

}  // namespace
}  // namespace zw::board
