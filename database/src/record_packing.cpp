#include "record_packing.h"

#include <libdeflate.h>

#include <algorithm>
#include <thread>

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

std::vector<std::vector<std::uint8_t>> packAll(
    std::span<const std::span<const std::uint8_t>> records) {
    std::vector<std::vector<std::uint8_t>> packed(records.size());
    auto run = [&](std::size_t from, std::size_t to) {
        RecordPacker packer;
        for (std::size_t i = from; i < to; ++i) {
            const auto p = packer.pack(records[i]);
            packed[i].assign(p.begin(), p.end());
        }
    };
    // A thread pays for itself from a few hundred records on.
    const std::size_t threads = std::min<std::size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 4, records.size() / 256});
    if (threads <= 1) {
        run(0, records.size());
        return packed;
    }
    std::vector<std::thread> helpers;
    const std::size_t share = (records.size() + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(run, t * share, std::min(records.size(), (t + 1) * share));
    run(0, share);
    for (auto& h : helpers) h.join();
    return packed;
}

}  // namespace zw::tavx
