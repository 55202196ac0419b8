#pragma once
// A set of non-zero 64-bit position identifiers with open addressing: lookups
// during an import touch one or two cache lines where a node-based set misses
// several.
#include <cstdint>
#include <vector>

namespace zw::book {

class PositionSet {
  public:
    void clear() {
        slots_.clear();
        size_ = 0;
        bits_ = 0;
    }
    bool contains(std::uint64_t id) const {
        if (slots_.empty()) return false;
        for (std::size_t i = home(id);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == id) return true;
            if (slots_[i] == 0) return false;
        }
    }
    void insert(std::uint64_t id) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        for (std::size_t i = home(id);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == id) return;
            if (slots_[i] == 0) {
                slots_[i] = id;
                ++size_;
                return;
            }
        }
    }

  private:
    std::size_t home(std::uint64_t id) const {
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    void grow() {
        std::vector<std::uint64_t> old;
        old.swap(slots_);
        bits_ = bits_ ? bits_ + 1 : 16;
        slots_.assign(std::size_t{1} << bits_, 0);
        size_ = 0;
        for (const std::uint64_t id : old)
            if (id) insert(id);
    }

    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
    int bits_ = 0;
};

}  // namespace zw::book
