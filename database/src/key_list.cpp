/*
 * Builds the fixed-size binary key list that a search takes from a GamesFilter. Each non-empty
 * text becomes a chunk holding an id, a total length and the NUL-ended text. The date text becomes
 * one or two 10-byte date chunks. DateScanner parses that date text. KeyListWriter lays the chunks
 * out little-endian from the start of a zero-filled buffer, so the zero bytes behind the last
 * chunk read as an id-0 end chunk. foldKey returns the case-folded form of a text.
 */
#include "zw/tavxbase/key_list.h"

#include <cstring>
#include <optional>

#include "fold_case.h"
#include "zw/tavxbase/record_fields.h"

namespace zw::tavx {
namespace {

// The sum is the largest list buildKeyList can write: two player chunks (header, colour byte,
// text, NUL), the opening and event chunks, two 10-byte date chunks, and 4 more bytes so a zero
// header always follows. limitText keeps every text within these limits, so the writer never runs
// past the buffer.
static_assert(2 * (4 + 1 + kMaxPlayerText + 1) + (4 + kMaxOpeningText + 1) +
                      (4 + kMaxEventText + 1) + 2 * 10 + 4 <=
                  TAVX_KEYLIST_SIZE,
              "the largest filter must fit the key list");

class DateScanner {
  public:
    explicit DateScanner(std::string_view text) : s_(text) {}

    void skipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    bool take(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Digits stop adding to the value once it passes 100000 but are still consumed, so a long run
    // stays large enough for the range checks to reject it. For example, "1234567" yields 123456,
    // which no year check accepts.
    std::optional<unsigned> number() {
        const std::size_t start = pos_;
        unsigned value = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            if (value < 100000) value = value * 10 + static_cast<unsigned>(s_[pos_] - '0');
            ++pos_;
        }
        if (pos_ == start) return std::nullopt;
        return value;
    }

    // One date: "yyyy" or "d/m/y", trailing digits and '?', an optional ", h:m:s".
    std::optional<FilterDate> date() {
        FilterDate d;
        const auto first = number();
        if (!first) return std::nullopt;
        // The "d/m/y" form takes a byte-sized day and month and a 16-bit year, with no calendar
        // check, so "31/12/1999" and "99/99/1999" both pass.
        if (take('/')) {
            const auto month = number();
            if (!month || !take('/')) return std::nullopt;
            const auto year = number();
            if (!year || *first > 0xFF || *month > 0xFF || *year > 0xFFFF) return std::nullopt;
            d.day = static_cast<std::uint8_t>(*first);
            d.month = static_cast<std::uint8_t>(*month);
            d.year = static_cast<std::uint16_t>(*year);
        } else {
            // A bare year must have exactly four digits, so "99" or "19999" makes the whole date
            // fail.
            if (*first < 1000 || *first > 9999) return std::nullopt;
            d.year = static_cast<std::uint16_t>(*first);
        }
        // Skips placeholders such as the '?' in "1999?", which the number already read stops at.
        while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '?'))
            ++pos_;
        skipBlanks();
        if (take(',')) {
            skipBlanks();
            unsigned h = 0, m = 0, sec = 0;
            if (const auto v = number()) {
                h = *v;
                if (take(':')) {
                    m = number().value_or(0);
                    if (take(':')) sec = number().value_or(0);
                }
            }
            // Missing minute or second parts count as 0, and a comma with no hour gives 00:00:00.
            if (h > 23 || m > 59 || sec > 59) return std::nullopt;
            // Hours go in bits 11 to 15, minutes in bits 5 to 10 and halved seconds in bits 0 to
            // 4, so 14:30:15 packs to 14·2048 + 30·32 + 7 = 29639.
            d.time = static_cast<std::uint16_t>(h << 11 | m << 5 | sec / 2);
            skipBlanks();
        }
        return d;
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

class KeyListWriter {
  public:
    // The zero fill is what ends the list, since no explicit end chunk is written.
    explicit KeyListWriter(KeyList& out) : out_(out) { out_.fill(0); }
    void chunk(std::uint16_t id, std::initializer_list<std::string_view> parts, bool nul) {
        // The length counts the 4-byte header, every part and the NUL, so player "Tal" with its
        // colour byte gives 4 + 1 + 3 + 1 = 9.
        std::size_t length = 4 + (nul ? 1 : 0);
        for (auto part : parts) length += part.size();
        put16(id);
        put16(static_cast<std::uint16_t>(length));
        for (auto part : parts) {
            std::memcpy(out_.data() + pos_, part.data(), part.size());
            pos_ += part.size();
        }
        if (nul) out_[pos_++] = 0;
    }
    void date(const FilterDate& d) {
        put16(kChunkDate);
        put16(10);
        out_[pos_++] = d.day;
        out_[pos_++] = d.month;
        put16(d.year);
        put16(d.time);
    }

  private:
    void put16(std::uint16_t v) {
        out_[pos_++] = static_cast<std::uint8_t>(v & 0xFF);
        out_[pos_++] = static_cast<std::uint8_t>(v >> 8);
    }
    KeyList& out_;
    std::size_t pos_ = 0;
};

}  // namespace

// Cuts at maxBytes but backs up over UTF-8 continuation bytes, so no character is split. With
// "abcé" (61 62 63 C3 A9) and a limit of 4, text[4] is a continuation byte, so the cut moves to 3
// and gives "abc".
std::string_view limitText(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// A single date or a range "a - b". If either date fails to parse, the result is empty and no date
// chunk is written. Text after a date that is not '-' is ignored.
std::vector<FilterDate> parseFilterDate(std::string_view text) {
    DateScanner scan(text);
    scan.skipBlanks();
    const auto first = scan.date();
    if (!first) return {};
    if (!scan.take('-')) return {*first};
    scan.skipBlanks();
    const auto second = scan.date();
    if (!second) return {};
    return {*first, *second};
}

KeyList buildKeyList(const GamesFilter& filter) {
    KeyList list;
    KeyListWriter w(list);
    // Texts are cut at their limits, so a NUL inside one ends it early and harmlessly.
    if (!filter.player1.empty()) {
        const char colour = static_cast<char>(filter.colour1);
        w.chunk(kChunkPlayer,
                {std::string_view(&colour, 1), limitText(filter.player1, kMaxPlayerText)}, true);
    }
    if (!filter.player2.empty()) {
        // The second player takes the opposite colour of the first. When the first may play either
        // colour, so may the second.
        const char colour = static_cast<char>(filter.colour1 == kWhite   ? kBlack
                                              : filter.colour1 == kBlack ? kWhite
                                                                         : kEitherColour);
        w.chunk(kChunkPlayer,
                {std::string_view(&colour, 1), limitText(filter.player2, kMaxPlayerText)}, true);
    }
    if (!filter.opening.empty())
        w.chunk(kChunkOpening, {limitText(filter.opening, kMaxOpeningText)}, true);
    if (!filter.event.empty()) w.chunk(kChunkEvent, {limitText(filter.event, kMaxEventText)}, true);
    if (!filter.date.empty()) {
        // Writes zero, one or two date chunks, depending on what the date text parses to.
        for (const auto& d : parseFilterDate(filter.date)) w.date(d);
    }
    return list;  // the end chunk is the zero fill behind the last chunk
}

}  // namespace zw::tavx

namespace zw::tavx {

std::string foldKey(std::string_view text) {
    return foldCase(text);
}

}  // namespace zw::tavx
