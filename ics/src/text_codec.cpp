/*
 * Checks whether bytes are well-formed UTF-8, turns other input into UTF-8 by reading every byte
 * as Latin-1, and removes control characters from text.
 */
#include "zw/ics/text_codec.h"

namespace zw::ics {

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // A lead byte needs n continuation bytes at i+1..i+n, so i+n reaching the end means the
        // sequence is cut off.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values above 0x10FFFF and
        // UTF-16 surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string toDisplayText(std::string_view bytes) {
    // One bad sequence switches the whole string to Latin-1, so byte 0xE9 becomes C3 A9 while
    // ASCII passes through unchanged.
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string stripControls(std::string_view text, bool keepLineFeed) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Tab, carriage return and other bytes below 32, plus DEL, are dropped; bytes from 128 up
        // are kept so UTF-8 survives.
        if (c >= 32 && c != 127)
            out.push_back(ch);
        else if (c == '\n' && keepLineFeed)
            out.push_back(ch);
    }
    return out;
}

}  // namespace zw::ics
