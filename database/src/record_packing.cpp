#include "record_packing.h"

#include <libdeflate.h>

#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx {
namespace {

// Raw deflate. libdeflate at level 1 packs these records as small as zlib's level 6
// in under half of zlib's level-1 time (11 against 25 us a record here), which
// matters: the import stores on one thread.
constexpr int kLevel = 1;

}  // namespace

RecordPacker::~RecordPacker() {
    if (compressor_) libdeflate_free_compressor(compressor_);
    if (decompressor_) libdeflate_free_decompressor(decompressor_);
}

std::span<const std::uint8_t> RecordPacker::pack(std::span<const std::uint8_t> record) {
    if (record.size() < 32) return {};
    if (!compressor_ && !(compressor_ = libdeflate_alloc_compressor(kLevel))) return {};
    // Only a smaller result is kept: the buffer ends one byte short of the record.
    buffer_.resize(record.size() - 1);
    const std::size_t size = libdeflate_deflate_compress(compressor_, record.data(), record.size(),
                                                         buffer_.data(), buffer_.size());
    return {buffer_.data(), size};  // 0 when it did not fit
}

bool RecordPacker::unpack(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& record) {
    if (!decompressor_ && !(decompressor_ = libdeflate_alloc_decompressor())) return false;
    // The buffer keeps the largest record's size, so it is never cleared again.
    inflated_.resize(TAVX_MAX_RECORD);
    std::size_t size = 0;
    if (libdeflate_deflate_decompress(decompressor_, packed.data(), packed.size(), inflated_.data(),
                                      inflated_.size(), &size) != LIBDEFLATE_SUCCESS)
        return false;
    record.assign(inflated_.data(), inflated_.data() + size);
    return true;
}

}  // namespace zw::tavx
