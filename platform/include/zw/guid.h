#pragma once
// Class, interface and category identifiers in the Windows GUID layout.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zw {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hex digits in either case; braces required.
    static std::optional<Guid> parse(std::string_view text);
    // Upper-case braced form, as the registry stores it.
    std::string toString() const;

    bool isNull() const { return *this == Guid{}; }
    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

using Clsid = Guid;
using Iid = Guid;

// Compile-time literal from the braced text; a malformed literal fails to compile.
consteval Guid makeGuid(const char (&t)[39]);

namespace detail {
consteval std::uint8_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    throw "invalid hex digit in GUID literal";
}
consteval std::uint64_t hexField(const char* t, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 4) | hexDigit(t[i]);
    return v;
}
}  // namespace detail

consteval Guid makeGuid(const char (&t)[39]) {
    if (t[0] != '{' || t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-' || t[37] != '}')
        throw "malformed GUID literal";
    Guid g;
    g.data1 = static_cast<std::uint32_t>(detail::hexField(t + 1, 8));
    g.data2 = static_cast<std::uint16_t>(detail::hexField(t + 10, 4));
    g.data3 = static_cast<std::uint16_t>(detail::hexField(t + 15, 4));
    g.data4[0] = static_cast<std::uint8_t>(detail::hexField(t + 20, 2));
    g.data4[1] = static_cast<std::uint8_t>(detail::hexField(t + 22, 2));
    for (int i = 0; i < 6; ++i)
        g.data4[2 + i] = static_cast<std::uint8_t>(detail::hexField(t + 25 + 2 * i, 2));
    return g;
}

}  // namespace zw

template <>
struct std::hash<zw::Guid> {
    std::size_t operator()(const zw::Guid& g) const noexcept;
};
