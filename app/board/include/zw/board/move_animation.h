#pragma once
// The path and timing of an animated move, apart from the widget that runs it.
#include <QPointF>
#include <vector>

#include "zw/board/board_layout.h"

namespace zw::board {

inline constexpr int kMaxAnimationMs = 1000;

// Centres the piece passes: a knight goes along its file to the target rank,
// then along the rank; everything else in a straight line.
std::vector<QPointF> movePath(const BoardLayout& layout, int from, int to, bool knight);

// Duration in ms for a path of `pixels` at `speed` (0 slow .. 100): 0 above 90
// (no animation); below 50 each pixel waits 50 - speed ms; capped at a second.
int animationMs(qreal pixels, int speed);

qreal pathLength(const std::vector<QPointF>& path);
QPointF pointAlong(const std::vector<QPointF>& path, qreal t);

}  // namespace zw::board
