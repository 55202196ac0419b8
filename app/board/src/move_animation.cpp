/*
 * Computes a moving piece's slide. movePath gives the centres to pass through, animationMs the
 * duration, and pointAlong the point a fraction t of the way along the path, measured by length.
 */
#include "zw/board/move_animation.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace zw::board {

std::vector<QPointF> movePath(const BoardLayout& l, int from, int to, bool knight) {
    std::vector<QPointF> path{l.centre(from)};
    // A knight first runs along its own file to the target's rank. From g1 (6) to f3 (21) the
    // corner is (21/8)*8 + 6%8 = 22, which is g3.
    if (knight) path.push_back(l.centre((to / 8) * 8 + from % 8));
    path.push_back(l.centre(to));
    return path;
}

int animationMs(qreal pixels, int speed) {
    // Speeds above 90 are instant. At speed 50 over 100 pixels the slide takes 60 + 120 + 0 = 180
    // ms.
    if (speed > 90) return 0;
    // Fast settings still travel visibly; slow ones wait per pixel as asked.
    double ms = 60.0 + 3.0 * (90 - speed) + pixels * std::max(0, 50 - speed);
    return static_cast<int>(std::min<double>(ms, kMaxAnimationMs));
}

qreal pathLength(const std::vector<QPointF>& path) {
    qreal len = 0;
    for (std::size_t i = 1; i < path.size(); ++i) len += QLineF(path[i - 1], path[i]).length();
    return len;
}

QPointF pointAlong(const std::vector<QPointF>& path, qreal t) {
    if (path.empty()) return {};
    qreal left = std::clamp<qreal>(t, 0, 1) * pathLength(path);
    for (std::size_t i = 1; i < path.size(); ++i) {
        qreal seg = QLineF(path[i - 1], path[i]).length();
        // A zero-length segment is passed over, so the division never sees zero.
        if (left <= seg && seg > 0) return path[i - 1] + (path[i] - path[i - 1]) * (left / seg);
        left -= seg;
    }
    return path.back();
}

}  // namespace zw::board
