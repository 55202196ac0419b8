#pragma once
// Read-only handlers for the foreign formats: the move-tree book ("Bookmoves"
// files, ".mvs"), the EOC statistics set and Polyglot ".bin" books.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zw/chess/position.h"
#include "zw/folianto/book_handler.h"

namespace zw::folianto {

// The move-tree format's code mask; every code byte is XORed with it.
inline constexpr std::uint8_t kMoveTreeMask = 0x00;
inline constexpr int kMoveTreeHeaderSize = 149;

class CRebelBookHandler : public CBookHandler {
  public:
    Status getMoves(int index, std::string_view positionText, int max, MoveRecords& out) override;
    Status close(int index) override;
    Status open(const std::string& file, std::uint32_t flags, int* index) override;
    Status getProperty(int index, std::string_view key, std::string* value) override;
    Status summary(const std::string& file, std::string* text) override;

  private:
    struct Book {
        std::string file;
        std::vector<std::uint8_t> codes;  // unmasked, from offset 149
    };
    OpenBooks<Book> books_;
};

// The EOC keys: two 32-bit Zobrist keys over a 10 x 8 cell board.
struct EocKeys {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};
// The 2240-entry key table (given rows exact, the rest generated once).
const std::array<std::uint32_t, 2240>& eocKeyTable();
EocKeys eocKeysOf(const chess::ChessPosition& board);
// Rating difference for a score percentage 0..100.
int eocPerformance(int percent);

class CRebelEOCHandler : public CBookHandler {
  public:
    Status getMoves(int index, std::string_view positionText, int max, MoveRecords& out) override;
    Status close(int index) override;
    Status open(const std::string& file, std::uint32_t flags, int* index) override;
    Status getProperty(int index, std::string_view key, std::string* value) override;
    Status summary(const std::string& file, std::string* text) override;
    int isInformationBook(int index) override { return 1; }

    struct Stats {
        std::uint32_t wins = 0, losses = 0, draws = 0, avgElo = 0;
        std::string player, bestGame;
    };

  private:
    struct Side {
        std::vector<std::uint8_t> records;   // 11-byte records
        std::vector<std::uint8_t> index;     // u32 offsets
        std::vector<std::uint8_t> extended;  // 20-byte records
        std::vector<std::uint8_t> elo, best, players;
    };
    struct Book {
        std::string file;
        std::uint32_t positions = 0;
        Side side[2];  // 0: positions after White's move ("w", ".eoc"), 1: after Black's
    };
    static bool lookup(const Side& s, EocKeys k, Stats* out);
    OpenBooks<Book> books_;
};

// Polyglot's 64-bit key of a position.
std::uint64_t polyglotKey(const chess::ChessPosition& board);
// A Polyglot move word as a legal move of `board`, or nothing. Castling is written as the
// king taking its own rook; only then is a king move to a corner read as castling.
std::optional<EVAR> polyglotMove(chess::ChessPosition& board, unsigned move);

class CPolyglotHandler : public CBookHandler {
  public:
    Status getMoves(int index, std::string_view positionText, int max, MoveRecords& out) override;
    Status close(int index) override;
    Status open(const std::string& file, std::uint32_t flags, int* index) override;
    Status getProperty(int index, std::string_view key, std::string* value) override;
    Status summary(const std::string& file, std::string* text) override;

  private:
    // Owns its descriptor, so books still open when the handler goes are closed too.
    struct Book {
        Book() = default;
        Book(const Book&) = delete;
        Book& operator=(const Book&) = delete;
        ~Book();
        std::string file;
        int fd = -1;
        std::uint64_t entries = 0;
        std::uint64_t positions = 0;
    };
    OpenBooks<Book> books_;
};

}  // namespace zw::folianto
