#pragma once
// Match figures: per-engine tallies, the results matrix, and the figures engine
// testers read (Elo difference with its 95% margin, likelihood of superiority,
// and the sequential probability ratio test).
#include <cstdint>
#include <string>
#include <vector>

namespace zw::tnx {

enum class GameResult : std::int32_t { None = 0, WhiteWins = 1, BlackWins = 2, Draw = 3 };

const char* resultText(GameResult r);  // "*", "1-0", "0-1", "1/2-1/2"

struct EngineTally {
    std::int32_t whiteWins = 0, blackWins = 0, draws = 0, aborts = 0, played = 0;
    int wins() const { return whiteWins + blackWins; }
    double score() const { return wins() + draws / 2.0; }
    // (wins x 100 + draws x 50) / counted games; 0 when none counted.
    double winPercent() const;
};

class Standings {
  public:
    void reset(int engines);
    int engines() const { return static_cast<int>(tally_.size()); }
    void record(int white, int black, GameResult result);

    const EngineTally& tally(int engine) const { return tally_[static_cast<std::size_t>(engine)]; }
    EngineTally& tally(int engine) { return tally_[static_cast<std::size_t>(engine)]; }
    // Half points of `row` against `column`.
    std::int32_t halfPoints(int row, int column) const;
    void setHalfPoints(int row, int column, std::int32_t v);
    double total(int engine) const;

    // The log's statistics text: tallies, then the crosstable.
    std::string text(const std::vector<std::string>& names) const;

  private:
    std::vector<EngineTally> tally_;
    std::vector<std::int32_t> matrix_;
};

// Wins, losses and draws of one side of a two-party comparison.
struct Wld {
    std::int64_t wins = 0, losses = 0, draws = 0;
    std::int64_t games() const { return wins + losses + draws; }
};

struct EloEstimate {
    bool valid = false;  // false without games or with a score of 0 or 1
    double diff = 0;     // Elo difference
    double margin = 0;   // half the 95% interval
    double los = 0;      // likelihood of superiority, 0..1
    double score = 0;    // 0..1
};
EloEstimate estimateElo(const Wld& r);

struct SprtSetup {
    double elo0 = 0, elo1 = 5, alpha = 0.05, beta = 0.05;
    double lowerBound() const;  // ln(beta / (1 - alpha))
    double upperBound() const;  // ln((1 - beta) / alpha)
};
// Log-likelihood ratio of H1 (elo1) against H0 (elo0), by the normal
// approximation of the trinomial score; 0 while a result kind is missing.
double sprtLlr(const Wld& r, const SprtSetup& s);
enum class SprtDecision { Continue, AcceptH0, AcceptH1 };
SprtDecision sprtDecision(double llr, const SprtSetup& s);

// Progress lines as engine testers' scripts parse them.
std::string scoreLine(const std::string& a, const std::string& b, const Wld& r);
std::string eloLine(const Wld& r);
std::string sprtLine(const Wld& r, const SprtSetup& s);

}  // namespace zw::tnx
