/*
 * Reads and appends 16- and 32-bit little-endian values byte by byte, so results match on any
 * host, and ByteReader walks a byte view with a cursor that checks the remaining length before
 * each read.
 */
#pragma once
// Little-endian fields of the layout records, independent of the host's order.
#include <cstdint>
#include <string>
#include <string_view>

namespace zw::shell {

inline std::int32_t readLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // Bytes go through unsigned char so high bytes do not sign-extend; for example FF FF FF FF
    // assembles to 0xFFFFFFFF and casts to -1.
    return static_cast<std::int32_t>(std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 |
                                     std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24);
}
inline std::uint16_t readLe16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | u[1] << 8);
}
inline void appendLe32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}
inline void appendLe16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// A bounded reader: every read fails once past the end instead of reading on.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    bool le16(std::uint16_t& v) {
        if (left() < 2) return fail();
        v = readLe16(bytes_.data() + pos_);
        pos_ += 2;
        return true;
    }
    bool le32(std::int32_t& v) {
        if (left() < 4) return fail();
        v = readLe32(bytes_.data() + pos_);
        pos_ += 4;
        return true;
    }
    bool bytes(std::size_t n, std::string& out) {
        if (left() < n) return fail();
        out.assign(bytes_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    // pos_ never passes the end, because each read checks this count before advancing, so the
    // subtraction cannot wrap.
    std::size_t left() const { return bytes_.size() - pos_; }
    bool ok() const { return ok_; }

  private:
    // A failed read leaves pos_ where it was, and nothing sets ok_ back to true, so one failure
    // stays visible after later reads succeed.
    bool fail() {
        ok_ = false;
        return false;
    }
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace zw::shell
