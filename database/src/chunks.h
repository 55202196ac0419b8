#pragma once
// Little-endian chunk walking shared by the record reader and the key-list parser.
#include <cstdint>
#include <span>

namespace zw::tavx {

inline std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct Chunk {
    std::uint16_t id;
    std::span<const std::uint8_t> payload;
};

// Walks chunks; stops at the end or an id-0 chunk. `malformed` is set when a chunk
// is shorter than its header or overruns the data.
class ChunkReader {
  public:
    explicit ChunkReader(std::span<const std::uint8_t> data) : data_(data) {}
    bool next(Chunk& chunk) {
        if (done_) return false;
        if (pos_ == data_.size()) return finish(false);
        if (data_.size() - pos_ < 4) return finish(true);
        const std::uint16_t id = readU16(data_.data() + pos_);
        const std::uint16_t length = readU16(data_.data() + pos_ + 2);
        if (id == 0) {
            end_ = pos_ + 4;
            return finish(false);
        }
        if (length < 4 || length > data_.size() - pos_) return finish(true);
        chunk.id = id;
        chunk.payload = data_.subspan(pos_ + 4, length - 4u);
        pos_ += length;
        return true;
    }
    bool malformed() const { return malformed_; }
    bool sawEndChunk() const { return end_ != 0; }

  private:
    bool finish(bool malformed) {
        done_ = true;
        malformed_ = malformed;
        return false;
    }
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0, end_ = 0;
    bool done_ = false, malformed_ = false;
};

}  // namespace zw::tavx
