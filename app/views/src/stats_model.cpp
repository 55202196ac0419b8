/*
 * Keeps the engine output shown during a search: a capped history of every reported main line, and
 * a short list of the best line for each first move. Each row holds elapsed time, score, depth and
 * moves in SAN. It also accumulates raw engine text within a size bound. searchStarted sets the
 * time base that add measures from, add starts one itself if none is running, and clear forgets
 * everything.
 */
#include "zw/views/stats_model.h"

#include <algorithm>
#include <cstdio>

#include "zw/chess/notation.h"
#include "zw/views/view_text.h"

namespace zw::views {

std::string elapsedText(std::chrono::milliseconds elapsed) {
    const long long ms = std::max<long long>(0, elapsed.count());
    char buf[48];
    // Formats hours, minutes, seconds and tenths, so 3723456 ms gives 01:02:03.4. Negative
    // durations show as zero.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%lld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms / 100 % 10);
    return buf;
}

std::string lineText(const MAINVAR& line) {
    std::string out;
    // A length outside 0..MAINVAR_MAX_MOVES is clamped before bstvar is read.
    const int n = std::clamp<int>(line.vlen, 0, MAINVAR_MAX_MOVES);
    for (int i = 0; i < n; ++i) {
        if (!out.empty()) out += ' ';
        out += chess::moveToSan(line.bstvar[i]);
    }
    return out;
}

void StatsModel::searchStarted(std::chrono::steady_clock::time_point now) {
    start_ = now;
    started_ = true;
    // The lines restart with each search, but the history does not.
    lines_.clear();
}

void StatsModel::clear() {
    history_.clear();
    lines_.clear();
    started_ = false;
}

void StatsModel::add(const HintMainVar& hint, std::chrono::steady_clock::time_point now) {
    if (!started_) searchStarted(now);
    StatsRow row;
    row.time = elapsedText(std::chrono::duration_cast<std::chrono::milliseconds>(now - start_));
    row.score = scoreText(hint.line.score);
    row.depth = hint.line.depth;
    row.line = lineText(hint.line);
    row.hint = hint;
    history_.push_back(row);
    while (history_.size() > kHistoryRows) history_.pop_front();

    // The row of the same first move is replaced; else a free row, else the worst.
    const bool black = hint.negated;  // scores are White's: Black prefers the lowest
    auto better = [black](const StatsRow& a, const StatsRow& b) {
        return black ? a.hint.line.score < b.hint.line.score
                     : a.hint.line.score > b.hint.line.score;
    };
    // A line without moves never matches, so it takes a free row or the worst one.
    auto same = std::find_if(lines_.begin(), lines_.end(), [&](const StatsRow& r) {
        return hint.line.vlen > 0 && r.hint.line.vlen > 0 &&
               sameMove(r.hint.line.bstvar[0], hint.line.bstvar[0]);
    });
    if (same != lines_.end())
        *same = row;
    else if (static_cast<int>(lines_.size()) < lineCount_)
        lines_.push_back(row);
    else if (!lines_.empty())
        *std::min_element(lines_.begin(), lines_.end(),
                          [&](const StatsRow& a, const StatsRow& b) { return better(b, a); }) = row;
    // Sorts best first; the sort is stable, so equal scores keep their order.
    std::stable_sort(lines_.begin(), lines_.end(), better);
}

bool EngineOutputText::append(const std::string& text) {
    static const std::string kClear = "\x1b[2J";
    bool kept = true;
    std::string rest = text;
    // The last ANSI erase-display sequence drops all text before it, including earlier parts of
    // this same chunk.
    if (const auto at = rest.rfind(kClear); at != std::string::npos) {
        text_.clear();
        rest = rest.substr(at + kClear.size());
        kept = false;
    }
    text_ += rest;
    if (text_.size() > bound_) {
        // Cut at a line start so no half line remains.
        std::size_t cut = text_.size() - bound_;
        const auto nl = text_.find('\n', cut);
        // With a bound of 100 and 130 characters, cut starts at 30, and a newline at 42 makes it
        // 43. Without a newline, exactly the excess goes. The return value is false whenever
        // earlier text was dropped.
        cut = nl == std::string::npos ? cut : nl + 1;
        text_.erase(0, cut);
        kept = false;
    }
    return kept;
}

}  // namespace zw::views
