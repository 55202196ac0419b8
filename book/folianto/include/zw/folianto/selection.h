#pragma once
// Picking one book move: the selection parameters, the random source, the ranking
// and the three distributions, and the learning adjustment. Pure functions over
// move records; the service does the gathering and the learning-book I/O.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "zw/folianto/book_moves.h"
#include "zw/status.h"

namespace zw::folianto {

struct SelectionParams {
    int prioritySelect = 1;  // bit 0 book order, bit 1 top priority only
    int minSelectPriority = 3;
    int variation = 50;
    int learningStrength = 50;
    int distribution = 0;  // 0 uniform, 1 by score with learning, 2 by times played
    int maxLearningDepth = 30;

    bool bookOrder() const { return (prioritySelect & 1) != 0; }
    bool topPriorityOnly() const { return (prioritySelect & 2) != 0; }

    // By key (case-insensitive): E_FAIL for an unknown key or a value out of range,
    // and nothing changes. "LearningBookFile" is the service's and not handled here.
    Status get(std::string_view key, std::string* value) const;
    Status put(std::string_view key, std::string_view value);
};

// Uniform values 0..32767, seeded once.
class Random15 {
  public:
    explicit Random15(std::uint32_t seed) : engine_(seed) {}
    void seed(std::uint32_t s) { engine_.seed(s); }
    int next() { return static_cast<int>(engine_() >> 17); }

  private:
    std::mt19937 engine_;
};

// The seed of a new service object: milliseconds since system start / 10.
std::uint32_t bootTimeSeed();

enum class LearningMode { Replace, Add };

// What the adjustment found: whether the learning book's moves must be written
// back with priority 3 (the reset rule).
struct LearningOutcome {
    bool applied = false;
    bool resetWritten = false;
};

// The learning adjustment over `list` with the moves `learned` read from the
// learning book of the side to move. `learned` is changed by the reset rule (all
// priorities 3, explicit); the caller writes them back when resetWritten is set.
// Preconditions (book open, Distribution 1, two moves, strength >= 1) are checked.
LearningOutcome applyLearning(MoveRecords& list, MoveRecords& learned, bool blackToMove,
                              const SelectionParams& p, LearningMode mode);

// Learning value for own and opposing wins: clamp(10*own - 10*opp, +-200) * strength/100.
int learningValue(int own, int opp, int strength);

// Prepares a gathered move for selection: a missing score becomes its sscore or 0,
// then 32 * priority is added.
void scoreForSelection(INTERNAL_MOVES& m);

struct Choice {
    int chosen = -1;          // index into the ranked list, -1: no move
    int candidates = 0;       // c
    MoveRecords ranked;       // the kept moves, sorted
};

// Steps 1 to 7 of choosing. `learn` runs the learning adjustment in replace mode
// (may be empty).
Choice chooseBookMove(MoveRecords moves, const SelectionParams& p, Random15& rng,
                      const std::function<void(MoveRecords&)>& learn);

// The result text: the chosen move's SAN, then the other candidates' SAN, each on
// its own line.
std::string choiceText(const Choice& c);

// The walk shared by distributions 1 and 2 with t already drawn.
int weightedWalk(const std::vector<int>& weights, long long t);

}  // namespace zw::folianto
