#pragma once
// How the movetext reader classes characters into move and number tokens; shared
// with readers that must cut a movetext exactly where this reader would.
#include <array>
#include <cstdint>

namespace zw::pgn {

// Moves are read in English, Dutch and German letters alike (as the game object
// takes typed moves), so "Sf3" is a knight move and never the pawn move "f3".
enum TokenClass : std::uint8_t {
    kMoveStart = 1,    // piece letters of the three notations, files, castling
    kMovePart = 2,     // what may follow inside a move token
    kNumberPart = 4,   // "0123456789-/"
    kNumberStart = 8,  // "123456789"
    kWord = 16,        // letters: a token of them that is no move stops the reading
};

namespace detail {
constexpr std::array<std::uint8_t, 256> makeTokenClasses() {
    std::array<std::uint8_t, 256> t{};
    auto mark = [&t](const char* s, std::uint8_t bit) {
        for (; *s; ++s) t[static_cast<unsigned char>(*s)] |= bit;
    };
    mark(
        "NBRQKPSLTDnrqkpslt"
        "abcdefgh"
        "Oo0",
        kMoveStart);
    mark(
        "12345678"
        "=xX:+#/-"
        "NBRQKPSLTDnrqkpslt"
        "abcdefgh"
        "Oo0",
        kMovePart);
    mark("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", kWord);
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
