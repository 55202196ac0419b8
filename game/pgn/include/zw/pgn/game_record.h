#pragma once
// The binary game record: a sequence of chunks (16-bit id, 16-bit length that
// counts the four header bytes, payload; little-endian), with the moves and the
// start position in one move record.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zw/chess/castling.h"
#include "zw/engine/chess_records.h"

namespace zw::pgn {

enum ChunkId : std::uint16_t {
    kChunkEnd = 0,
    kChunkPlayer = 1001,   // colour byte, name
    kChunkComment = 1002,  // game comment
    kChunkDate = 1003,     // day, month, year (16), time (16)
    kChunkOpening = 1004,
    kChunkEvent = 1005,
    kChunkMoves1 = 1006,      // move record, six bytes per element
    kChunkAnnotation = 1007,  // element index (16), NAG text and comment
    kChunkElo = 1009,
    kChunkMoves2Old = 1010,
    kChunkMoves2 = 1011,  // move record, one code byte per element
    kChunkScores = 1013,
    kChunkSite = 1014,
    kChunkRound = 1015,
    kChunkClocks = 1016,
    // Chunks older readers skip by their length:
    kChunkStartCounters = 1017,  // the start's ply number (16) and fifty-move count (8)
    kChunkTag = 1018,            // a further tag: name NUL value NUL
    // Variant 1 (Chess960), then the castling files: king White, Black; rooks
    // White queen-side, king-side, Black queen-side, king-side (-1: none).
    kChunkVariant = 1019,
};

inline constexpr std::size_t kChunkHeader = 4;
inline constexpr std::size_t kMaxChunkPayload = 0xFFFF - kChunkHeader;
// Text chunks with a longer payload are skipped on reading.
inline constexpr std::size_t kMaxTextPayload = 1023;
inline constexpr std::size_t kMoveRecordHeader = 7;
inline constexpr int kMaxRecordElements = 9999;
inline constexpr std::uint8_t kRecordOpen = 254;
inline constexpr std::uint8_t kRecordClose = 255;
inline constexpr std::int16_t kRecordClockUnknown = INT16_MIN;
inline constexpr std::size_t kSnapshotBytes = sizeof(CHSBRD) + 4;

enum StartKind : std::uint8_t { kStartStandard = 0, kStartSnapshot = 1, kStartCompact = 2 };

// ---- writing ----

// Appends one chunk; a payload too long for the 16-bit length is cut (and logged).
void appendChunk(std::string& out, std::uint16_t id, std::string_view payload);
// A NUL-terminated text chunk, cut to fit `limit` payload bytes (NUL included).
void appendTextChunk(std::string& out, std::uint16_t id, std::string_view text,
                     std::size_t limit = kMaxChunkPayload);
// The chunk that ends a record.
void appendEndChunk(std::string& out);
// The start position's counters for a compact start, which has no room for them.
void appendStartCounters(std::string& out, const CHSBRD& start);
void appendTagChunk(std::string& out, std::string_view name, std::string_view value);
void appendChess960Chunk(std::string& out, const chess::CastlingFiles& files);

// One element as the move record stores it.
struct RecordMove {
    EVAR move{};                     // markers: 0xFF 0xFF 0x00 0x00 "(", 0xFF 0xFF 0x01 0x00 ")"
    std::int32_t clock = INT32_MIN;  // milliseconds, INT32_MIN = unknown
    std::uint8_t code = 0;           // 254 "(", 255 ")" for markers
};
// The element's six-byte form: the move bytes and the clock in whole seconds.
void appendFormat1Element(std::string& out, const RecordMove& m);
// The payload of a move-record chunk; `start` null for the standard start.
std::string encodeMoveRecord(int result, int format, std::span<const RecordMove> moves,
                             const CHSBRD* start);

// ---- reading ----

class ByteInput {
  public:
    virtual ~ByteInput() = default;
    // Copies up to `size` bytes; fewer only at the end or on a read error.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
};

class SpanInput final : public ByteInput {
  public:
    explicit SpanInput(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(void* buffer, std::size_t size) override;
    std::size_t consumed() const { return pos_; }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

struct RecordAnnotation {
    std::uint16_t index = 0;
    std::uint32_t nags = 0;
    std::string comment;
};

// Everything the chunks of one record say; the move record is kept as bytes.
struct RecordChunks {
    std::string white, black, comment, opening, event, site, round;
    bool hasDate = false;
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0, time = 0;
    std::uint16_t whiteElo = 0, blackElo = 0;
    bool hasClocks = false;
    std::int32_t clocks[2] = {INT32_MIN, INT32_MIN};
    std::vector<RecordAnnotation> annotations;
    std::vector<std::int16_t> scores;
    bool hasMoves = false;
    std::string moveRecord;  // the payload of the last move-record chunk
    // The compact start position has no move number; this chunk carries it.
    bool hasStartCounters = false;
    std::uint16_t startPly = 1;
    std::uint8_t startFifty = 0;
    std::vector<std::pair<std::string, std::string>> tags;  // in the order stored
    bool chess960 = false;
    chess::CastlingFiles files;
};

// Reads chunks until an end chunk, a short read or a chunk whose length cannot be
// right; chunks that fail their length checks are skipped.
RecordChunks readRecordChunks(ByteInput& in);

// The move record's header fields; false when it is shorter than its header.
struct MoveRecordHeader {
    int result = 0;
    int elements = 0;
    int startKind = 0;
    int format = 0;
};
bool readMoveRecordHeader(std::string_view record, MoveRecordHeader& out);

// One element decoded from a move record, as the game's move list keeps it.
struct DecodedElement {
    EVAR move{};  // with notation marks and check / mate bits
    std::int32_t clock = INT32_MIN;
    std::int16_t ply = 0;
    std::uint8_t code = 0;
    std::uint32_t key32 = 0;
    std::uint16_t key16 = 0;
};

struct DecodedGame {
    bool startSet = false;  // kind 1 or 2
    CHSBRD start{};
    std::vector<DecodedElement> elements;
    // False when decoding ended early (a move not found, broken markers); the
    // elements then hold what came before, with open variations closed.
    bool complete = true;
};

// Checks and decodes a move record; false (nothing decoded) when it fails a check.
// At most `maxElements` elements are kept. `chess960`: the game's castling files.
bool decodeMoveRecord(std::string_view record, DecodedGame& out, int maxElements,
                      const chess::CastlingFiles* chess960 = nullptr);

// ---- positions ----

// The compact position: castle byte (+0x80 with Black to move), ep_flag, a mask of
// the piece types present, then per type the squares (+0x40 Black, +0x80 last).
std::string encodeCompactPosition(const CHSBRD& pos);
// False for anything that is not a compact position of 5 to 40 bytes.
bool decodeCompactPosition(std::string_view bytes, CHSBRD& out);
// Exactly one king of each colour and every castling right backed by king and
// rook on their home squares.
bool plausibleSnapshot(const CHSBRD& pos);
// The same for a Chess960 position: king and rook on the files of each right.
bool plausibleSnapshot(const CHSBRD& pos, const chess::CastlingFiles& files);

}  // namespace zw::pgn
