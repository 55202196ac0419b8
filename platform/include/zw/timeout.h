#pragma once
#include <chrono>

namespace zw {

// A timeout that never expires.
inline constexpr std::chrono::milliseconds kInfinite = std::chrono::milliseconds::max();

// The steady-clock time a timeout ends: now for none left, the clock's end for
// kInfinite or any timeout too long to add.
inline std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (timeout <= std::chrono::milliseconds::zero()) return now;
    if (timeout >=
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now))
        return Clock::time_point::max();
    return now + timeout;
}

}  // namespace zw
