#pragma once
// Records are kept deflated where that makes them smaller: games with clock comments
// and their per-move score lists shrink to about half. What comes back is the record
// as it was given, byte for byte.
#include <cstdint>
#include <span>
#include <vector>

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace zw::tavx {

class RecordPacker {
  public:
    RecordPacker() = default;
    ~RecordPacker();
    RecordPacker(const RecordPacker&) = delete;
    RecordPacker& operator=(const RecordPacker&) = delete;

    // The record deflated, valid until the next call; empty when deflating would not
    // make it smaller (it is then kept as it is).
    std::span<const std::uint8_t> pack(std::span<const std::uint8_t> record);
    // False for data that does not inflate to at most a record's largest size.
    bool unpack(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& record);

  private:
    libdeflate_compressor* compressor_ = nullptr;
    libdeflate_decompressor* decompressor_ = nullptr;
    std::vector<std::uint8_t> buffer_, inflated_;
};

// Each record packed (empty: kept as it is), large batches shared out over threads:
// packing is most of the time a batch takes to store.
std::vector<std::vector<std::uint8_t>> packAll(
    std::span<const std::span<const std::uint8_t>> records);

}  // namespace zw::tavx
