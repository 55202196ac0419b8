/*
 * Keeps match standings and turns win-loss-draw counts into the reported statistics.
 * Standings::record updates per-engine tallies and a square cross table of half points, which
 * reset must size first; text prints both. estimateElo, sprtLlr and sprtDecision work on a Wld
 * count and feed scoreLine, eloLine and sprtLine, which format one line each.
 */
#include "zw/tnx/statistics.h"

#include <cmath>
#include <cstdio>

namespace zw::tnx {

const char* resultText(GameResult r) {
    switch (r) {
        case GameResult::WhiteWins:
            return "1-0";
        case GameResult::BlackWins:
            return "0-1";
        case GameResult::Draw:
            return "1/2-1/2";
        default:
            return "*";
    }
}

double EngineTally::winPercent() const {
    const int counted = played - aborts;
    // Aborted games are left out and a draw counts half: 10 played, 2 aborted, 3 wins and 2 draws
    // give (300 + 100) / 8 = 50.
    return counted > 0 ? (wins() * 100.0 + draws * 50.0) / counted : 0.0;
}

void Standings::reset(int engines) {
    tally_.assign(static_cast<std::size_t>(engines), {});
    // Row-major engines × engines cells, each holding the half points the row engine took from the
    // column engine.
    matrix_.assign(static_cast<std::size_t>(engines) * static_cast<std::size_t>(engines), 0);
}

std::int32_t Standings::halfPoints(int row, int column) const {
    return matrix_[static_cast<std::size_t>(row * engines() + column)];
}

void Standings::setHalfPoints(int row, int column, std::int32_t v) {
    matrix_[static_cast<std::size_t>(row * engines() + column)] = v;
}

double Standings::total(int engine) const {
    std::int64_t half = 0;
    for (int j = 0; j < engines(); ++j) half += halfPoints(engine, j);
    return static_cast<double>(half) / 2.0;
}

void Standings::record(int white, int black, GameResult result) {
    auto& w = tally(white);
    auto& b = tally(black);
    auto add = [&](int row, int col, int half) {
        // Counts are in half points, so a win adds 2 to the winner's cell and a draw adds 1 to
        // each side's cell.
        setHalfPoints(row, col, halfPoints(row, col) + half);
    };
    switch (result) {
        case GameResult::None:
            // A game without a result counts as an abort for both engines but still as played.
            ++w.aborts;
            ++b.aborts;
            break;
        case GameResult::WhiteWins:
            // Wins are counted by colour for the winner only; the loser's tally changes only in
            // played.
            ++w.whiteWins;
            add(white, black, 2);
            break;
        case GameResult::BlackWins:
            ++b.blackWins;
            add(black, white, 2);
            break;
        case GameResult::Draw:
            ++w.draws;
            ++b.draws;
            add(white, black, 1);
            add(black, white, 1);
            break;
    }
    ++w.played;
    ++b.played;
}

std::string Standings::text(const std::vector<std::string>& names) const {
    std::string out;
    char buf[512];
    auto nameOf = [&](int i) {
        return i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : "?";
    };
    // Columns are tab separated, with names padded to 20 characters.
    std::snprintf(buf, sizeof buf, "\n%-20s\t%c Win\tScore\tWht win\tBlk win\tDraws\tAborts\n",
                  "Engines", '%');
    out += buf;
    for (int i = 0; i < engines(); ++i) {
        const auto& t = tally(i);
        std::snprintf(buf, sizeof buf, "%-20s\t%.1f %%\t%.1f\t%d\t%d\t%d\t%d\n", nameOf(i).c_str(),
                      t.winPercent(), t.score(), t.whiteWins, t.blackWins, t.draws, t.aborts);
        out += buf;
    }
    out += "\nCrossTable\n";
    std::snprintf(buf, sizeof buf, "%-20s\t", "");
    out += buf;
    for (int i = 0; i < engines(); ++i) {
        std::snprintf(buf, sizeof buf, " %02d ", i + 1);
        out += buf;
    }
    out += '\n';
    for (int i = 0; i < engines(); ++i) {
        std::snprintf(buf, sizeof buf, "%-20s\t", nameOf(i).c_str());
        out += buf;
        for (int j = 0; j < engines(); ++j) {
            if (i == j) {
                out += "    ";
                continue;
            }
            // Every cell off the diagonal shows the row engine's half points divided by 2.
            std::snprintf(buf, sizeof buf, "%2.1f ", halfPoints(i, j) / 2.0);
            out += buf;
        }
        out += '\n';
    }
    return out;
}

namespace {

double eloOfScore(double s) {
    // Logistic Elo of a score: 0.75 gives -400 × log10(1/3), about 190.8. s must lie strictly
    // between 0 and 1.
    return -400.0 * std::log10(1.0 / s - 1.0);
}

// Inverse of the standard normal distribution function (Acklam's rational
// approximation refined by one Newton step): accurate far beyond what a match needs.
double normalQuantile(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                               -2.759285104469687e+02, 1.383577518672690e+02,
                               -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                               -1.556989798598866e+02, 6.680131188771972e+01,
                               -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                               -2.400758277161838e+00, -2.549732539343734e+00,
                               4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    double x;
    // The two tails and the central band use different rational fits. The upper tail mirrors the
    // lower one, using 1 - p and a sign flip.
    if (p < 0.02425) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p > 1 - 0.02425) {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    // The correction step uses the gap between the exact normal distribution at x, computed with
    // erfc, and p.
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

}  // namespace

EloEstimate estimateElo(const Wld& r) {
    EloEstimate e;
    const double n = static_cast<double>(r.games());
    if (n <= 0) return e;
    const double w = r.wins / n, l = r.losses / n, d = r.draws / n;
    e.score = w + d / 2;
    if (r.wins + r.losses > 0)
        e.los = 0.5 * (1 + std::erf((r.wins - r.losses) /
                                    std::sqrt(2.0 * static_cast<double>(r.wins + r.losses))));
    else
        e.los = 0.5;
    // A score of 0 or 1 has no finite Elo, so the estimate stays invalid with only score and los
    // set.
    if (e.score <= 0 || e.score >= 1) return e;
    // Per-game variance of the score; dividing by n gives the squared standard error of the mean
    // score.
    const double var = w * std::pow(1 - e.score, 2) + l * std::pow(0 - e.score, 2) +
                       d * std::pow(0.5 - e.score, 2);
    const double dev = std::sqrt(var / n);
    // The 0.975 quantile, about 1.96, gives a two-sided 95% interval.
    const double z = normalQuantile(0.975);
    // Clamping keeps both bounds inside (0, 1), so eloOfScore stays finite.
    const double hi = std::min(e.score + z * dev, 1 - 1e-9);
    const double lo = std::max(e.score - z * dev, 1e-9);
    e.diff = eloOfScore(e.score);
    // Half the Elo width of the interval, since the Elo scale is not symmetric about the score.
    e.margin = (eloOfScore(hi) - eloOfScore(lo)) / 2;
    e.valid = true;
    return e;
}

double SprtSetup::lowerBound() const {
    // With alpha and beta both 0.05, the bounds are ln(0.05/0.95) ≈ -2.94 and +2.94.
    return std::log(beta / (1 - alpha));
}
double SprtSetup::upperBound() const {
    return std::log((1 - beta) / alpha);
}

double sprtLlr(const Wld& r, const SprtSetup& s) {
    // Returns 0 until wins, losses and draws have each occurred at least once.
    if (r.wins == 0 || r.losses == 0 || r.draws == 0) return 0;
    const double n = static_cast<double>(r.games());
    const double w = r.wins / n, d = r.draws / n;
    const double score = w + d / 2;
    // Variance of one game's score from the win and draw shares, since the mean squared score is w
    // + d/4.
    const double var = (w + d / 4) - score * score;
    if (var <= 0) return 0;
    const double s0 = 1 / (1 + std::pow(10, -s.elo0 / 400));
    const double s1 = 1 / (1 + std::pow(10, -s.elo1 / 400));
    // Normal approximation of the log-likelihood ratio between the scores expected at elo0 and at
    // elo1.
    return (s1 - s0) * (2 * score - s0 - s1) / (2 * var / n);
}

SprtDecision sprtDecision(double llr, const SprtSetup& s) {
    // The upper bound is checked first, so it wins when both tests could hold.
    if (llr >= s.upperBound()) return SprtDecision::AcceptH1;
    if (llr <= s.lowerBound()) return SprtDecision::AcceptH0;
    return SprtDecision::Continue;
}

std::string scoreLine(const std::string& a, const std::string& b, const Wld& r) {
    const double n = static_cast<double>(r.games());
    const double score = n > 0 ? (r.wins + r.draws / 2.0) / n : 0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "Score of %s vs %s: %lld - %lld - %lld  [%.3f] %lld", a.c_str(),
                  b.c_str(), static_cast<long long>(r.wins), static_cast<long long>(r.losses),
                  static_cast<long long>(r.draws), score, static_cast<long long>(r.games()));
    return buf;
}

std::string eloLine(const Wld& r) {
    const EloEstimate e = estimateElo(r);
    char buf[160];
    if (e.valid)
        std::snprintf(buf, sizeof buf, "Elo difference: %.1f +/- %.1f, LOS: %.1f %%", e.diff,
                      e.margin, e.los * 100);
    else
        std::snprintf(buf, sizeof buf, "Elo difference: %s +/- nan, LOS: %.1f %%",
                      e.score >= 1 ? "inf" : (e.score <= 0 && r.games() ? "-inf" : "nan"),
                      e.los * 100);
    return buf;
}

std::string sprtLine(const Wld& r, const SprtSetup& s) {
    const double llr = sprtLlr(r, s);
    // Progress is the llr as a share of the bound it is heading toward: with bounds ±2.94, an llr
    // of -1.47 shows -50%.
    const double bound = llr >= 0 ? s.upperBound() : -s.lowerBound();
    char buf[160];
    std::snprintf(buf, sizeof buf, "SPRT: llr %.3g (%.1f%%), lbound %.3g, ubound %.3g", llr,
                  bound != 0 ? llr / bound * 100 : 0.0, s.lowerBound(), s.upperBound());
    return buf;
}

}  // namespace zw::tnx
