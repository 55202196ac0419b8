#pragma once
// Sub-second times in a LEVEL. time1 and time2 hold whole seconds; the
// milliseconds below a second travel in spare bytes 4-5 (time1) and 6-7
// (time2), little-endian, 0 to 999. Old hosts leave them 0, so old levels and
// level files mean what they always meant. Every driver and host reads times
// through these helpers instead of time1/time2 directly.
#include <cstdint>
#include <cstring>

#include "zw/engine/engine_records.h"

namespace zw {

namespace level_ms_detail {
inline std::uint16_t readU16(const LEVEL& l, int at) {
    return static_cast<std::uint16_t>(l.spare[at] | (l.spare[at + 1] << 8));
}
inline void writeU16(LEVEL& l, int at, std::uint16_t v) {
    l.spare[at] = static_cast<std::uint8_t>(v & 0xFF);
    l.spare[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint16_t clampMs(std::uint16_t v) { return v > 999 ? 999 : v; }
}  // namespace level_ms_detail

// time1 (per move, base time, first period) in milliseconds.
inline std::int64_t levelTime1Ms(const LEVEL& l) {
    return std::int64_t{l.time1} * 1000 + level_ms_detail::clampMs(level_ms_detail::readU16(l, 4));
}
// time2 (increment, later period) in milliseconds.
inline std::int64_t levelTime2Ms(const LEVEL& l) {
    return std::int64_t{l.time2} * 1000 + level_ms_detail::clampMs(level_ms_detail::readU16(l, 6));
}
// False (and the level unchanged) when ms does not fit: 0 to 65535999.
inline bool setLevelTime1Ms(LEVEL& l, std::int64_t ms) {
    if (ms < 0 || ms > 65535999) return false;
    l.time1 = static_cast<std::uint16_t>(ms / 1000);
    level_ms_detail::writeU16(l, 4, static_cast<std::uint16_t>(ms % 1000));
    return true;
}
inline bool setLevelTime2Ms(LEVEL& l, std::int64_t ms) {
    if (ms < 0 || ms > 65535999) return false;
    l.time2 = static_cast<std::uint16_t>(ms / 1000);
    level_ms_detail::writeU16(l, 6, static_cast<std::uint16_t>(ms % 1000));
    return true;
}

}  // namespace zw
