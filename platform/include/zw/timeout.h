#pragma once
#include <chrono>

namespace zw {

// A timeout that never expires.
inline constexpr std::chrono::milliseconds kInfinite = std::chrono::milliseconds::max();

}  // namespace zw
