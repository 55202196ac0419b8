/*
 * Computes reconnect delays that double from base_ on each attempt up to max_, returning -1 once
 * limit_ attempts are used.
 */
#include "zw/ics/reconnect.h"

namespace zw::ics {

std::int64_t Backoff::next() {
    if (limit_ > 0 && attempts_ >= limit_) return -1;
    std::int64_t d = base_ > 0 ? base_ : 1;
    for (int i = 0; i < attempts_ && d < max_; ++i) d *= 2;
    ++attempts_;
    return d < max_ ? d : max_;
}

}  // namespace zw::ics
