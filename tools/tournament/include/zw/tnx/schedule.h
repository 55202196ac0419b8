#pragma once
// Who plays whom, and with which colour, for every game of a match. A game is
// named by its number from 0; the pairing is a pure function of that number, so
// games can run in parallel and a saved match resumes at any game.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zw::tnx {

enum class ScheduleType : std::int32_t {
    RoundRobin = 0,
    OneAgainstAll = 1,
    RoundRobinOneColour = 2,
};

const char* scheduleTypeText(ScheduleType type);

struct Pairing {
    int white = 0;
    int black = 0;
    bool operator==(const Pairing&) const = default;
};

class Schedule {
  public:
    // False (and the schedule empty) for fewer than 2 engines, no cycle, or
    // games per encounter other than 1 or 2.
    bool initialise(ScheduleType type, int engines, int cycles, int gamesPerEncounter = 2);

    ScheduleType type() const { return type_; }
    int engines() const { return engines_; }
    int cycles() const { return cycles_; }
    int gamesPerCycle() const { return static_cast<int>(order_.size()); }
    std::int64_t totalGames() const { return std::int64_t{gamesPerCycle()} * cycles_; }

    Pairing pairing(std::int64_t game) const;
    int cycleOf(std::int64_t game) const;      // from 0
    int gameInCycle(std::int64_t game) const;  // from 0
    bool firstOfCycle(std::int64_t game) const { return gameInCycle(game) == 0; }

  private:
    ScheduleType type_ = ScheduleType::RoundRobin;
    int engines_ = 0;
    int cycles_ = 0;
    std::vector<Pairing> order_;
};

}  // namespace zw::tnx
