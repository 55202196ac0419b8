/*
 * Stores the handicap in a LEVEL's spare bytes: a 16-bit word in bytes 0-1 (low byte first),
 * randomness in byte 2 and aggression in byte 3. depth1 serves as a depth cap except in the depth
 * and mate-search modes, which use it as their own depth. handicapOf decodes these fields and
 * infers the enabled flag, and applyHandicap validates every value before writing any of them.
 */
#include "zw/levels/handicap.h"

namespace zw::levels {

std::uint16_t handicapWord(const LEVEL& level) {
    // Example: ELO 2000 with the brain On gives word 0x37D0, stored as spare[0] = 0xD0 and
    // spare[1] = 0x37.
    return static_cast<std::uint16_t>(level.spare[0] | (level.spare[1] << 8));
}

void setHandicapWord(LEVEL& level, std::uint16_t word) {
    level.spare[0] = static_cast<std::uint8_t>(word & 0xFF);
    level.spare[1] = static_cast<std::uint8_t>(word >> 8);
}

namespace {

// In these modes depth1 is the search depth, so it is never read or written as a handicap.
bool ownsDepth(const LEVEL& level) {
    return level.mode == LEVEL_DEPTH || level.mode == LEVEL_MATE_SEARCH;
}

bool inRange(int v, int lo, int hi, const char* what, std::string& error) {
    if (v >= lo && v <= hi) return true;
    error = std::string(what) + " must lie between " + std::to_string(lo) + " and " +
            std::to_string(hi) + ".";
    return false;
}

}  // namespace

Handicap handicapOf(const LEVEL& level) {
    Handicap h;
    const std::uint16_t word = handicapWord(level);
    h.elo = word & 0x0FFF;
    // Bits 12-13 hold the brain choice; code 1 falls back to AsSettings, and bits 14-15 are
    // ignored.
    switch ((word >> 12) & 3) {
        case 2:
            h.brain = BrainChoice::Off;
            break;
        case 3:
            h.brain = BrainChoice::On;
            break;
        default:
            h.brain = BrainChoice::AsSettings;
            break;
    }
    h.randomness = level.spare[2];
    h.aggression = level.spare[3];
    h.maxDepth = ownsDepth(level) ? 0 : level.depth1;
    // An ELO of 0 with the brain On still counts as enabled, because the word is non-zero.
    h.enabled = word != 0 || h.randomness != 0 || h.aggression != 0 || h.maxDepth != 0;
    return h;
}

bool applyHandicap(LEVEL& level, const Handicap& h, std::string& error) {
    if (!h.enabled) {
        setHandicapWord(level, 0);
        level.spare[2] = level.spare[3] = 0;
        if (!ownsDepth(level)) level.depth1 = 0;
        return true;
    }
    // The first out-of-range value supplies the message, and nothing has been written yet.
    if (!inRange(h.elo, 0, 4095, "The ELO rating", error) ||
        !inRange(h.randomness, 0, 255, "The randomness", error) ||
        !inRange(h.aggression, 0, 255, "The aggression", error) ||
        !inRange(h.maxDepth, 0, 99, "The maximum ply depth", error))
        return false;
    // Each BrainChoice value equals its 2-bit code, so the enum value is shifted in directly.
    setHandicapWord(level, static_cast<std::uint16_t>(h.elo | (static_cast<int>(h.brain) << 12)));
    level.spare[2] = static_cast<std::uint8_t>(h.randomness);
    level.spare[3] = static_cast<std::uint8_t>(h.aggression);
    if (!ownsDepth(level)) level.depth1 = static_cast<std::int16_t>(h.maxDepth);
    return true;
}

}  // namespace zw::levels
