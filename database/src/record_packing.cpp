#include "record_packing.h"

#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx {
namespace {

// Raw deflate (no header or checksum: SQLite checks nothing either, and the bytes
// are the record's only copy either way); level 1 packs these records within 2 %
// of level 6 at a fraction of the time.
constexpr int kLevel = 1;
constexpr int kWindowBits = -15;

}  // namespace

RecordPacker::~RecordPacker() {
    if (deflaterReady_) deflateEnd(&deflater_);
    if (inflaterReady_) inflateEnd(&inflater_);
}

std::span<const std::uint8_t> RecordPacker::pack(std::span<const std::uint8_t> record) {
    if (record.size() < 32) return {};
    if (!deflaterReady_) {
        if (deflateInit2(&deflater_, kLevel, Z_DEFLATED, kWindowBits, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            return {};
        deflaterReady_ = true;
    } else if (deflateReset(&deflater_) != Z_OK) {
        return {};
    }
    // Only a smaller result is kept: the buffer ends one byte short of the record.
    buffer_.resize(record.size() - 1);
    deflater_.next_in = const_cast<Bytef*>(record.data());
    deflater_.avail_in = static_cast<uInt>(record.size());
    deflater_.next_out = buffer_.data();
    deflater_.avail_out = static_cast<uInt>(buffer_.size());
    if (deflate(&deflater_, Z_FINISH) != Z_STREAM_END) return {};
    return {buffer_.data(), buffer_.size() - deflater_.avail_out};
}

bool RecordPacker::unpack(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& record) {
    if (!inflaterReady_) {
        if (inflateInit2(&inflater_, kWindowBits) != Z_OK) return false;
        inflaterReady_ = true;
    } else if (inflateReset(&inflater_) != Z_OK) {
        return false;
    }
    // One byte of room beyond the largest record tells an over-long one; the buffer
    // keeps its size, so it is never cleared again.
    inflated_.resize(TAVX_MAX_RECORD + 1);
    inflater_.next_in = const_cast<Bytef*>(packed.data());
    inflater_.avail_in = static_cast<uInt>(packed.size());
    inflater_.next_out = inflated_.data();
    inflater_.avail_out = static_cast<uInt>(inflated_.size());
    const int rc = inflate(&inflater_, Z_FINISH);
    const std::size_t size = inflated_.size() - inflater_.avail_out;
    if (rc != Z_STREAM_END || inflater_.avail_in != 0 || size > TAVX_MAX_RECORD) return false;
    record.assign(inflated_.data(), inflated_.data() + size);
    return true;
}

}  // namespace zw::tavx
