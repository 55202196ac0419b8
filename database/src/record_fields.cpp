/*
 * Reads the searchable and displayed fields of a game record, a chunk sequence walked with
 * ChunkReader, and maps a result number to its text. Unknown chunks are skipped, and a known chunk
 * that is oversized or of the wrong size is ignored. A later text chunk of one kind replaces an
 * earlier one, while only the first date of the right size counts.
 */
#include "zw/tavxbase/record_fields.h"

#include <algorithm>

#include "chunks.h"

namespace zw::tavx {
namespace {

constexpr std::size_t kMaxTextPayload = 1023;

std::string chunkText(std::span<const std::uint8_t> payload) {
    const auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
    return std::string(payload.begin(), end);
}

}  // namespace

// Only the chunk framing is checked; payloads are not looked at.
bool isWellFormedRecord(std::span<const std::uint8_t> record) {
    ChunkReader reader(record);
    Chunk chunk;
    while (reader.next(chunk)) {
    }
    return !reader.malformed();
}

bool readRecordFields(std::span<const std::uint8_t> record, RecordFields& fields) {
    fields = RecordFields{};
    bool haveDate = false;
    ChunkReader reader(record);
    Chunk chunk;
    while (reader.next(chunk)) {
        const auto& p = chunk.payload;
        switch (chunk.id) {
            case kChunkPlayer:
                // The first payload byte picks the side: 0 white, 1 black; any other value, or a
                // payload over 1023 bytes, is ignored.
                if (p.size() < 1 || p.size() > kMaxTextPayload) break;
                if (p[0] == 0) fields.white = chunkText(p.subspan(1));
                if (p[0] == 1) fields.black = chunkText(p.subspan(1));
                break;
            case kChunkOpening:
                if (p.size() <= kMaxTextPayload) fields.opening = chunkText(p);
                break;
            case kChunkEvent:
                if (p.size() <= kMaxTextPayload) fields.event = chunkText(p);
                break;
            case kChunkSite:
                if (p.size() <= kMaxTextPayload) fields.site = chunkText(p);
                break;
            case kChunkRound:
                if (p.size() <= kMaxTextPayload) fields.round = chunkText(p);
                break;
            case kChunkDate:
                if (p.size() != 6 || haveDate) break;
                haveDate = true;
                fields.day = p[0];
                fields.month = p[1];
                fields.year = readU16(p.data() + 2);
                fields.time = readU16(p.data() + 4);
                break;
            case kChunkMoves1:
            case kChunkMoves2:
            case kChunkMoves2Alt:
                // Only a move chunk of at least 7 bytes whose first byte is 0 to 3 sets the
                // result; the last such chunk wins.
                if (p.size() >= 7 && p[0] <= 3) fields.result = p[0];
                break;
            case kChunkElo:
                if (p.size() != 4) break;
                fields.whiteElo = readU16(p.data());
                fields.blackElo = readU16(p.data() + 2);
                break;
            case kChunkTag: {
                // The opening key is the opening's name, else its ECO code, as
                // games kept it before the code became a tag of its own.
                const std::string name = chunkText(p);
                // The size test makes sure a NUL follows the name before the value is read: a
                // payload of "ECO", a NUL and "B90" has 7 bytes and name size 3, so the value
                // starts at 4.
                if (name == "ECO" && name.size() < p.size())
                    fields.eco = chunkText(p.subspan(name.size() + 1));
                break;
            }
            default:
                break;
        }
    }
    // The fallback runs after the walk, so the tag and opening chunks may come in either order;
    // fields read before a malformed chunk stay filled even when false is returned.
    if (fields.opening.empty()) fields.opening = fields.eco;
    return !reader.malformed();
}

const char* resultText(int result) {
    static const char* const kTexts[] = {"*", "1-0", "0-1", "1/2-1/2"};
    return result >= 0 && result <= 3 ? kTexts[result] : "*";
}

}  // namespace zw::tavx
