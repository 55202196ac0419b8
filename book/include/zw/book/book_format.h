#pragma once
// On-disk layout of opening-book files (".bk"): records, header, position blocks,
// move entries and the stored-move encoding. Shared by the book engine and the tools
// that read and rebuild books directly.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "zw/status.h"

namespace zw::book {

static_assert(std::endian::native == std::endian::little,
              "book files are little-endian and read by memcpy");

// Book failure codes (interface facility).
inline constexpr Status BOOK_E_CHUNKMEMORY = makeInterfaceError(0x0003);
inline constexpr Status BOOK_E_SCORERANGE = makeInterfaceError(0x000F);
inline constexpr Status BOOK_E_NOTOPEN = makeInterfaceError(0x0010);
inline constexpr Status BOOK_E_FULL = makeInterfaceError(0x0063);
inline constexpr Status BOOK_E_NOTABOOK = makeInterfaceError(0x0012);  // see openProblem()

inline constexpr int kHeaderSize = 38;
inline constexpr int kRecordHeadSize = 4;  // next, previous
inline constexpr int kBlockHeadSize = 6;   // key16, key32
inline constexpr int kMaxMovesPerPosition = 20;
inline constexpr int kMaxRecordCount = 0xFFFD;  // allocation fails once the count is above
inline constexpr int kMinRecordSize = 64;

// Header attribute bits.
inline constexpr std::uint16_t kAttrReadOnly = 0x0001;
inline constexpr std::uint16_t kAttrScoreByMoveOrder = 0x0004;

// Entry flag bits.
inline constexpr std::uint8_t kFlagPriority = 0x07;
inline constexpr std::uint8_t kFlagWide = 0x08;      // extended: 16-bit score and flag value
inline constexpr std::uint8_t kFlagExplicit = 0x10;  // bits 0-2 hold the priority
inline constexpr std::uint8_t kFlagScore = 0x20;
inline constexpr std::uint8_t kFlagLow = 0x40;  // without kFlagExplicit: gray
inline constexpr std::uint8_t kFlagLast = 0x80;

// Line flags of "add line".
inline constexpr std::uint32_t kLinePriorityMask = 0x17;
inline constexpr std::uint32_t kLineExplicit = 0x10;
inline constexpr std::uint32_t kLineScore = 0x20;
inline constexpr std::uint32_t kLinePlayMask = 0xC0;
inline constexpr std::uint32_t kLinePlayBlackGray = 0x40;
inline constexpr std::uint32_t kLinePlayWhiteGray = 0xC0;
inline constexpr std::uint32_t kLineResultShift = 8;
inline constexpr std::uint32_t kLineMinimaxOff = 0x400;
inline constexpr std::uint32_t kLineOverwrite = 0x1000;

enum class Variant { Standard, Extended };

constexpr int entrySize(Variant v) {
    return v == Variant::Extended ? 16 : 4;
}
constexpr int minBlockSize(Variant v) {
    return kBlockHeadSize + entrySize(v);
}

#pragma pack(push, 1)

struct BOOKHEADER {
    char magic[2];     // "BK" standard, "BX" extended
    char revision[2];  // "30" when written here
    std::uint16_t recordSize;
    std::uint16_t recordCount;
    std::uint16_t reserved8;
    std::uint16_t descriptionRecord;
    std::uint16_t reserved12;
    std::uint16_t firstIndexRecord;
    std::uint16_t indexEntries;
    std::uint32_t reserved18;
    std::uint32_t indexMask;
    std::uint32_t positionCount;
    std::uint32_t moveCount;
    std::uint16_t attributes;
    std::uint16_t reserved36;
};

struct BOOKRECORDHEAD {
    std::uint16_t next;
    std::uint16_t previous;
};

struct BOOKBLOCKHEAD {
    std::uint16_t key16;
    std::uint32_t key32;
};

struct BOOKENTRY {
    std::uint16_t move;
    std::int8_t score;
    std::uint8_t flags;
};

struct BOOKENTRY2 {
    std::uint16_t move;
    std::uint8_t scoreLow;
    std::uint8_t flags;
    std::uint32_t whiteWins;  // bits 24-31: score high byte
    std::uint32_t blackWins;
    std::uint32_t played;  // bits 24-31: flag value
};

#pragma pack(pop)

static_assert(sizeof(BOOKHEADER) == kHeaderSize);
static_assert(offsetof(BOOKHEADER, revision) == 2 && offsetof(BOOKHEADER, recordSize) == 4);
static_assert(offsetof(BOOKHEADER, recordCount) == 6 && offsetof(BOOKHEADER, reserved8) == 8);
static_assert(offsetof(BOOKHEADER, descriptionRecord) == 10);
static_assert(offsetof(BOOKHEADER, reserved12) == 12);
static_assert(offsetof(BOOKHEADER, firstIndexRecord) == 14);
static_assert(offsetof(BOOKHEADER, indexEntries) == 16 && offsetof(BOOKHEADER, reserved18) == 18);
static_assert(offsetof(BOOKHEADER, indexMask) == 22 && offsetof(BOOKHEADER, positionCount) == 26);
static_assert(offsetof(BOOKHEADER, moveCount) == 30 && offsetof(BOOKHEADER, attributes) == 34);
static_assert(offsetof(BOOKHEADER, reserved36) == 36);
static_assert(sizeof(BOOKRECORDHEAD) == kRecordHeadSize && offsetof(BOOKRECORDHEAD, previous) == 2);
static_assert(sizeof(BOOKBLOCKHEAD) == kBlockHeadSize && offsetof(BOOKBLOCKHEAD, key32) == 2);
static_assert(sizeof(BOOKENTRY) == 4 && offsetof(BOOKENTRY, score) == 2);
static_assert(offsetof(BOOKENTRY, flags) == 3);
static_assert(sizeof(BOOKENTRY2) == 16 && offsetof(BOOKENTRY2, scoreLow) == 2);
static_assert(offsetof(BOOKENTRY2, flags) == 3 && offsetof(BOOKENTRY2, whiteWins) == 4);
static_assert(offsetof(BOOKENTRY2, blackWins) == 8 && offsetof(BOOKENTRY2, played) == 12);

inline constexpr std::uint32_t kCounterMax = 0xFFFFFF;

// Unaligned little-endian access into record bytes.
inline std::uint16_t getU16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint32_t getU32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void putU16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Effective priority: explicit bits 0-2, else 0 for a low (gray) entry, else 3.
constexpr int effectivePriority(std::uint8_t flags) {
    if (flags & kFlagExplicit) return flags & kFlagPriority;
    return (flags & kFlagLow) ? 0 : 3;
}
constexpr bool isGray(std::uint8_t flags) {
    return !(flags & kFlagExplicit) && (flags & kFlagLow);
}
// Flag bits for a priority chosen by a caller.
constexpr std::uint8_t encodePriority(int p) {
    return static_cast<std::uint8_t>((p & 7) | kFlagExplicit | (p < 3 ? kFlagLow : 0));
}

// A move as origin/destination 0x88 squares and promotion piece type (0 none).
struct StoredMove {
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    std::uint8_t promotion = 0;
    friend bool operator==(const StoredMove&, const StoredMove&) = default;
};

// Origin in the low byte, destination in the high byte; a promotion replaces the
// destination by 0x80 | type << 4 | file, the rank following from the origin.
constexpr std::uint16_t encodeStoredMove(std::uint8_t from, std::uint8_t to,
                                         std::uint8_t promotion) {
    const std::uint8_t f = from & 0x77;
    const std::uint8_t t = to & 0x77;
    const std::uint8_t high =
        promotion ? static_cast<std::uint8_t>(0x80 | ((promotion & 7) << 4) | (t & 7)) : t;
    return static_cast<std::uint16_t>(f | (high << 8));
}
constexpr StoredMove decodeStoredMove(std::uint16_t m) {
    StoredMove s;
    s.from = static_cast<std::uint8_t>(m & 0x77);
    const std::uint8_t high = static_cast<std::uint8_t>(m >> 8);
    if (high & 0x80) {
        s.promotion = (high >> 4) & 7;
        const std::uint8_t rank = (s.from >> 4) == 6 ? 0x70 : 0x00;
        s.to = static_cast<std::uint8_t>(rank | (high & 7));
    } else {
        s.to = high & 0x77;
    }
    return s;
}

// One move entry of either variant, widened.
struct BookEntry {
    std::uint16_t move = 0;
    std::uint8_t flags = 0;
    int score = 0;  // i8, or 16-bit when kFlagWide is set (extended)
    std::uint32_t whiteWins = 0;
    std::uint32_t blackWins = 0;
    std::uint32_t played = 0;
    std::uint8_t flagValue = 0;  // only with kFlagWide
    friend bool operator==(const BookEntry&, const BookEntry&) = default;
};

BookEntry readEntry(const std::uint8_t* p, Variant v);
void writeEntry(std::uint8_t* p, const BookEntry& e, Variant v);

// Position blocks inside a record.
struct BlockInfo {
    int offset = 0;          // of the block in the record
    int moves = 0;           // entries up to the one flagged last (cut at the record's end / 20)
    int size = 0;            // kBlockHeadSize + moves * entry size
    bool truncated = false;  // no last-flag before the record's end or the 20th entry
};

// Calls fn(const BlockInfo&) for each block; returns the offset after the last block.
template <class Fn>
int forEachBlock(const std::uint8_t* rec, int recordSize, Variant v, Fn&& fn) {
    const int es = entrySize(v);
    int off = kRecordHeadSize;
    while (recordSize - off >= minBlockSize(v) && getU16(rec + off) != 0) {
        BlockInfo b;
        b.offset = off;
        int p = off + kBlockHeadSize;
        bool last = false;
        while (!last && p + es <= recordSize && b.moves < kMaxMovesPerPosition) {
            last = (rec[p + 3] & kFlagLast) != 0;
            ++b.moves;
            p += es;
        }
        b.truncated = !last;
        b.size = p - off;
        fn(static_cast<const BlockInfo&>(b));
        off = p;
    }
    return off;
}
inline int blocksEnd(const std::uint8_t* rec, int recordSize, Variant v) {
    return forEachBlock(rec, recordSize, v, [](const BlockInfo&) {});
}

// Creation formats: "ZWSTD" / "ZWSTD2" with an optional ",SMALL" / ",NORMAL" / ",LARGE".
struct CreationFormat {
    Variant variant = Variant::Standard;
    int recordSize = 512;
    int indexEntries = 1024;
};
std::optional<CreationFormat> parseCreationFormat(std::string_view text);

constexpr int indexRecordCount(int indexEntries, int recordSize) {
    return (indexEntries * 2 + recordSize - 1) / recordSize;
}

// A fresh header for a new book (revision "30", counters 0).
BOOKHEADER makeHeader(Variant v, int recordSize, int indexEntries);
bool hasValidMagic(const BOOKHEADER& h);
inline Variant variantOf(const BOOKHEADER& h) {
    return h.magic[1] == 'X' ? Variant::Extended : Variant::Standard;
}

}  // namespace zw::book
