#include <gtest/gtest.h>
TEST(BoardLogic, Placeholder) {
    SUCCEED();
}
