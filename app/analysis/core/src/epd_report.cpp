/*
 * Judges engine answers against EPD best-move or avoid-move lists, times how long an answer stays
 * right, and writes results into EPD records and a plain-text suite summary. SolveClock::report
 * feeds each answer through solves. annotate and SuiteSummary turn finished PositionResults into
 * the acs, ce and pv fields and into totals and a time matrix, all rounded by roundedSeconds so
 * the record and the summary agree.
 */
#include "zw/analysis/epd_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "zw/atomic_file.h"

namespace zw::analysis {

// Best moves decide when any are listed; avoid moves count only when there are no best moves, and
// then every other move solves. An empty answer, or a record with neither list, never solves.
bool solves(const epd::ScoredMoves& m, const std::string& squares) {
    if (squares.empty()) return false;
    auto has = [&](const std::vector<std::string>& v) {
        return std::find(v.begin(), v.end(), squares) != v.end();
    };
    if (!m.best.empty()) return has(m.best);
    if (!m.avoid.empty()) return !has(m.avoid);
    return false;
}

// The solve time is the start of the current unbroken run of solving answers: right, wrong, right
// at 2000, 3000 and 5000 ms ends with 5000.
void SolveClock::report(const std::string& squares, long long elapsedMs) {
    if (!solves(moves_, squares))
        solvedAt_.reset();
    else if (!solvedAt_)
        solvedAt_ = elapsedMs;
}

// Rounds half up: 1499 ms gives 1 and 1500 ms gives 2.
long long roundedSeconds(long long ms) {
    return (ms + 500) / 1000;
}

// An unsolved result removes acs so no earlier time stays behind; ce and pv are only replaced when
// the result has them.
void annotate(epd::Record& record, const PositionResult& r) {
    if (r.solved)
        record.set("acs", {std::to_string(roundedSeconds(r.solveMs))});
    else
        record.remove("acs");
    if (r.ce) record.set("ce", {std::to_string(*r.ce)});
    if (!r.pv.empty()) record.set("pv", r.pv);
}

int SuiteSummary::solved() const {
    return static_cast<int>(
        std::count_if(results.begin(), results.end(), [](const auto& r) { return r.solved; }));
}

long long SuiteSummary::solvedSeconds() const {
    long long s = 0;
    for (const auto& r : results)
        if (r.solved) s += roundedSeconds(r.solveMs);
    return s;
}

std::string summaryText(const SuiteSummary& s) {
    std::string out = "Final result of EPD analysis\n\n";
    out += "Engine: " + s.engine + "\n";
    out += "Analyzed " + std::to_string(s.positions()) + " positions of which " +
           std::to_string(s.solved()) + " were solved.\n";
    out += "Total time for the solved positions " + std::to_string(s.solvedSeconds()) +
           " seconds.\n\n";
    out += "Time to solve matrix (all times in seconds).\n";
    out += "\t1\t2\t3\t4\t5\t6\t7\t8\t9\t0\n";
    char buf[32];
    // Rows of ten, each labelled with its first position's 1-based number: 23 results give rows 1,
    // 11 and 21, the last ending after three entries.
    for (std::size_t i = 0; i < s.results.size(); ++i) {
        if (i % 10 == 0) {
            std::snprintf(buf, sizeof buf, "%3zu", i + 1);
            out += buf;
        }
        const auto& r = s.results[i];
        out += r.solved ? "\t" + std::to_string(roundedSeconds(r.solveMs)) : std::string("\t-");
        if (i % 10 == 9 || i + 1 == s.results.size()) out += '\n';
    }
    return out;
}

// Names the file beside the suite as stem-results-YYYYmmdd-HHMMSS.txt, stamped in local time.
std::filesystem::path summaryPath(const std::filesystem::path& suite,
                                  std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return suite.parent_path() / (suite.stem().string() + "-results-" + stamp + ".txt");
}

Status writeSummary(const std::filesystem::path& path, const SuiteSummary& summary) {
    return writeFileAtomically(path, summaryText(summary));
}

}  // namespace zw::analysis
