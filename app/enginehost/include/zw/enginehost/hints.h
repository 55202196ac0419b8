#pragma once
// The objects passed with view notifications. Each is a copy: views and the
// controller never hold pointers into an engine's records.
#include <cstdint>
#include <string>

#include "zw/engine/engine_records.h"

namespace zw {

struct Hint {
    virtual ~Hint() = default;
};

struct HintMove final : Hint {
    explicit HintMove(std::string m) : move(std::move(m)) {}
    std::string move;
};

// A main line with its score from White's point of view: the engine reports
// from the side to move, so a line for Black is negated once, here.
struct HintMainVar final : Hint {
    HintMainVar() = default;
    HintMainVar(const MAINVAR& l, bool blackToMove, bool isBook = false);

    MAINVAR line{};
    bool negated = false;  // the side to move was Black
    bool book = false;     // stands for a book move
};

struct HintNextMove final : Hint {
    int depth = 0;      // low byte of the packed depth
    int rootMoves = 0;  // high byte; 0 below 256
    int movesToGo = 0;
    EVAR move{};
};

struct HintChessMsg final : Hint {
    HintChessMsg() = default;
    HintChessMsg(std::int32_t i, std::int32_t a, std::int32_t b, std::string t)
        : id(i), p1(a), p2(b), text(std::move(t)) {}
    std::int32_t id = 0;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::string text;
};

// Negating -32768 overflows a 16-bit score; it stands for "mated" like -32767.
constexpr std::int16_t negateScore(std::int16_t s) {
    return s <= -32767 ? std::int16_t{32767} : static_cast<std::int16_t>(-s);
}

}  // namespace zw
