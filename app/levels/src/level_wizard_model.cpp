/*
 * Backs the level wizard with a name and prompt for each LevelKind, default values per kind, and
 * conversion between WizardLevel and LEVEL. wizardFromLevel maps a stored mode to a kind, and
 * levelFromWizard checks every value's range before building a fresh LEVEL. out is written only
 * when all checks and applyHandicap succeed. The mate depth is stored as 2 * moves - 1 plies and
 * read back as (depth + 1) / 2, so a wizard value round-trips unchanged.
 */
#include "zw/levels/level_wizard_model.h"

#include "zw/engine/level_ms.h"
#include "zw/levels/level_strings.h"

namespace zw::levels {

// Gives a display name for each kind; the trailing empty return is reached only by values outside
// the enumeration.
std::string kindName(LevelKind kind) {
    switch (kind) {
        case LevelKind::FixedDepth:
            return "Fixed depth";
        case LevelKind::FixedTime:
            return "Fixed time per move";
        case LevelKind::AverageTime:
            return "Average time per move";
        case LevelKind::WholeGame:
            return "Time for the whole game";
        case LevelKind::Tournament:
            return "Tournament level";
        case LevelKind::MateSearch:
            return "Mate search";
        case LevelKind::Increment:
            return "Time with increment";
        case LevelKind::Infinite:
            return "Infinite";
    }
    return {};
}

// Only kinds set by a single value have a prompt; the rest get an empty string.
std::string kindPrompt(LevelKind kind) {
    switch (kind) {
        case LevelKind::FixedDepth:
            return levelString(IDS_PROMPT_DEPTH);
        case LevelKind::FixedTime:
            return levelString(IDS_PROMPT_FIXED_TIME);
        case LevelKind::AverageTime:
            return levelString(IDS_PROMPT_AVERAGE_TIME);
        case LevelKind::WholeGame:
            return levelString(IDS_PROMPT_WHOLE_GAME);
        case LevelKind::MateSearch:
            return levelString(IDS_PROMPT_MATE);
        default:
            return {};
    }
}

// Times are in milliseconds, e.g. Tournament is 40 moves in 3600000 ms (one hour), then 20 moves
// in 1800000 ms. Kinds not listed keep the values of a freshly built WizardLevel.
WizardLevel wizardDefaults(LevelKind kind) {
    WizardLevel w;
    w.kind = kind;
    switch (kind) {
        case LevelKind::FixedTime:
            w.time1Ms = 5000;
            break;
        case LevelKind::AverageTime:
            w.time1Ms = 10000;
            break;
        case LevelKind::WholeGame:
            w.time1Ms = 300000;
            break;
        case LevelKind::Tournament:
            w.moves1 = 40;
            w.time1Ms = 3600000;
            w.moves2 = 20;
            w.time2Ms = 1800000;
            break;
        case LevelKind::Increment:
            w.time1Ms = 600000;
            w.time2Ms = 10000;
            break;
        default:
            break;
    }
    return w;
}

// Times, move counts and the handicap are copied for every mode, but depth only for depth and mate
// levels. Example: a mate level with depth1 5 gives mateMoves 3. An unknown mode falls back to the
// fixed-depth defaults.
WizardLevel wizardFromLevel(const LEVEL& l) {
    WizardLevel w;
    switch (l.mode) {
        case LEVEL_DEPTH:
            w.kind = LevelKind::FixedDepth;
            break;
        case LEVEL_TOURNAMENT:
            // A tournament level with no moves in its first period is a whole-game level, matching
            // describeLevel.
            w.kind = l.moves1 != 0 ? LevelKind::Tournament : LevelKind::WholeGame;
            break;
        case LEVEL_TIME_PER_MOVE:
            w.kind = LevelKind::FixedTime;
            break;
        case LEVEL_MATE_SEARCH:
            w.kind = LevelKind::MateSearch;
            break;
        case LEVEL_AVERAGE_TIME:
            w.kind = LevelKind::AverageTime;
            break;
        case LEVEL_INCREMENT:
            w.kind = LevelKind::Increment;
            break;
        case LEVEL_INFINITE:
            w.kind = LevelKind::Infinite;
            break;
        default:
            return wizardDefaults(LevelKind::FixedDepth);
    }
    if (w.kind == LevelKind::FixedDepth) w.depth = l.depth1;
    if (w.kind == LevelKind::MateSearch) w.mateMoves = (l.depth1 + 1) / 2;
    w.time1Ms = levelTime1Ms(l);
    w.time2Ms = levelTime2Ms(l);
    w.moves1 = l.moves1;
    w.moves2 = l.moves2;
    w.handicap = handicapOf(l);
    return w;
}

namespace {

// Inclusive range check; on failure, error names the value and both limits.
bool check(std::int64_t v, std::int64_t lo, std::int64_t hi, const std::string& what,
           std::string& error) {
    if (v >= lo && v <= hi) return true;
    error = what + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi) + ".";
    return false;
}

// This is 65535 seconds plus 999 ms, the most that a 0–65535 second field and a 0–999 millisecond
// part can hold together.
constexpr std::int64_t kMaxMs = 65535999;

}  // namespace

