/*
 * Reads an opening book file of fixed-size records, checks its hashed chains of records, and
 * writes a rebuilt copy with a new index size and record size. openBook locks the file and loads
 * the header, hash index and description, and every later call relies on that state. analyse
 * follows each index slot's chain through readRecord and checkRecord, and reports broken links,
 * loops, bad move entries and chain lengths. optimize gathers every block of moves into per-slot
 * buffers, repairs or drops bad entries, writes each chain as consecutive records, and then swaps
 * the new file in with a backup. All text goes out through the sink, and progress percentages go
 * through the progress callback.
 */
#include "zw/optimizer/book_optimizer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "zw/file_io.h"

namespace zw::optimizer {

using namespace zw::book;

namespace {

// Builds a std::string printf-style; output longer than 1023 characters is cut off by vsnprintf.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Rounds the quotient up for positive operands, e.g. ceilDiv(8192, 1024) = 8 but ceilDiv(8193,
// 1024) = 9; used to turn index byte counts into whole records.
int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// True when both kFlagLow and kFlagExplicit are set and the kFlagPriority bits hold 3 or more;
// analyse counts such an entry as an error and optimize clears the bits.
bool lowPriorityError(std::uint8_t flags) {
    return (flags & (kFlagLow | kFlagExplicit)) == (kFlagLow | kFlagExplicit) &&
           (flags & kFlagPriority) >= 3;
}

// Kinds of fault checkRecord can report; None means the whole record passed.
enum class RecordError { None, FreeSpace, InvalidMove, Priority, NoLastFlag };

// Walks the blocks of a record as the readers do (a block ends at its last-move
// flag or after its twentieth move); the first error counts.
RecordError checkRecord(const std::uint8_t* rec, int size, Variant v) {
    const int es = entrySize(v);
    int off = kRecordHeadSize;
    // A block starts wherever at least two bytes remain and the 16-bit word there is non-zero; a
    // zero word ends the used part of the record.
    while (size - off >= 2 && getU16(rec + off) != 0) {
        if (size - off < minBlockSize(v)) return RecordError::FreeSpace;
        int p = off + kBlockHeadSize;
        for (int moves = 0;; ++moves) {
            // Reaching kMaxMovesPerPosition entries without a last flag means the block never ends
            // where readers expect.
            if (moves == kMaxMovesPerPosition) return RecordError::NoLastFlag;
            if (p + es > size) return RecordError::FreeSpace;
            // Byte 3 of each entry carries the flags; equal bytes 0 and 1 are a move from a square
            // to itself.
            if (rec[p] == rec[p + 1]) return RecordError::InvalidMove;
            if (lowPriorityError(rec[p + 3])) return RecordError::Priority;
            const bool last = (rec[p + 3] & kFlagLast) != 0;
            p += es;
            if (last) break;
        }
        off = p;
    }
    return RecordError::None;
}

// One output record being filled for a slot; data holds r zero-filled bytes and used starts past
// the record head, leaving room for the next and previous links written later.
struct Buffer {
    std::unique_ptr<std::uint8_t[]> data;
    int used = kRecordHeadSize;
};

}  // namespace

// Keeps the book's current size when it is one of the offered choices, otherwise falls back to the
// first entry of kIndexSizes.
int presetIndexSize(int current) {
    return std::find(kIndexSizes.begin(), kIndexSizes.end(), current) != kIndexSizes.end()
               ? current
               : kIndexSizes.front();
}

// Same rule as presetIndexSize, applied to kRecordSizes.
int presetRecordSize(int current) {
    return std::find(kRecordSizes.begin(), kRecordSizes.end(), current) != kRecordSizes.end()
               ? current
               : kRecordSizes.front();
}

CBookOptimizer::CBookOptimizer(Sink sink, Progress progress)
    : sink_(std::move(sink)), progressFn_(std::move(progress)) {}

CBookOptimizer::~CBookOptimizer() {
    closeBook();
}

void CBookOptimizer::say(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (sink_) sink_(buf);
}

void CBookOptimizer::progress(long done, long total) {
    if (!progressFn_ || total <= 0) return;
    // Rounds down to a multiple of ten, so the callback fires at most eleven times per run, e.g.
    // done 37 of 100 gives 370 / 100 = 3, times 10 = 30.
    const int percent = static_cast<int>(std::min(100L, done * 10 / total * 10));
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        progressFn_(percent);
    }
}

