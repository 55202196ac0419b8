/*
 * Builds the pairing order for one cycle of a match and maps a running game number onto it.
 * initialise clears any previous schedule first, so a rejected call leaves it empty. pairing,
 * cycleOf and gameInCycle then divide the game number by the cycle length.
 */
#include "zw/tnx/schedule.h"

namespace zw::tnx {

const char* scheduleTypeText(ScheduleType type) {
    switch (type) {
        case ScheduleType::RoundRobin:
            return "Round robin";
        case ScheduleType::OneAgainstAll:
            return "One against all";
        case ScheduleType::RoundRobinOneColour:
            return "Round robin one color";
    }
    return "?";
}

bool Schedule::initialise(ScheduleType type, int engines, int cycles, int gamesPerEncounter) {
    order_.clear();
    engines_ = cycles_ = 0;
    if (engines < 2 || cycles < 1 || gamesPerEncounter < 1 || gamesPerEncounter > 2) return false;
    // A one-colour round robin plays each encounter once, whatever count was asked for.
    if (type == ScheduleType::RoundRobinOneColour) gamesPerEncounter = 1;
    auto encounter = [&](int a, int b) {
        order_.push_back({a, b});
        // With two games the colours swap: 3 engines in round robin give
        // (0,1),(1,0),(0,2),(2,0),(1,2),(2,1).
        if (gamesPerEncounter == 2) order_.push_back({b, a});
    };
    switch (type) {
        case ScheduleType::RoundRobin:
        case ScheduleType::RoundRobinOneColour:
            for (int i = 0; i < engines; ++i)
                for (int j = i + 1; j < engines; ++j) encounter(i, j);
            break;
        case ScheduleType::OneAgainstAll:
            for (int j = 1; j < engines; ++j) encounter(0, j);
            break;
        default:
            return false;
    }
    type_ = type;
    engines_ = engines;
    cycles_ = cycles;
    return true;
}

Pairing Schedule::pairing(std::int64_t game) const {
    // An empty schedule or a negative game number gives a default pairing.
    if (order_.empty() || game < 0) return {};
    return order_[static_cast<std::size_t>(game % gamesPerCycle())];
}

int Schedule::cycleOf(std::int64_t game) const {
    return order_.empty() ? 0 : static_cast<int>(game / gamesPerCycle());
}

int Schedule::gameInCycle(std::int64_t game) const {
    return order_.empty() ? 0 : static_cast<int>(game % gamesPerCycle());
}

}  // namespace zw::tnx
