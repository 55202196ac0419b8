/*
 * Turns a stored close setting into a plan and a decision: bit 1 means the answer is remembered,
 * and bit 0 holds the answer.
 */
#include "zw/shell/close_policy.h"

namespace zw::shell {

ClosePlan planClose(std::uint32_t stored) {
    return {(stored & 2u) == 0, (stored & 1u) != 0};
}

CloseDecision decideClose(std::uint32_t stored, bool ticked) {
    if ((stored & 2u) != 0) return {(stored & 1u) != 0, std::nullopt};
    return {ticked, ticked ? 1u : 0u};
}

}  // namespace zw::shell
