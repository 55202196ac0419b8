/*
 * Turns a game's entries into main-line points with optional scores, then chooses which window of
 * them a view shows and how far its value axis reaches. read must run before scroll, because
 * scroll depends on current_ and the points. drawn uses the range that scroll picked.
 */
#include "zw/views/histogram_data.h"

#include <algorithm>
#include <cstdlib>

#include "zw/views/view_text.h"

namespace zw::views {

void HistogramData::read(IPartitur4* game) {
    points_.clear();
    current_ = -1;
    std::int32_t count = 0, cur = -1;
    if (game->Count(&count) != S_OK) count = 0;
    game->get_CurrentMoveIndex(&cur);
    int depth = 0;
    // Bracketed variations, even nested ones, are skipped by depth, so only depth-0 moves become
    // points. A failed Count gives no points, and a failed Moves ends the list there.
    for (std::int32_t ix = 0; ix < count; ++ix) {
        std::int32_t m = 0;
        if (game->Moves(ix, &m) != S_OK) break;
        if (isOpenMarker(m)) {
            ++depth;
            continue;
        }
        if (isCloseMarker(m)) {
            --depth;
            continue;
        }
        if (depth != 0) continue;
        HistogramPoint p;
        p.entry = ix;
        std::int16_t s = 0;
        // Zero is what a move without an engine judgement holds.
        if (game->get_Scores(ix, &s) == S_OK && s != -32767 && s != 0) p.score = s;
        points_.push_back(p);
    }
    if (cur >= 0) {
        std::int32_t ply = 0, start = 0;
        game->PlyNumber(cur, &ply);
        if (!points_.empty()) game->PlyNumber(points_.front().entry, &start);
        // The current entry's ply counted from the first point's ply, used as an index into
        // points_.
        current_ = ply - start;
    }
}

void HistogramData::scroll(int fit) {
    fit = std::max(fit, 4);
    const int quarter = fit / 4;
    const int cur = std::max(current_, 0);
    // Keeps the current ply at least a quarter of the window from either edge, with first_ on a
    // multiple of 10. With fit 40, cur 45 and first_ 0, want is 15, which rounds up to 20.
    if (cur > first_ + fit - quarter) {
        // The smallest multiple of 10 that puts the current ply a quarter inside.
        const int want = cur - (fit - quarter);
        first_ = (want + 9) / 10 * 10;
    } else if (cur < first_ + quarter) {
        // With first_ 20, cur 25 and quarter 10, (25-10)/10*10 gives 10.
        first_ = std::max(0, (cur - quarter) / 10 * 10);
    }
    int largest = 0;
    const int end = std::min<int>(static_cast<int>(points_.size()), first_ + fit);
    // Only scores inside the window decide the range. Once one reaches kWideRange no larger choice
    // exists, so the loop stops.
    for (int p = first_; p < end; ++p) {
        const auto& s = points_[static_cast<std::size_t>(p)].score;
        if (!s) continue;
        largest = std::max(largest, std::abs(*s));
        if (largest >= kWideRange) break;
    }
    range_ = largest > kNarrowRange ? kWideRange : kNarrowRange;
}

std::optional<int> HistogramData::drawn(int ply) const {
    if (ply < 0 || ply >= static_cast<int>(points_.size())) return std::nullopt;
    auto s = points_[static_cast<std::size_t>(ply)].score;
    if (!s) return s;
    // A score beyond the range is clamped to its edge, and its sign is flipped when seen from
    // Black.
    int v = std::clamp(*s, -range_, range_);
    return blackView_ ? -v : v;
}

}  // namespace zw::views