// Leaves the object in the not-open state that openBook starts from and that isOpen checks.
void CBookOptimizer::closeBook() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    info_.clear();
    index_.clear();
}

bool CBookOptimizer::openBook(const std::string& path) {
    closeBook();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // An exclusive non-blocking lock makes opening fail when another process already holds a lock
    // on the book.
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked) {
        // A failed lock on an opened file is reported as EWOULDBLOCK whatever errno holds, so it
        // gets the same hint as a denied open.
        const int err = fd < 0 ? errno : EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        say("**Error** Unable to open input file [%s]\n", path.c_str());
        if (err == EACCES || err == EWOULDBLOCK || err == EPERM)
            say("Make sure file is not open in other application\n");
        return false;
    }
    BOOKHEADER h{};
    // The header must be read whole and have valid magic, a record size of at least kMinRecordSize
    // and a non-zero index, which later divides the record count.
    const bool headerOk = ::pread(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) &&
                          hasValidMagic(h) && h.recordSize >= kMinRecordSize && h.indexEntries > 0;
    std::vector<std::uint16_t> index;
    std::vector<char> desc;
    bool bodyOk = headerOk;
    if (headerOk) {
        try {
            index.resize(h.indexEntries);
            // One extra zero byte keeps the description terminated even when the record is full of
            // text.
            desc.resize(h.recordSize + 1, 0);
        } catch (const std::bad_alloc&) {
            ::close(fd);
            say("**Error** Memory error\n");
            return false;
        }
        // Index entries are 16-bit record numbers read from firstIndexRecord onward, two bytes
        // each.
        const std::size_t bytes = index.size() * 2;
        bodyOk = ::pread(fd, index.data(), bytes,
                         static_cast<off_t>(h.recordSize) * h.firstIndexRecord) ==
                     static_cast<ssize_t>(bytes) &&
                 ::pread(fd, desc.data(), h.recordSize,
                         static_cast<off_t>(h.recordSize) * h.descriptionRecord) ==
                     static_cast<ssize_t>(h.recordSize);
    }
    if (!bodyOk) {
        ::close(fd);
        say("**Error** [%s] is not a valid book file\n", path.c_str());
        return false;
    }
    // State is committed only after every read succeeded, so a failed open leaves the object
    // closed, because closeBook ran first.
    fd_ = fd;
    path_ = path;
    header_ = h;
    index_ = std::move(index);
    // The description text starts four bytes into its record.
    description_ = desc.data() + 4;
    info_ = {
        {"Input book", path},
        {"Type", variantOf(h) == Variant::Extended ? "With statistics" : "Standard"},
        {"Revision", format("%c%c", h.revision[0], h.revision[1])},
        {"Comment", description_},
        {"Hash index size", format("%u", static_cast<unsigned>(h.indexEntries))},
        {"Record size", format("%u", static_cast<unsigned>(h.recordSize))},
        {"# of records", format("%u", static_cast<unsigned>(h.recordCount))},
        {"Total positions", format("%d", static_cast<int>(h.positionCount))},
        {"Total moves", format("%d", static_cast<int>(h.moveCount))},
        {"Attributes", format("%x", static_cast<unsigned>(h.attributes))},
        {"Avg chain length", format("%1.1f", static_cast<double>(h.recordCount) / h.indexEntries)},
    };
    return true;
}

