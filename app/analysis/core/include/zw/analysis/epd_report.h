#pragma once
// Judging an engine's answers to a test position, the operations written back
// into the record, and the summary of a suite.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zw/epd/epd.h"
#include "zw/epd/epd_moves.h"
#include "zw/status.h"

namespace zw::analysis {

// Solved: the engine's move is one of the best moves, or, without best moves,
// none of the moves to avoid. Records with neither are not scored.
bool solves(const epd::ScoredMoves& moves, const std::string& squares);

// The time of solution follows the engine's reports: the first report of a run
// of solving reports counts; a report that does not solve starts over.
class SolveClock {
  public:
    explicit SolveClock(epd::ScoredMoves moves) : moves_(std::move(moves)) {}
    void report(const std::string& squares, long long elapsedMs);
    std::optional<long long> solvedAtMs() const { return solvedAt_; }
    const epd::ScoredMoves& moves() const { return moves_; }

  private:
    epd::ScoredMoves moves_;
    std::optional<long long> solvedAt_;
};

struct PositionResult {
    std::string id;       // "id", else the line number
    bool scored = false;  // has bm or am
    bool solved = false;
    long long solveMs = 0;        // when solved
    std::string move;             // the engine's move, SAN; empty when it gave none
    std::optional<int> ce;        // from the side to move
    std::vector<std::string> pv;  // SAN
};

// acs (seconds, rounded; only when solved), ce and pv, replacing earlier ones.
void annotate(epd::Record& record, const PositionResult& result);

struct SuiteSummary {
    std::string engine;
    std::vector<PositionResult> results;
    int positions() const { return static_cast<int>(results.size()); }
    int solved() const;
    long long solvedSeconds() const;  // sum of the rounded solving times
};

// The report: totals, then the time-to-solve matrix ten positions a row.
std::string summaryText(const SuiteSummary& summary);

// Beside the suite, named after it and the time, so runs never overwrite each
// other: "wac-results-20261213-235501.txt".
std::filesystem::path summaryPath(const std::filesystem::path& suite,
                                  std::chrono::system_clock::time_point when);
Status writeSummary(const std::filesystem::path& path, const SuiteSummary& summary);

long long roundedSeconds(long long ms);

}  // namespace zw::analysis
