/*
 * Turns game data into display text for the views. Up to four NAGs share one 32-bit word, one per
 * byte, with the first in the lowest byte. applySymbol and clearSymbols rewrite that word and keep
 * move judgements ahead of position ones. Packed moves are split into their bytes and printed
 * through chess::moveToSan, optionally as long notation or with figurines.
 */
#include "zw/views/view_text.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "zw/chess/notation.h"
#include "zw/chess/position.h"

namespace zw::views {

namespace {
// Menu order: ! ? !! ?? !? ?! zugzwang, only move, worst move, then
// == =~ =! ~~ += =+ +- -+ +/- -/+.
constexpr std::array<int, 20> kSymbolNag = {0,  1,  2,  3,  4,  5,  6,  22, 7,  9,
                                            10, 11, 12, 13, 14, 15, 18, 19, 16, 17};

struct NagName {
    int nag;
    const char* text;
};
// 22 and 23 share a glyph; nagText prints any code missing here as $ and its number.
constexpr NagName kNagNames[] = {
    {1, "!"},  {2, "?"},   {3, "!!"},  {4, "??"}, {5, "!?"},  {6, "?!"},  {7, "□"},
    {10, "="}, {11, "=~"}, {12, "=!"}, {13, "∞"}, {14, "+="}, {15, "=+"}, {16, "±"},
    {17, "∓"}, {18, "+-"}, {19, "-+"}, {22, "⊙"}, {23, "⊙"},
};
}  // namespace

// kSymbolNag is indexed by menu symbol and holds the NAG, e.g. symbol 7 gives 22 and symbol 16
// gives 18. Symbol 0 and anything from 20 up give 0, which callers read as no symbol.
int nagOfSymbol(int symbol) {
    if (symbol < 1 || symbol >= static_cast<int>(kSymbolNag.size())) return 0;
    return kSymbolNag[static_cast<std::size_t>(symbol)];
}

SymbolKind kindOfNag(int nag) {
    // NAGs 1 to 9, 22 and 23 judge the move; every other code, 0 included, counts as a position
    // judgement.
    return (nag >= 1 && nag <= 9) || nag == 22 || nag == 23 ? SymbolKind::Move
                                                            : SymbolKind::Position;
}

// Drops empty bytes and NAGs of the given kind and packs the rest into the low bytes in their old
// order, e.g. 0x0E01 cleared of move NAGs gives 0x0E.
std::uint32_t clearSymbols(std::uint32_t nags, SymbolKind kind) {
    std::uint32_t out = 0;
    int shift = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t n = (nags >> (8 * i)) & 0xFF;
        if (n == 0 || kindOfNag(static_cast<int>(n)) == kind) continue;
        out |= n << shift;
        shift += 8;
    }
    return out;
}

// A move NAG replaces any move NAGs and goes first; a position NAG replaces any position NAGs and
// goes after the move NAGs. E.g. 0x0E with symbol 2 gives 0x0E02.
std::uint32_t applySymbol(std::uint32_t nags, int symbol) {
    const int nag = nagOfSymbol(symbol);
    if (nag == 0) return nags;
    const SymbolKind kind = kindOfNag(nag);
    // Move judgement first, then the position's, then whatever else was there.
    const std::uint32_t rest = clearSymbols(nags, kind);
    std::uint32_t out = 0;
    int shift = 0;
    auto put = [&](std::uint32_t n) {
        // A fifth NAG is dropped, never shifted by 32 or more.
        if (shift < 32) out |= n << shift;
        shift += 8;
    };
    if (kind == SymbolKind::Move) {
        put(static_cast<std::uint32_t>(nag));
        for (int i = 0; i < 3; ++i)
            if (const std::uint32_t n = (rest >> (8 * i)) & 0xFF) put(n);
    } else {
        const std::uint32_t moveNags = clearSymbols(nags, SymbolKind::Position);
        for (int i = 0; i < 4; ++i)
            if (const std::uint32_t n = (moveNags >> (8 * i)) & 0xFF) put(n);
        put(static_cast<std::uint32_t>(nag));
    }
    return out;
}

std::string nagText(int nag) {
    for (const auto& n : kNagNames)
        if (n.nag == nag) return n.text;
    return "$" + std::to_string(nag);
}

std::string nagsText(std::uint32_t nags) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        const int n = static_cast<int>((nags >> (8 * i)) & 0xFF);
        if (n == 0) continue;
        // Move judgements stick to the move; position judgements stand apart.
        if (kindOfNag(n) == SymbolKind::Position) out += ' ';
        out += nagText(n);
    }
    return out;
}

std::string clockText(std::int32_t ms) {
    // Negative values, INT32_MIN included, print nothing. 3723000 ms prints as 1:02:03; under an
    // hour the minutes are unpadded, e.g. 65000 ms is 1:05.
    if (ms == INT32_MIN || ms < 0) return {};
    const long s = ms / 1000;
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

EVAR unpackMove(std::int32_t packed) {
    // The bytes, from lowest up, fill from, to and the next two fields in order.
    const auto v = static_cast<std::uint32_t>(packed);
    return EVAR{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// A value with from and to both 0xFF is a marker, not a move: flags 0 opens it and flags 1 closes
// it.
bool isOpenMarker(std::int32_t packed) {
    const EVAR m = unpackMove(packed);
    return m.from == 0xFF && m.to == 0xFF && m.flags == 0;
}

bool isCloseMarker(std::int32_t packed) {
    const EVAR m = unpackMove(packed);
    return m.from == 0xFF && m.to == 0xFF && m.flags == 1;
}

std::string sanOfPacked(std::int32_t packed) {
    return chess::moveToSan(unpackMove(packed));
}

// Only capital K, Q, R, B and N change, so both colours get the white glyphs and the file letter b
// stays.
std::string withFigurines(const std::string& moveText) {
    std::string out;
    for (const char c : moveText) {
        switch (c) {
            case 'K':
                out += "\u2654";
                break;
            case 'Q':
                out += "\u2655";
                break;
            case 'R':
                out += "\u2656";
                break;
            case 'B':
                out += "\u2657";
                break;
            case 'N':
                out += "\u2658";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string moveTextOfPacked(std::int32_t packed, bool longNotation, bool figurines) {
    const EVAR m = unpackMove(packed);
    const std::string san = chess::moveToSan(m);
    std::string text = san;
    // Castling reads the same in both notations.
    if (longNotation && !san.empty() && san[0] != 'O') {
        auto square = [](std::uint8_t sq) {
            // The low three bits give the file and the upper nibble the rank, e.g. 0x14 prints as
            // e2.
            const int s = sq & 0x77;
            return std::string{static_cast<char>('a' + (s & 7)), static_cast<char>('1' + (s >> 4))};
        };
        text.clear();
        if (std::string_view("NBRQK").find(san[0]) != std::string_view::npos) text += san[0];
        text += square(m.from);
        text += san.find('x') != std::string::npos ? 'x' : '-';
        text += square(m.to);
        if (const auto eq = san.find('='); eq != std::string::npos && eq + 1 < san.size())
            text += san.substr(eq, 2);
        // An en passant capture gains ep, e.g. e5xd6ep.
        if (m.flags & chess::kEnPassant) text += "ep";
        if (san.back() == '+' || san.back() == '#') text += san.back();
    }
    return figurines ? withFigurines(text) : text;
}

}  // namespace zw::views
