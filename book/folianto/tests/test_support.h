/*
 * Shared helpers for the folianto tests: the start-position FEN, a builder for a single move
 * record with priority and score set, and a scratch directory emptied for each caller under the
 * test binary folder.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "zw/chess/position.h"
#include "zw/folianto/book_moves.h"
#include "zw/folianto/game_text.h"

namespace zw::folianto::test {

inline constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A record for a move of the position (SAN or coordinates).
inline INTERNAL_MOVES record(std::string_view san, int priority, int score,
                             std::string_view fen = kStartFen) {
    chess::ChessPosition board;
    // Failures here are non-fatal: a bad FEN or move only marks the test failed, and the record
    // then keeps its default move.
    EXPECT_TRUE(setBoardFromFen(board, fen));
    const auto m = moveOfText(board, san);
    EXPECT_TRUE(m.has_value()) << san;
    INTERNAL_MOVES r;
    if (m) r.move = *m;
    r.priority = priority;
    r.score = score;
    // Marks both priority and score as set, so both fields are read from the record.
    r.present = kHasPriority | kHasScore;
    return r;
}

// A fresh directory under the test binary folder.
inline std::filesystem::path scratchDir(const std::string& name) {
    const auto dir = std::filesystem::path(ZW_TEST_BIN_DIR) / "folianto_scratch" / name;
    // Removing first empties any files an earlier run left under the same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace zw::folianto::test
