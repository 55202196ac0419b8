#pragma once
// CBook: one open opening-book file. Key-level operations work on (key32, key16) and
// stored moves; the board-level layer (book_board.h) computes those from positions.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zw/book/book_format.h"
#include "zw/book/position_set.h"
#include "zw/engine/chess_records.h"
#include "zw/status.h"

namespace zw::book {

// Open-flag bits: platform access bits plus memory mode.
inline constexpr std::uint32_t kOpenMemory = 0x00000001;
inline constexpr std::uint32_t kOpenRead = 0x80000000;
inline constexpr std::uint32_t kOpenWrite = 0x40000000;
inline constexpr std::uint32_t kOpenReadOnly = kOpenRead;

// Results of open (plain numbers, not statuses).
inline constexpr int kOpenOk = 0;
inline constexpr int kOpenNoMemory = 3;
inline constexpr int kOpenCannotOpen = 17;
inline constexpr int kOpenNotABook = 18;

inline constexpr int kChunkRecords = 4096;
inline constexpr int kChunkCount = 16;

struct PositionKey {
    std::uint32_t key32 = 0;
    std::uint16_t key16 = 0;
    friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

// Where a position block sits (valid until the next operation).
struct BlockRef {
    int record = 0;
    int offset = 0;
    int moves = 0;
    int size = 0;
};

// One ply of a line: the position before the move, the move and who made it.
struct LinePly {
    PositionKey key;
    std::uint16_t move = 0;  // stored-move encoding
    bool whiteMoves = true;
    bool badMove = false;  // "{??}" or learned: stored low
};

// A book move as the service reports it.
struct BookMove {
    EVAR move{};
    int priority = 0;
    bool gray = false;
    bool hasScore = false;
    int score = 0;
    std::uint32_t whiteWins = 0;
    std::uint32_t blackWins = 0;
    std::uint32_t played = 0;
    bool hasFlagValue = false;
    int flagValue = 0;
    int sscore = 0;        // extended books, moves played at least once
    int permilPlayed = 0;  // extended books
};

enum class DeleteResult {
    NotFound,         // position or move absent
    PositionRemoved,  // the move was the position's only one
    MoveRemoved,      // best score unchanged
    BestChanged,      // best score of the remaining moves differs from before
};

class CBook {
  public:
    CBook();
    ~CBook();
    CBook(const CBook&) = delete;
    CBook& operator=(const CBook&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // 0, kOpenNoMemory (3), kOpenCannotOpen (17) or kOpenNotABook (18).
    int open(const std::string& path, std::uint32_t flags);
    // Why the last open failed, in words for the user, and the status that goes with it.
    const std::string& openProblem() const { return openProblem_; }
    Status openStatus() const { return openStatus_; }
    // Writes back a memory-mode book; the file is closed even when that fails.
    Status close();
    // Creates (replacing) and opens a book; format text as parseCreationFormat takes it.
    Status create(const std::string& path, std::string_view format);

    bool isExtended() const { return variant_ == Variant::Extended; }
    Variant variant() const { return variant_; }
    bool isMemoryMode() const { return memoryMode_; }
    const BOOKHEADER& header() const { return header_; }
    // Revision "3" and later index castling by the rights number, older ones by the
    // raw castle byte. The revision byte is compared unsigned (char is signed here).
    bool usesCastleRights() const { return static_cast<unsigned char>(header_.revision[0]) >= '3'; }

    // Key-level operations.
    std::optional<BlockRef> findPosition(std::uint32_t key32, std::uint16_t key16);
    std::vector<BookEntry> readMoves(std::uint32_t key32, std::uint16_t key16);
    std::vector<std::uint8_t> readRawEntries(std::uint32_t key32, std::uint16_t key16);

    // The moves of a position that match one of its legal moves (stored moves that
    // match none are left out), at most maxMoves, with the derived statistics.
    std::vector<BookMove> readPositionMoves(PositionKey key, bool whiteToMove,
                                            std::span<const EVAR> legalMoves,
                                            int maxMoves = kMaxMovesPerPosition);

    // Adds or updates a move as "add line" does for one ply. `newFlags` are the entry
    // flags for a new entry; `grayByPlay` protects an existing entry's priority. The
    // best score of the position is returned through `best`.
    Status addMove(PositionKey key, std::uint16_t move, int score, std::uint32_t lineFlags,
                   int result, std::uint8_t newFlags, bool grayByPlay, int* best = nullptr);
    Status putMove(PositionKey key, std::uint16_t move, int score, std::uint8_t entryFlags);
    Status putMove(PositionKey key, std::uint16_t move, int score, std::uint8_t entryFlags,
                   int result, int flagValue);
    Status deleteMove(PositionKey key, std::uint16_t move, DeleteResult* result = nullptr,
                      int* newBest = nullptr);

    // Lines given as keys and moves, in game order.
    Status addLine(std::span<const LinePly> plies, int score, std::uint32_t lineFlags);
    Status deleteLine(std::span<const LinePly> plies);

    // Free bytes of the current record (0 when none is current).
    int freeSpace() const;

    // Properties.
    std::string description() const { return description_; }
    Status setDescription(const std::string& text);
    std::uint32_t positionCount() const { return header_.positionCount; }
    std::uint32_t moveCount() const { return header_.moveCount; }
    const std::string& fileName() const { return path_; }
    bool readOnly() const { return (header_.attributes & kAttrReadOnly) != 0; }
    Status setReadOnly(bool on);
    bool scoreByMoveOrder() const { return (header_.attributes & kAttrScoreByMoveOrder) != 0; }
    Status setScoreByMoveOrder(bool on);
    int maxChainLength();
    // Writes the header out now, counts and attributes as they stand.
    Status flushHeader();
    // By name ("Description", "NumberOfPositions", "NumberOfMoves", "FileName",
    // "ReadOnly", "ScoreByMoveOrder", "MaxChainLength"); values as text, booleans "0"/"1".
    Status getProperty(std::string_view name, std::string* value);
    Status putProperty(std::string_view name, const std::string& value);

  private:
    // Storage.
    int firstChainRecord() const {
        return header_.firstIndexRecord + indexRecordCount(header_.indexEntries, recordSize_);
    }
    bool validLink(int n) const { return n >= firstChainRecord() && n < header_.recordCount; }
    std::uint8_t* recordPtr(int n);
    Status loadRecord(int n, std::uint8_t** rec);
    Status writeRecord(int n);
    Status allocRecord(int* n);
    Status allocChunk(int chunk);
    void freeChunks();
    void markChanged(int n);
    bool isChanged(int n) const;
    Status writeIndex();
    Status writeHeader();
    Status writeBack();
    Status writeAt(std::uint64_t offset, const void* data, std::size_t size);
    Status checkWritable() const;

    // Editing helpers.
    Status addMoveNoHeader(PositionKey key, std::uint16_t move, int score, std::uint32_t lineFlags,
                           int result, std::uint8_t newFlags, bool grayByPlay, int* best);
    Status putStandardNoHeader(PositionKey key, std::uint16_t move, int score,
                               std::uint8_t entryFlags);
    Status putExtendedNoHeader(PositionKey key, std::uint16_t move, int score,
                               std::uint8_t entryFlags, int result, int flagValue);
    Status deleteMoveNoHeader(PositionKey key, std::uint16_t move, DeleteResult* result,
                              int* newBest);
    Status withHeader(Status s);
    Status insertBlock(std::uint32_t slot, const std::vector<std::uint8_t>& block);
    Status upsertEntry(PositionKey key, std::uint16_t move, const BookEntry& fresh,
                       const std::function<void(BookEntry&)>& update);
    int bestScore(PositionKey key, int score);
    std::vector<BookEntry> entriesAt(const BlockRef& b);
    std::optional<BlockRef> blockIn(int record, std::uint32_t key32, std::uint16_t key16);
    // Memory mode: the positions the chains hold and where.
    void gatherPositions();
    void notePosition(const std::vector<std::uint8_t>& block, int record);
    void forgetPositions();

    int fd_ = -1;
    bool writable_ = false;
    bool memoryMode_ = false;
    std::string path_;
    Variant variant_ = Variant::Standard;
    BOOKHEADER header_{};
    std::string description_;
    std::string openProblem_;
    Status openStatus_ = S_OK;
    std::vector<std::uint16_t> index_;
    int recordSize_ = 0;
    // Direct mode: one record buffer.
    std::vector<std::uint8_t> buffer_;
    int current_ = -1;
    // Memory mode: chunks of kChunkRecords records and one changed bit per record.
    std::array<std::unique_ptr<std::uint8_t[]>, kChunkCount> chunks_;
    std::vector<std::uint8_t> changed_;
    // Memory mode: every position its slot's chain holds with the record it was
    // last seen in, gathered on the first lookup and kept up as blocks are placed,
    // so that a position the book does not have yet (most of them during an
    // import) is not searched for along its whole chain, and one it has is found
    // in one record. Positions that go stay listed: a lookup then walks the chain.
    PositionSet positions_;
    bool positionsGathered_ = false;
};

}  // namespace zw::book
