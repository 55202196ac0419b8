/*
 * Reads opening books stored as sorted 16-byte big-endian Polyglot entries and answers move
 * queries for a position. open checks the file by extension and size, then keeps a read-only
 * descriptor, the entry count and the distinct-key count in a Book stored in books_. It hands back
 * the book's index, which close, getMoves and getProperty then use. getMoves hashes the position
 * with polyglotKey, binary-searches the file with pread for the first matching entry, and turns
 * each matching entry into a legal move through polyglotMove. summary repeats the size check and
 * key count on a file without registering it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "polyglot_random.h"
#include "zw/ascii_text.h"
#include "zw/folianto/foreign_handlers.h"
#include "zw/folianto/game_text.h"

namespace zw::folianto {

namespace {

constexpr int kEntrySize = 16;

struct Entry {
    std::uint64_t key = 0;
    std::uint16_t move = 0;
    std::uint16_t weight = 0;
};

// Joins n bytes, most significant first: with n=2 and the bytes 0x01 0x0A the result is 266.
std::uint64_t be(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Entry i starts at byte i*16. A short read or an error, including i past the end of the file,
// returns false without touching *e. Bytes 12 to 15 of the entry are never read.
bool readEntry(int fd, std::uint64_t i, Entry* e) {
    std::uint8_t b[kEntrySize];
    if (::pread(fd, b, kEntrySize, static_cast<off_t>(i * kEntrySize)) != kEntrySize) return false;
    e->key = be(b, 8);
    e->move = static_cast<std::uint16_t>(be(b + 8, 2));
    e->weight = static_cast<std::uint16_t>(be(b + 10, 2));
    return true;
}

// Accepts only a regular file with a .bin extension in any letter case whose size is a whole
// number of entries. An empty file passes with zero entries, and *entries is written only on
// success.
bool looksLikePolyglot(const std::string& file, std::uint64_t* entries) {
    if (asciiLowered(std::filesystem::path(file).extension().string()) != ".bin") return false;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size % kEntrySize != 0)
        return false;
    *entries = static_cast<std::uint64_t>(st.st_size) / kEntrySize;
    return true;
}

// Counts runs of equal keys, which equals the number of distinct positions only because the file
// is sorted by key: keys 5,5,7,7,7 give 2. Counting stops silently at the first failed read.
std::uint64_t countPositions(int fd, std::uint64_t entries) {
    std::uint64_t n = 0, last = 0;
    Entry e;
    for (std::uint64_t i = 0; i < entries && readEntry(fd, i, &e); ++i) {
        if (i == 0 || e.key != last) ++n;
        last = e.key;
    }
    return n;
}

}  // namespace

// Polyglot hash: the XOR of table words for each piece, each castling right, a capturable
// en-passant file and White to move. Squares use the 0x88 layout, with the rank in the high nibble
// and the file in the low three bits, so 128 indices cover the 64 real squares.
std::uint64_t polyglotKey(const chess::ChessPosition& board) {
    std::uint64_t key = 0;
    for (int s = 0; s < 128; ++s) {
        if (s & 0x88) continue;
        const std::uint8_t piece = board.pieceAt(s);
        if (!piece) continue;
        const int white = (piece & chess::kBlackBit) ? 0 : 1;
        // Colours alternate within each piece type: with piece&7 equal to 1, a white piece has
        // kind 1. On square 0x14 (rank index 1, file 4) it uses word 64*1+8*1+4 = 76.
        const int kind = 2 * ((piece & 7) - 1) + white;
        key ^= kPolyglotRandom64[64 * kind + 8 * (s >> 4) + (s & 7)];
    }
    const int rights = chess::castleRights(board.castleByte());
    if (rights & 2) key ^= kPolyglotRandom64[768];  // White short
    if (rights & 1) key ^= kPolyglotRandom64[769];  // White long
    if (rights & 8) key ^= kPolyglotRandom64[770];  // Black short
    if (rights & 4) key ^= kPolyglotRandom64[771];  // Black long
    CHSBRD snap{};
    board.getPosition(snap);
    const int side = board.sideToMove();
    // An ep_flag of 0, or one with an 0x88 bit set, counts as no en-passant square.
    if (snap.ep_flag && !(snap.ep_flag & 0x88)) {
        // Only when a pawn of the side to move stands beside the pawn that passed.
        const int pawnRank = side == chess::kWhiteSide ? 4 : 3;
        const int file = snap.ep_flag & 7;
        const std::uint8_t own = chess::pieceCode(chess::kPawn, side);
        for (int df : {-1, 1}) {
            const int f = file + df;
            if (f < 0 || f > 7) continue;
            if (board.pieceAt((pawnRank << 4) | f) == own) {
                key ^= kPolyglotRandom64[772 + file];
                break;
            }
        }
    }
    // The turn word is XORed only when White moves, so the same board with Black to move differs
    // by exactly kPolyglotRandom64[780].
    if (side == chess::kWhiteSide) key ^= kPolyglotRandom64[780];
    return key;
}

// A Book owns its descriptor, and a negative fd means none is open.
CPolyglotHandler::Book::~Book() {
    if (fd >= 0) ::close(fd);
}

// The flags argument is ignored. countPositions reads the whole file here, one pread per entry. On
// any failure no book is added and *index is left untouched.
Status CPolyglotHandler::open(const std::string& file, std::uint32_t, int* index) {
    std::uint64_t entries = 0;
    if (!looksLikePolyglot(file, &entries)) return E_FAIL;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return E_FAIL;
    auto b = std::make_unique<Book>();
    b->file = file;
    b->fd = fd;
    b->entries = entries;
    b->positions = countPositions(fd, entries);
    *index = books_.add(std::move(b));
    return S_OK;
}

Status CPolyglotHandler::close(int index) {
    return books_.take(index) ? S_OK : E_FAIL;
}

Status CPolyglotHandler::getMoves(int index, std::string_view positionText, int max,
                                  MoveRecords& out) {
    const Book* book = books_.at(index);
    if (!book) return E_FAIL;
    const Book& b = *book;
    // Polyglot keys and castling words are normal chess; the same board in a
    // Chess960 game is another position.
    if (isChess960Position(positionText)) return S_OK;
    chess::ChessPosition board;
    if (!setBoardFromFen(board, positionText)) return E_FAIL;
    const std::uint64_t key = polyglotKey(board);
    // First entry with this key: entries are sorted by key.
    std::uint64_t lo = 0, hi = b.entries;
    Entry e;
    // Lower bound: lo ends at the first entry whose key is not below key, or at entries when all
    // keys are smaller. With keys 3,5,5,9 and key 5, lo ends at 1.
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (!readEntry(b.fd, mid, &e)) return E_FAIL;
        if (e.key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // max bounds the total size of out, including records it already held, so a max of 0 or less
    // adds nothing. Entries whose move is not legal here are skipped and do not count toward max.
    for (std::uint64_t i = lo; i < b.entries && static_cast<int>(out.size()) < max; ++i) {
        if (!readEntry(b.fd, i, &e)) return E_FAIL;
        if (e.key != key) break;
        const auto legal = polyglotMove(board, e.move);
        if (!legal) continue;
        INTERNAL_MOVES m;
        m.move = *legal;
        // A weight of 0 marks a move the book keeps but does not play.
        m.priority = e.weight ? 3 : 0;
        // The raw weight is reported as the play count.
        m.timesPlayed = e.weight;
        m.present = kHasPriority | kHasTimesPlayed;
        if (!e.weight) m.present |= kGray;
        out.push_back(std::move(m));
    }
    return S_OK;
}

// Decodes the 16-bit move: bits 0-5 give the target and bits 6-11 the origin, each as file plus
// 8*row, and bits 12-14 give the promotion. For example 796 is file 4 row 1 to file 4 row 3, which
// becomes the 0x88 squares 0x14 to 0x34.
std::optional<EVAR> polyglotMove(chess::ChessPosition& board, unsigned move) {
    const int toFile = move & 7, toRow = (move >> 3) & 7;
    const int fromFile = (move >> 6) & 7, fromRow = (move >> 9) & 7;
    const int promo = (move >> 12) & 7;  // 1 knight .. 4 queen
    const int from = (fromRow << 4) | fromFile;
    int to = (toRow << 4) | toFile;
    const std::uint8_t mover = board.pieceAt(from);
    // Castling is stored as the king taking its own rook. A king on file 4 moving along its row
    // onto a same-coloured rook on file 7 or 0 is sent to file 6 or 2 instead, so 0x04 to 0x07
    // becomes 0x04 to 0x06.
    if ((mover & 7) == chess::kKing && fromFile == 4 && fromRow == toRow &&
        (toFile == 7 || toFile == 0)) {
        const std::uint8_t target = board.pieceAt(to);
        if ((target & 7) == chess::kRook &&
            (target & chess::kBlackBit) == (mover & chess::kBlackBit))
            to = (toRow << 4) | (toFile == 7 ? 6 : 2);
    }
    // Promotion codes are shifted up by one for legalMove, and 0 stays 0 for no promotion. A move
    // that legalMove rejects gives an empty result.
    return legalMove(board, from, to, promo ? promo + 1 : 0);
}

// Unknown keys fail. The book always reports itself read-only and not scored by move order.
Status CPolyglotHandler::getProperty(int index, std::string_view key, std::string* value) {
    const Book* book = books_.at(index);
    if (!book) return E_FAIL;
    const Book& b = *book;
    if (key == "Description") {
        *value = "Polyglot book";
    } else if (key == "NumberOfPositions") {
        *value = std::to_string(b.positions);
    } else if (key == "NumberOfMoves") {
        *value = std::to_string(b.entries);
    } else if (key == "FileName") {
        *value = b.file;
    } else if (key == "ReadOnly") {
        *value = "1";
    } else if (key == "ScoreByMoveOrder") {
        *value = "0";
    } else {
        return E_FAIL;
    }
    return S_OK;
}

// Opens the file only long enough to count its distinct keys. The book is never added to books_,
// so no index exists for it afterwards.
Status CPolyglotHandler::summary(const std::string& file, std::string* text) {
    std::uint64_t entries = 0;
    if (!looksLikePolyglot(file, &entries)) return E_FAIL;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return E_FAIL;
    const std::uint64_t positions = countPositions(fd, entries);
    ::close(fd);
    *text = "Description=Polyglot book\nNumberOfPositions=" + std::to_string(positions) +
            "\nNumberOfMoves=" + std::to_string(entries);
    return S_OK;
}

}  // namespace zw::folianto
