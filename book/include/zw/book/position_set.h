#pragma once
// Position keys (48 bits: key16 << 32 | key32, never 0) with the record each was
// last seen in, in one open-addressing table of 64-bit slots: a lookup during an
// import touches one or two cache lines where a node-based map misses several.
#include <cstdint>
#include <vector>

namespace zw::book {

class PositionSet {
  public:
    static constexpr int kNoRecord = -1;

    void clear() {
        slots_.clear();
        size_ = 0;
        bits_ = 0;
    }
    // The record last noted for the position, or kNoRecord when it is not listed.
    int recordOf(std::uint64_t id) const {
        if (slots_.empty()) return kNoRecord;
        for (std::size_t i = home(id);; i = (i + 1) & (slots_.size() - 1)) {
            if ((slots_[i] & kIdMask) == id) return static_cast<int>(slots_[i] >> 48);
            if (slots_[i] == 0) return kNoRecord;
        }
    }
    // Lists the position or moves it to `record`.
    void put(std::uint64_t id, std::uint16_t record) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        const std::uint64_t slot = id | static_cast<std::uint64_t>(record) << 48;
        for (std::size_t i = home(id);; i = (i + 1) & (slots_.size() - 1)) {
            if ((slots_[i] & kIdMask) == id) {
                slots_[i] = slot;
                return;
            }
            if (slots_[i] == 0) {
                slots_[i] = slot;
                ++size_;
                return;
            }
        }
    }

  private:
    static constexpr std::uint64_t kIdMask = (std::uint64_t{1} << 48) - 1;

    std::size_t home(std::uint64_t id) const {
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    void grow() {
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        bits_ = bits_ ? bits_ + 1 : 16;
        slots_.assign(std::size_t{1} << bits_, 0);
        size_ = 0;
        for (const std::uint64_t s : old)
            if (s) put(s & kIdMask, static_cast<std::uint16_t>(s >> 48));
    }

    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
    int bits_ = 0;
};

}  // namespace zw::book