bool levelFromWizard(const WizardLevel& w, LEVEL& out, std::string& error) {
    LEVEL l{};
    const auto time1 = [&](const char* what) {
        // The minimum is 1 ms, so a timed level is never left at zero; the setter's result must
        // succeed as well.
        return check(w.time1Ms, 1, kMaxMs, what, error) && setLevelTime1Ms(l, w.time1Ms);
    };
    const auto time2 = [&](std::int64_t lo, const char* what) {
        return check(w.time2Ms, lo, kMaxMs, what, error) && setLevelTime2Ms(l, w.time2Ms);
    };
    bool ok = true;
    switch (w.kind) {
        case LevelKind::FixedDepth:
            l.mode = LEVEL_DEPTH;
            ok = check(w.depth, 1, 99, "The search depth", error);
            // depth1 is written even when the check fails, but l is then discarded because out is
            // assigned only on success.
            l.depth1 = static_cast<std::int16_t>(w.depth);
            break;
        case LevelKind::FixedTime:
            l.mode = LEVEL_TIME_PER_MOVE;
            ok = time1("The time per move (ms)");
            break;
        case LevelKind::AverageTime:
            l.mode = LEVEL_AVERAGE_TIME;
            ok = time1("The average time per move (ms)");
            break;
        case LevelKind::WholeGame:
            l.mode = LEVEL_TOURNAMENT;
            ok = time1("The time for the game (ms)");
            break;
        case LevelKind::Tournament:
            l.mode = LEVEL_TOURNAMENT;
            // The && chain stops at the first failing check, so error holds that check's message.
            // When moves2 is 0, the later time may be 0; otherwise it must be at least 1 ms.
            ok = check(w.moves1, 1, 65535, "The moves of the first period", error) &&
                 check(w.moves2, 0, 65535, "The moves of the later periods", error) &&
                 time1("The time of the first period (ms)") &&
                 time2(w.moves2 != 0 ? 1 : 0, "The time of the later periods (ms)");
            l.moves1 = static_cast<std::uint16_t>(w.moves1);
            l.moves2 = static_cast<std::uint16_t>(w.moves2);
            break;
        case LevelKind::MateSearch:
            l.mode = LEVEL_MATE_SEARCH;
            ok = check(w.mateMoves, 1, 50, "The moves to mate", error);
            // Converts moves to plies, e.g. 3 moves gives depth1 5.
            l.depth1 = static_cast<std::int16_t>(2 * w.mateMoves - 1);
            break;
        case LevelKind::Increment:
            l.mode = LEVEL_INCREMENT;
            ok = time1("The start time (ms)") && time2(0, "The increment (ms)");
            break;
        case LevelKind::Infinite:
            l.mode = LEVEL_INFINITE;
            break;
    }
    // applyHandicap runs after the mode and depth are set, because its effect on depth1 depends on
    // the mode, as the handicap test shows.
    if (!ok || !applyHandicap(l, w.handicap, error)) return false;
    out = l;
    return true;
}

}  // namespace zw::levels
