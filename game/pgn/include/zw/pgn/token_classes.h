#pragma once
// How the movetext reader classes characters into move and number tokens; shared
// with readers that must cut a movetext exactly where this reader would.
#include <array>
#include <cstdint>

namespace zw::pgn {

enum TokenClass : std::uint8_t {
    kMoveStart = 1,    // "PNBRQKabcdefghO0"
    kMovePart = 2,     // "12345678=x+#NBRQabcdefgh-O0p"
    kNumberPart = 4,   // "0123456789-/"
    kNumberStart = 8,  // "123456789"
};

namespace detail {
constexpr std::array<std::uint8_t, 256> makeTokenClasses() {
    std::array<std::uint8_t, 256> t{};
    auto mark = [&t](const char* s, std::uint8_t bit) {
        for (; *s; ++s) t[static_cast<unsigned char>(*s)] |= bit;
    };
    mark("PNBRQKabcdefghO0", kMoveStart);
    mark("12345678=x+#NBRQabcdefgh-O0p", kMovePart);
    mark("0123456789-/", kNumberPart);
    mark("123456789", kNumberStart);
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kTokenClasses = makeTokenClasses();
}  // namespace detail

inline bool isTokenClass(char c, std::uint8_t classes) {
    return (detail::kTokenClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

}  // namespace zw::pgn
