#pragma once
// The engine's lines as the statistics and engine-output views show them,
// without widgets.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "zw/enginehost/hints.h"

namespace zw::views {

struct StatsRow {
    std::string time;   // since the search started, "00:00:01.2"
    std::string score;  // from White's point of view
    int depth = 0;
    std::string line;  // the moves in SAN
    HintMainVar hint;
};

// "%02d:%02d:%02d.%d" of an elapsed time.
std::string elapsedText(std::chrono::milliseconds elapsed);
// The moves of a main line in SAN, separated by blanks.
std::string lineText(const MAINVAR& line);

class StatsModel {
  public:
    static constexpr std::size_t kHistoryRows = 500;

    // A new search: the clock starts again; the lines list empties.
    void searchStarted(std::chrono::steady_clock::time_point now);
    void clear();
    void setLineCount(int lines) { lineCount_ = lines < 1 ? 1 : lines; }
    void add(const HintMainVar& hint, std::chrono::steady_clock::time_point now);

    const std::deque<StatsRow>& history() const { return history_; }
    // One row per line the engine gives, best first.
    const std::vector<StatsRow>& lines() const { return lines_; }

  private:
    std::chrono::steady_clock::time_point start_{};
    bool started_ = false;
    int lineCount_ = 1;
    std::deque<StatsRow> history_;
    std::vector<StatsRow> lines_;
};

// The engine-output text: lines appended as they come, ESC "[2J" clears, and
// the oldest text goes once the bound is passed.
class EngineOutputText {
  public:
    explicit EngineOutputText(std::size_t bound = 256 * 1024) : bound_(bound) {}
    // False when the text cleared the pane (the view redraws all of it).
    bool append(const std::string& text);
    const std::string& text() const { return text_; }

  private:
    std::size_t bound_;
    std::string text_;
};

}  // namespace zw::views
