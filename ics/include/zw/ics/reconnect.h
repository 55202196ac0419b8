#pragma once
// When to try again after a lost or failed connection: 1 s doubling to 60 s, a
// limit of attempts, and nothing more once the user disconnects.
#include <cstdint>

namespace zw::ics {

class Backoff {
  public:
    explicit Backoff(std::int64_t baseMs = 1000, std::int64_t maxMs = 60000, int limit = 10)
        : base_(baseMs), max_(maxMs), limit_(limit) {}
    // The delay before the next attempt; -1 when the limit is reached.
    std::int64_t next();
    void reset() { attempts_ = 0; }
    int attempts() const { return attempts_; }
    std::int64_t base() const { return base_; }

  private:
    std::int64_t base_, max_;
    int limit_;
    int attempts_ = 0;
};

}  // namespace zw::ics
