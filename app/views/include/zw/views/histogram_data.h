#pragma once
// What the score histogram draws, without widgets: the main line's scores per
// ply from White's point of view, the plies in view and the vertical range.
#include <cstdint>
#include <optional>
#include <vector>

#include "zw/partitur/ipartitur.h"

namespace zw::views {

inline constexpr int kNarrowRange = 384;  // scores in centipawns
inline constexpr int kWideRange = 1152;

struct HistogramPoint {
    std::int32_t entry = -1;
    std::optional<int> score;  // none: the move has no engine score
};

class HistogramData {
  public:
    // Reads the main line; `currentPly` is the ply of the game's current move
    // (-1 before the first move).
    void read(IPartitur4* game);
    // Scrolls so the current ply stays in view and picks the range for the
    // plies shown. `fit` is how many plies the window holds.
    void scroll(int fit);
    void setBlackView(bool black) { blackView_ = black; }

    const std::vector<HistogramPoint>& points() const { return points_; }
    int firstPly() const { return first_; }
    int currentPly() const { return current_; }
    int range() const { return range_; }
    // The score drawn for a ply, clipped to the range, in the chosen point of view.
    std::optional<int> drawn(int ply) const;

  private:
    std::vector<HistogramPoint> points_;
    int first_ = 0;
    int current_ = -1;
    int range_ = kNarrowRange;
    bool blackView_ = false;
};

}  // namespace zw::views
