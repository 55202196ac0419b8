/*
 * Converts between raw book bytes and in-memory values: one move entry, the text that picks a new
 * book's layout, and the header a new book starts with. readEntry and writeEntry mirror each
 * other. A Standard entry holds the move, an 8-bit score and the flags in its first four bytes. An
 * Extended entry adds three counters at offsets 4, 8 and 12, and with kFlagWide set it also holds
 * a 16-bit score and flagValue, whose bytes share the first and third counter words.
 * parseCreationFormat's result feeds makeHeader when a book is created.
 */
#include "zw/book/book_format.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zw::book {

BookEntry readEntry(const std::uint8_t* p, Variant v) {
    BookEntry e;
    e.move = getU16(p);
    e.flags = p[3];
    if (v == Variant::Standard) {
        e.score = static_cast<std::int8_t>(p[2]);
        return e;
    }
    // Counters keep only the kCounterMax bits, which leaves out the top bytes that wide entries
    // use for other values.
    e.whiteWins = getU32(p + 4) & kCounterMax;
    e.blackWins = getU32(p + 8) & kCounterMax;
    e.played = getU32(p + 12) & kCounterMax;
    if (e.flags & kFlagWide) {
        // The low byte comes from offset 2 and the high byte from offset 7; for example 0x38 and
        // 0xFF give 0xFF38, a score of -200.
        e.score = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2] | (p[7] << 8)));
        e.flagValue = p[15];
    } else {
        e.score = static_cast<std::int8_t>(p[2]);
    }
    return e;
}

void writeEntry(std::uint8_t* p, const BookEntry& e, Variant v) {
    putU16(p, e.move);
    p[3] = e.flags;
    p[2] = static_cast<std::uint8_t>(e.score & 0xFF);
    if (v == Variant::Standard) return;
    const bool wide = (e.flags & kFlagWide) != 0;
    // Only wide entries carry the score's high byte, in bits 24 to 31 of the first counter word;
    // -200 gives 0xFF there. Counters are clamped before these bytes are ORed in.
    const std::uint32_t high = wide ? static_cast<std::uint32_t>((e.score >> 8) & 0xFF) : 0;
    const std::uint32_t fv = wide ? e.flagValue : 0;
    putU32(p + 4, (std::min(e.whiteWins, kCounterMax)) | (high << 24));
    putU32(p + 8, std::min(e.blackWins, kCounterMax));
    putU32(p + 12, std::min(e.played, kCounterMax) | (fv << 24));
}

namespace {
// Only text is upper-cased, so word must already be in upper case.
bool startsWithNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}
}  // namespace

std::optional<CreationFormat> parseCreationFormat(std::string_view text) {
    CreationFormat f;
    if (text.empty()) return f;
    // ZWSTD2 is tested first because ZWSTD also matches its prefix. "zwstd2,large" gives Extended,
    // 4096-byte records and 8192 index entries. Text not starting with ZWSTD is refused, and an
    // unknown size word keeps the defaults.
    if (startsWithNoCase(text, "ZWSTD2")) {
        f.variant = Variant::Extended;
        f.recordSize = 1024;
    } else if (!startsWithNoCase(text, "ZWSTD")) {
        return std::nullopt;
    }
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return f;
    const std::string_view size = text.substr(comma + 1);
    if (startsWithNoCase(size, "SMALL")) {
        f.recordSize = 512;
    } else if (startsWithNoCase(size, "LARGE")) {
        f.recordSize = 4096;
        f.indexEntries = 8192;
    }
    return f;
}

BOOKHEADER makeHeader(Variant v, int recordSize, int indexEntries) {
    BOOKHEADER h{};
    h.magic[0] = 'B';
    h.magic[1] = v == Variant::Extended ? 'X' : 'K';
    h.revision[0] = '3';
    h.revision[1] = '0';
    h.recordSize = static_cast<std::uint16_t>(recordSize);
    // Record 0 holds the header and record 1 the description, so the index starts at record 2 and
    // two is added to its record count.
    h.recordCount = static_cast<std::uint16_t>(indexRecordCount(indexEntries, recordSize) + 2);
    h.descriptionRecord = 1;
    h.reserved12 = 1;
    h.firstIndexRecord = 2;
    h.indexEntries = static_cast<std::uint16_t>(indexEntries);
    // As a mask this needs a power-of-two entry count, which plausibleGeometry demands on open.
    h.indexMask = static_cast<std::uint32_t>(indexEntries - 1);
    return h;
}

bool hasValidMagic(const BOOKHEADER& h) {
    return h.magic[0] == 'B' && (h.magic[1] == 'K' || h.magic[1] == 'X');
}

}  // namespace zw::book
