#include "fold_case.h"

#include <locale.h>
#include <wctype.h>

namespace zw::tavx {

namespace {

// The C library's lower-case mapping over all of Unicode, whatever locale the
// process runs in; null where the system lacks a UTF-8 locale.
locale_t unicodeLocale() {
    static const locale_t loc = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l ? l : ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
    }();
    return loc;
}

// The code point of the valid UTF-8 sequence at text[i] and its length, or length 0.
char32_t decode(std::string_view text, std::size_t i, std::size_t& length) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = b(0);
    length = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return length = 0, 0;
    char32_t cp = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((b(k) & 0xC0) != 0x80) return length = 0, 0;
        cp = cp << 6 | (b(k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return length = 0, 0;
    return cp;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t lower(char32_t cp) {
    if (cp == 0x03C2) return 0x03C3;  // final sigma folds with sigma
    if (const locale_t loc = unicodeLocale())
        return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), loc));
    // Without the table: Latin-1 letters (U+00C0..U+00DE but U+00D7) at least.
    return cp >= 0xC0 && cp <= 0xDE && cp != 0xD7 ? cp + 0x20 : cp;
}

}  // namespace

// Bytes that are no valid UTF-8 (names from older Latin-1 files) stay as they are.
std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            continue;
        }
        std::size_t length = 0;
        const char32_t cp = decode(text, i, length);
        if (length == 0) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        encode(lower(cp), out);
        i += length;
    }
    return out;
}

std::optional<std::string> prefixSuccessor(std::string_view prefix) {
    std::string s(prefix);
    while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
    if (s.empty()) return std::nullopt;
    s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
    return s;
}

}  // namespace zw::tavx
