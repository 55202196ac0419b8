#pragma once
// Where each game (PGN) or position (EPD) of a text file lies, found by one
// streaming pass on a thread of its own: the first records are there at once,
// the count when the pass ends. Only offsets and search keys are kept, never
// the games themselves.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zw/databases/game_keys.h"
#include "zw/databases/text_file.h"

namespace zw::db {

enum class TextKind { Pgn, Epd };

struct RecordEntry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

class RecordIndex {
  public:
    // Starts the pass over `file`, which must stay open while the index lives.
    // `readSize` (tests) replaces the sizes of the reads.
    RecordIndex(const TextFile& file, TextKind kind, std::size_t readSize = 0);
    ~RecordIndex();
    RecordIndex(const RecordIndex&) = delete;
    RecordIndex& operator=(const RecordIndex&) = delete;

    // Record i, waiting for the pass to reach it; none when the file has fewer.
    std::optional<RecordEntry> entry(std::size_t i);
    // The keys of record i (PGN only; i must have been returned by entry()).
    GameKeys keys(std::size_t i) const;
    bool matches(std::size_t i, const TextFilter& filter) const;
    // The first record starting at or after `offset`, waiting as entry() does.
    std::optional<std::size_t> firstAtOrAfter(std::uint64_t offset);
    // The index of the record starting exactly at `offset`.
    std::optional<std::size_t> indexOf(std::uint64_t offset);

    bool finished() const;
    std::size_t countSoFar() const;
    void waitUntilFinished();
    // Why the pass stopped early (the file changed under it); empty when it did not.
    std::string error() const;
    // EPD lines that are neither comments nor positions.
    std::size_t skippedLines() const;

    // The splitting rule alone, for one buffer of complete lines: calls
    // found(offsetInBuffer, length) per record and returns where an incomplete
    // last record begins (the buffer's size when `atEnd`).
    static std::size_t split(TextKind kind, std::string_view buffer, bool atEnd,
                             const std::function<void(std::size_t, std::size_t)>& found,
                             std::size_t* skipped = nullptr);

  private:
    void run();
    bool grow(std::size_t& want, std::uint64_t pos, std::string& error) const;
    bool waitFor(std::unique_lock<std::mutex>& lock, std::size_t i);

    const TextFile& file_;
    const TextKind kind_;
    const std::size_t readSize_;
    mutable std::mutex mutex_;
    std::condition_variable grown_;
    std::vector<RecordEntry> entries_;
    std::vector<GameKeys> keys_;
    std::size_t skipped_ = 0;
    bool finished_ = false;
    bool stop_ = false;
    std::string error_;
    std::thread worker_;
};

// Only "%" escape lines and blanks: the PGN reader makes a game of them, the
// index lists nothing.
bool escapeLinesOnly(std::string_view game);

// True when the line reads as an EPD position: four fields whose FEN part the
// chess core accepts.
bool isEpdPosition(std::string_view line);

}  // namespace zw::db
