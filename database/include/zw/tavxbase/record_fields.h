#pragma once
// The searchable and listable fields of a binary game record, read from its chunks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx {

// Chunk ids of the binary game record.
enum ChunkId : std::uint16_t {
    kChunkEnd = 0,
    kChunkPlayer = 1001,
    kChunkComment = 1002,
    kChunkDate = 1003,
    kChunkOpening = 1004,
    kChunkEvent = 1005,
    kChunkMoves1 = 1006,
    kChunkElo = 1009,  // White's rating (16), Black's (16); 0 = none
    kChunkMoves2Alt = 1010,
    kChunkMoves2 = 1011,
    kChunkSite = 1014,
    kChunkRound = 1015,
    kChunkTag = 1018,  // a further tag: name NUL value NUL
};

struct RecordFields {
    std::string white, black, event, opening, site, round;
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0, time = 0;
    int result = 0;   // 0 "*", 1 "1-0", 2 "0-1", 3 "1/2-1/2"
    std::string eco;  // the ECO tag
    std::uint16_t whiteElo = 0, blackElo = 0;
};

// True when the record is a well-formed chunk sequence: every chunk at least its
// four header bytes long and inside the record, up to the end or an id-0 chunk.
TAVX_API bool isWellFormedRecord(std::span<const std::uint8_t> record);

// Reads the fields the way the game object loads them (last text wins, first date
// counts, over-long texts skipped). Returns false for a record that is not well-formed.
TAVX_API bool readRecordFields(std::span<const std::uint8_t> record, RecordFields& fields);

TAVX_API const char* resultText(int result);

}  // namespace zw::tavx
