/*
 * Converts a Guid to and from the braced 38-character text with four dashes, and hashes it for
 * unordered containers. parse checks the fixed layout first and then reads each hex field at its
 * fixed offset. A wrong length, a missing brace or dash, or any non-hex digit yields nullopt.
 * toString prints upper-case, zero-padded digits, so its output parses back to the same value.
 */
#include "zw/guid.h"

#include <cstdio>

#include "zw/ascii_text.h"

namespace zw {

namespace {

// Reads n hex digits at text[pos]; false on any non-hex character.
bool readHex(std::string_view text, std::size_t pos, int n, std::uint64_t& out) {
    out = 0;
    for (int i = 0; i < n; ++i) {
        const int v = hexValue(text[pos + static_cast<std::size_t>(i)]);
        if (v < 0) return false;
        out = (out << 4) | static_cast<std::uint64_t>(v);
    }
    return true;
}

}  // namespace

std::optional<Guid> Guid::parse(std::string_view t) {
    if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' ||
        t[19] != '-' || t[24] != '-')
        return std::nullopt;
    Guid g;
    std::uint64_t v = 0;
    if (!readHex(t, 1, 8, v)) return std::nullopt;
    g.data1 = static_cast<std::uint32_t>(v);
    if (!readHex(t, 10, 4, v)) return std::nullopt;
    g.data2 = static_cast<std::uint16_t>(v);
    if (!readHex(t, 15, 4, v)) return std::nullopt;
    g.data3 = static_cast<std::uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        // data4 is split 2 + 6 around the dash at 24: i = 0 and 1 read at 20 and 22, i = 2 reads
        // at 25, and i = 7 reads at 35, right before the brace at 37.
        const std::size_t pos =
            i < 2 ? 20 + 2 * static_cast<std::size_t>(i) : 25 + 2 * static_cast<std::size_t>(i - 2);
        if (!readHex(t, pos, 2, v)) return std::nullopt;
        g.data4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return g;
}

std::string Guid::toString() const {
    // 38 characters plus the terminating NUL.
    char buf[39];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(data1), static_cast<unsigned>(data2),
                  static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3], data4[4],
                  data4[5], data4[6], data4[7]);
    return buf;
}

}  // namespace zw

std::size_t std::hash<zw::Guid>::operator()(const zw::Guid& g) const noexcept {
    // FNV-1a over the fields; identifiers are random enough that this spreads well.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    // Each field is fed low byte first, so the hash depends only on the values and not on how the
    // struct is laid out in memory.
    for (int i = 0; i < 4; ++i) mix((g.data1 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) mix((g.data2 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) mix((g.data3 >> (8 * i)) & 0xFF);
    for (auto b : g.data4) mix(b);
    return static_cast<std::size_t>(h);
}