bool CBookOptimizer::readRecord(int n, std::uint8_t* buffer) {
    // Record numbers run from 0 to recordCount - 1; record 0 also serves as the end-of-chain
    // marker in the links.
    if (n < 0 || n >= header_.recordCount) {
        say("**Error** reading record, out of bounds: record #:%d\n", n);
        return false;
    }
    const off_t at = static_cast<off_t>(n) * header_.recordSize;
    if (::lseek(fd_, at, SEEK_SET) != at) {
        say("**Error** in lseek reading record #:%d\n", n);
        return false;
    }
    std::size_t done = 0;
    while (done < header_.recordSize) {
        const ssize_t got = ::read(fd_, buffer + done, header_.recordSize - done);
        // A read interrupted by a signal is retried; zero bytes returned means end of file and
        // counts as failure.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            say("**Error** in _read reading record #:%d\n", n);
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Returns completed = false if no book is open or a record cannot be read, so callers can tell an
// aborted walk from a clean one.
AnalyseResult CBookOptimizer::analyse() {
    AnalyseResult r;
    if (!isOpen()) return r;
    const int count = header_.recordCount;
    const Variant v = variantOf(header_);
    std::vector<std::uint8_t> rec(header_.recordSize);
    lastPercent_ = -1;
    long visited = 0;
    // Starts above any possible chain length so the first slot's length replaces it.
    r.shortest = count + 1;
    // Every record belongs to one chain once; meeting one again means a loop.
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (std::size_t slot = 0; slot < index_.size(); ++slot) {
        int length = 0;
        int n = index_[slot];
        if (n >= count) {
            say("Error - invalid link in HashIndex - idx=%d rec=%d free=%d\n",
                static_cast<int>(slot), n, count);
            ++r.errors;
            // A bad slot entry is treated as an empty chain, so this slot counts with length 0.
            n = 0;
        }
        // A chain can hold every record once; more means the links run in a circle.
        while (n != 0) {
            if (seen[static_cast<std::size_t>(n)]) {
                say("Error - chain of HashIndex idx=%d comes back to record #:%d\n",
                    static_cast<int>(slot), n);
                ++r.errors;
                break;
            }
            seen[static_cast<std::size_t>(n)] = true;
            if (!readRecord(n, rec.data())) return r;
            if (checkRecord(rec.data(), header_.recordSize, v) != RecordError::None) {
                switch (checkRecord(rec.data(), header_.recordSize, v)) {
                    case RecordError::FreeSpace:
                        say("Error in freespace of record# %d\n", n);
                        break;
                    case RecordError::InvalidMove:
                        say("Invalid move in record# %d\n", n);
                        break;
                    case RecordError::NoLastFlag:
                        say("Position without its last-move flag in record# %d\n", n);
                        break;
                    default:
                        say("Error in move priority in record# %d\n", n);
                        break;
                }
                ++r.errors;
            }
            ++length;
            progress(++visited, count);
            // The first 16-bit word of each record links to the next record of the chain; 0 ends
            // it.
            const int next = getU16(rec.data());
            if (next >= count) {
                say("Error - invalid link in chain - currec=%d next=%d free=%d\n", n, next, count);
                ++r.errors;
                break;
            }
            n = next;
        }
        r.longest = std::max(r.longest, length);
        r.shortest = std::min(r.shortest, length);
    }
    // With no slots the count + 1 start value would otherwise be reported as the shortest chain.
    if (index_.empty()) r.shortest = 0;
    say("Longest chain:\t\t%d\n", r.longest);
    say("Shortest chain:\t\t%d\n", r.shortest);
    if (r.longest > 8) {
        // Doubles from 256 until it reaches a quarter of the record count, e.g. 5000 records gives
        // 1250, so 256, 512, 1024, 2048.
        int recommended = 256;
        while (recommended < count / 4) recommended *= 2;
        r.recommendedIndexSize = recommended;
        say("The longest chain is too big, it is recommended to increase the hash index size.\n");
        say("Recommended hash index size is: %d\n", recommended);
    }
    if (r.errors > 0) say("Found %d errors, run optimize to fix them\n", r.errors);
    say("Analisys completed\n");
    r.completed = true;
    return r;
}

std::optional<std::string> CBookOptimizer::refusal(int n, int r) const {
    const int s = header_.recordSize;
    const int count = header_.recordCount;
    // Shrinking records multiplies the record count by the size ratio, e.g. 4096 to 1024 bytes
    // with 20000 records gives 80000, above 65436, so it is refused.
    if (r<s&& static_cast<long>(s / r) * count> 65436)
        return "**Error** New Recordsize to small to fit in destination book. Try increasing the "
               "record size";
    // With the same record size only the change in index records matters, e.g. 60000 records, 4096
    // to 32768 entries at 1024 bytes adds 64 - 8 records, giving 60056, which passes.
    if (n > header_.indexEntries && r == s &&
        count + ceilDiv(2 * n, r) - ceilDiv(2 * header_.indexEntries, s) >= 65436)
        return "**Error** New HashIndex to big to fit in destination book. Try increasing the "
               "record size";
    return std::nullopt;
}

// Writes the new book to input + ".new.bk" and replaces the input only when every write and flush
// succeeded; on failure the original stays and partialPath names the leftover output.
OptimizeResult CBookOptimizer::optimize(int n, int r) {
    OptimizeResult result;
    if (!isOpen()) return result;
    const std::string input = path_;
    const std::string output = input + ".new.bk";
    const std::string backup = input + ".old.bk";
    const Variant v = variantOf(header_);
    const int es = entrySize(v);

    const int out = ::open(output.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        say("**Error** Creating output file: [%s]\n", output.c_str());
        return result;
    }
    bool writeFailed = false;
    // Once one write fails, every later put is skipped, so one check of writeFailed covers a whole
    // series of writes.
    auto put = [&](std::uint64_t offset, const void* data, std::size_t size) {
        if (writeFailed) return;
        if (::lseek(out, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
            say("**Error** in lseek writing\n");
            writeFailed = true;
        } else if (!writeAllAt(out, offset, data, size)) {
            say("**Error** in _write writing\n");
            writeFailed = true;
        }
    };
    // Closes the output without renaming anything and hands back the result with partialPath set;
    // the book stays open.
    auto abandon = [&]() {
        ::close(out);
        result.partialPath = output;
        say("The original book is unchanged. The incomplete output book is here:\r\n%s\n",
            output.c_str());
        return result;
    };

    // New layout: record 0 is the header, record 1 the description, then the index in indexRecords
    // records, e.g. 4096 entries in 1024-byte records take 8.
    const int indexRecords = ceilDiv(2 * n, r);
    BOOKHEADER h = makeHeader(v, r, n);
    h.attributes = header_.attributes;
    h.reserved36 = header_.reserved36;
    // Provisional count covering only the fixed records; the final count is written once the
    // chains are out.
    h.recordCount = static_cast<std::uint16_t>(2 + indexRecords);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(r), 0);
    std::memcpy(rec.data(), &h, sizeof h);
    put(0, rec.data(), rec.size());
    std::fill(rec.begin(), rec.end(), 0);
    // Copying at most r - 5 bytes after offset 4 leaves the record's last byte zero, so the text
    // stays terminated.
    std::memcpy(rec.data() + 4, description_.data(),
                std::min<std::size_t>(description_.size(), static_cast<std::size_t>(r - 5)));
    put(static_cast<std::uint64_t>(r), rec.data(), rec.size());
    std::vector<std::uint16_t> newIndex(static_cast<std::size_t>(n), 0);
    std::vector<std::uint8_t> zeroIndex(static_cast<std::size_t>(indexRecords) * r, 0);
    // The index area is zeroed now and filled with the real slot heads at the end.
    put(2ull * r, zeroIndex.data(), zeroIndex.size());
    if (writeFailed) return abandon();
    say("Converting....");

    // Gather the blocks of every old chain into record-sized buffers per new slot.
    std::vector<std::vector<Buffer>> slots(static_cast<std::size_t>(n));
    const int count = header_.recordCount;
    const int oldSize = header_.recordSize;
    std::vector<std::uint8_t> in(static_cast<std::size_t>(oldSize));
    long buffersInUse = 0, visited = 0;
    lastPercent_ = -1;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    try {
        for (std::size_t slot = 0; slot < index_.size(); ++slot) {
            int rn = index_[slot];
            if (rn >= count) {
                say("Error - invalid link in HashIndex - idx=%d rec=%d free=%d\n",
                    static_cast<int>(slot), rn, count);
                continue;
            }
            while (rn != 0) {
                if (seen[static_cast<std::size_t>(rn)]) {
                    say("Warning, chain comes back to record #:%d, the loop is cut\n", rn);
                    break;
                }
                seen[static_cast<std::size_t>(rn)] = true;
                if (!readRecord(rn, in.data())) return abandon();
                progress(++visited, count);
                int fixed = 0, invalid = 0;
                int off = kRecordHeadSize;
                // Same block boundary as checkRecord, but a block too short for minBlockSize ends
                // the scan instead of raising an error.
                while (oldSize - off >= minBlockSize(v) && getU16(in.data() + off) != 0) {
                    std::vector<std::uint8_t> block(in.begin() + off,
                                                    in.begin() + off + kBlockHeadSize);
                    int p = off + kBlockHeadSize;
                    bool last = false, cut = false;
                    // As readers take it: up to the last-move flag, at most 20 moves.
                    for (int taken = 0; !last && taken < kMaxMovesPerPosition; ++taken) {
                        if (p + es > oldSize) {
                            cut = true;
                            break;
                        }
                        std::uint8_t entry[16];
                        std::memcpy(entry, in.data() + p, static_cast<std::size_t>(es));
                        p += es;
                        last = (entry[3] & kFlagLast) != 0;
                        // Dropped entries are skipped but their last flag still ends the block,
                        // since last is taken before the check.
                        if (entry[0] == entry[1]) {
                            ++invalid;  // a move from a square to itself
                            continue;
                        }
                        // Repairs the entry by clearing its priority and explicit bits, keeping
                        // the move.
                        if (lowPriorityError(entry[3])) {
                            entry[3] &= static_cast<std::uint8_t>(~(kFlagPriority | kFlagExplicit));
                            ++fixed;
                        }
                        // The flag is cleared on every kept entry and set again only on the final
                        // one, because the flagged entry may have been dropped.
                        entry[3] &= static_cast<std::uint8_t>(~kFlagLast);
                        block.insert(block.end(), entry, entry + es);
                    }
                    off = p;
                    // Without its flag the block's end is a guess: none of it is kept.
                    if (!last) {
                        say("Warning, corrupt record, ignoring moves\n");
                        // A block cut off by the record's end stops the scan of this record; a
                        // block that ran out of moves lets the scan go on after it.
                        if (cut) break;
                        continue;
                    }
                    const int moves = static_cast<int>(block.size() - kBlockHeadSize) / es;
                    if (moves == 0) continue;  // nothing of the block survived
                    block[block.size() - static_cast<std::size_t>(es) + 3] |= kFlagLast;
                    ++result.positions;
                    result.moves += moves;
                    // The 32-bit value at block byte 2 picks the new slot by masking with n - 1,
                    // which gives 0..n-1 for a power-of-two n; e.g. n = 4096 maps 0x12345 to
                    // 0x345.
                    auto& list =
                        slots[getU32(block.data() + 2) & static_cast<std::uint32_t>(n - 1)];
                    // A block that does not fit in the remaining room of the slot's last buffer
                    // starts a fresh record-sized buffer.
                    if (list.empty() || list.back().used + static_cast<int>(block.size()) > r) {
                        Buffer b;
                        b.data.reset(new std::uint8_t[static_cast<std::size_t>(r)]());
                        list.push_back(std::move(b));
                        ++buffersInUse;
                    }
                    std::memcpy(list.back().data.get() + list.back().used, block.data(),
                                block.size());
                    list.back().used += static_cast<int>(block.size());
                }
                if (invalid > 0) say("Warning, dropped %d invalid moves\n", invalid);
                if (fixed > 0) {
                    say("Warning, fixed %d invalid move priority's\n", fixed);
                    result.fixedPriorities += fixed;
                }
                const int next = getU16(in.data());
                if (next >= count) {
                    say("Error - invalid link in chain - currec=%d next=%d free=%d\n", rn, next,
                        count);
                    break;
                }
                rn = next;
            }
        }
    } catch (const std::bad_alloc&) {
        say("**Error** Memory error\n");
        return abandon();
    }

    // Each new chain goes out as consecutive records.
    say("\nWriting output file\n");
    // Chain records follow right after the index records.
    int next = 2 + indexRecords;
    bool full = false;
    long written = 0;
    int longest = 0, shortest = 0;
    lastPercent_ = -1;
    for (std::size_t slot = 0; slot < slots.size() && !full && !writeFailed; ++slot) {
        auto& list = slots[slot];
        if (list.empty()) continue;
        newIndex[slot] = static_cast<std::uint16_t>(next);
        int length = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Record numbers are 16-bit, so writing stops before number 0xFFFF.
            if (next >= 0xFFFF) {
                say("*** Error *** Output book full\n");
                full = true;
                break;
            }
            std::uint8_t* data = list[i].data.get();
            // Bytes 0..1 link to the next record, which is simply the following one, and bytes
            // 2..3 link back; 0 marks either end.
            putU16(data, static_cast<std::uint16_t>(i + 1 < list.size() ? next + 1 : 0));
            putU16(data + 2, static_cast<std::uint16_t>(i == 0 ? 0 : next - 1));
            put(static_cast<std::uint64_t>(next) * r, data, static_cast<std::size_t>(r));
            if (writeFailed) break;
            // Each buffer is freed once written, keeping memory use falling during output.
            list[i].data.reset();
            ++next;
            ++length;
            progress(++written, buffersInUse);
        }
        if (full && length < static_cast<int>(list.size())) {
            // The cut chain must not point past the records written.
            if (length == 0) newIndex[slot] = 0;
            if (length > 0) {
                const std::uint16_t zero = 0;
                // next was already advanced, so next - 1 is the last record written; its forward
                // link is zeroed.
                put(static_cast<std::uint64_t>(next - 1) * r, &zero, 2);
            }
        }
        longest = std::max(longest, length);
        shortest = shortest == 0 ? length : std::min(shortest, length);
    }

    h.recordCount = static_cast<std::uint16_t>(next);
    h.positionCount = static_cast<std::uint32_t>(result.positions);
    h.moveCount = static_cast<std::uint32_t>(result.moves);
    // Chain records are flushed before the header and index that point at them are written, and
    // flushed again afterwards.
    if (!writeFailed && ::fsync(out) != 0) {
        say("**Error** in _write writing\n");
        writeFailed = true;
    }
    put(0, &h, sizeof h);
    put(2ull * r, newIndex.data(), newIndex.size() * 2);
    say("Longest chain:\t\t%d\n", longest);
    say("Shortest chain:\t\t%d\n", shortest);
    say("Avg chain length:\t%1.1f\n", static_cast<double>(next) / n);
    if (!writeFailed && ::fsync(out) != 0) {
        say("**Error** in _write writing\n");
        writeFailed = true;
    }
    if (full || writeFailed) return abandon();
    ::close(out);

    // Closing releases the lock and descriptor before the file is renamed; each path below reopens
    // the book.
    closeBook();
    ::unlink(backup.c_str());
    if (::rename(input.c_str(), backup.c_str()) != 0) {
        say("Error renaming input file to %s\n", backup.c_str());
        openBook(input);
        result.partialPath = output;
        return result;
    }
    // If this rename fails the backup is moved back, so the input name again holds the original
    // book.
    if (::rename(output.c_str(), input.c_str()) != 0) {
        say("Error renaming new converted file to original file.\n");
        // Put the original back under its own name.
        ::rename(backup.c_str(), input.c_str());
        openBook(input);
        result.partialPath = output;
        return result;
    }
    openBook(input);
    result.replaced = true;
    result.backupPath = backup;
    say("Conversion completed\n");
    say("A backup copy of the original file can be found here:\r\n%s\n", backup.c_str());
    return result;
}

}  // namespace zw::optimizer
