// Opening, creating, record access and write-back of book files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "zw/book/book.h"
#include "zw/file_io.h"

namespace zw::book {

namespace {

// Compares the text from the last dot, dot included, with ext ignoring case. A dot inside a
// directory name does not count, and ext must be lower case. "Book.BK1" matches ".bk1".
bool lastExtensionIs(const std::string& path, std::string_view ext) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string_view e = std::string_view(path).substr(dot);
    if (e.size() != ext.size()) return false;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(e[i])) != ext[i]) return false;
    return true;
}

bool plausibleGeometry(const BOOKHEADER& h) {
    const int rs = h.recordSize;
    const int entries = h.indexEntries;
    // The entry count must be a nonzero power of two: 8192 & 8191 is 0 and passes, while 6000 &
    // 5999 is not and fails.
    if (rs < kMinRecordSize || entries == 0 || (entries & (entries - 1)) != 0) return false;
    if (h.firstIndexRecord == 0 || h.descriptionRecord == 0) return false;
    const int indexEnd = h.firstIndexRecord + indexRecordCount(entries, rs);
    // Every index record and the description record must lie inside the counted records.
    return indexEnd <= h.recordCount && h.descriptionRecord < h.recordCount;
}

}  // namespace

CBook::CBook() = default;

// A destructor returns nothing, so a failed close, including a memory-mode write-back, is only
// reported on stderr.
CBook::~CBook() {
    if (!isOpen()) return;
    const Status s = close();
    if (failed(s))
        std::fprintf(stderr, "book: closing %s failed: %s\n", path_.c_str(), statusText(s).c_str());
}

// Returns a kOpen code and keeps the detail in openProblem_ and openStatus_; refuse closes the
// descriptor before giving up.
int CBook::open(const std::string& path, std::uint32_t flags) {
    if (isOpen()) close();
    openProblem_.clear();
    openStatus_ = S_OK;
    auto refuse = [&](int fd, int code, Status status, std::string why) {
        if (fd >= 0) ::close(fd);
        openProblem_ = std::move(why);
        openStatus_ = status;
        return code;
    };
    // The top two flag bits choose the access, and a .bk1 name forces read-only whatever they say.
    const bool readOnly = (flags & 0xC0000000u) == kOpenRead || lastExtensionIs(path, ".bk1");
    const int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return refuse(-1, kOpenCannotOpen, statusFromErrno(err), std::strerror(err));
    }
    // Writers exclude each other; read-only opens share with everyone.
    if (!readOnly && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(fd, kOpenCannotOpen, statusFromErrno(EBUSY),
                      "in use: another program (an import, an editor) is writing it");
    BOOKHEADER h{};
    if (!readExact(fd, 0, &h, sizeof h) || !hasValidMagic(h))
        return refuse(fd, kOpenNotABook, BOOK_E_NOTABOOK, "not a book file (no book header)");
    if (!plausibleGeometry(h))
        return refuse(fd, kOpenNotABook, BOOK_E_NOTABOOK,
                      "damaged: its header describes no possible book");
    // Direct mode reads records as asked; a book cut short would answer nothing.
    struct stat st {};
    // For example, 10 records of 1024 bytes need 10240 bytes. If fstat fails, the length is not
    // checked.
    const auto needed = static_cast<std::uint64_t>(h.recordCount) * h.recordSize;
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < needed)
        return refuse(fd, kOpenNotABook, BOOK_E_NOTABOOK,
                      "cut short: " + std::to_string(st.st_size) + " of its " +
                          std::to_string(needed) + " bytes");
    // Members change only after every check has passed, so a refused open leaves the book closed.
    fd_ = fd;
    writable_ = !readOnly;
    memoryMode_ = (flags & kOpenMemory) != 0;
    forgetPositions();
    path_ = path;
    header_ = h;
    // The in-memory header is marked read-only too, so checkWritable refuses edits. writeHeader is
    // never reached for it because writable_ is false.
    if (readOnly) header_.attributes |= kAttrReadOnly;
    variant_ = variantOf(h);
    recordSize_ = h.recordSize;
    current_ = -1;
    try {
        index_.assign(h.indexEntries, 0);
        std::vector<std::uint8_t> desc(static_cast<std::size_t>(recordSize_));
        if (memoryMode_) {
            // One bit per record: 8192 bytes cover record numbers up to 65535.
            changed_.assign(8192, 0);
            const int count = h.recordCount;
            for (int c = 0; c * kChunkRecords < count; ++c) {
                if (failed(allocChunk(c))) throw std::bad_alloc();
                // n is the number of records in this chunk, fewer in the last one.
                const int n = std::min(kChunkRecords, count - c * kChunkRecords);
                if (!readExact(fd, static_cast<std::uint64_t>(c) * kChunkRecords * recordSize_,
                               chunks_[c].get(), static_cast<std::size_t>(n) * recordSize_)) {
                    freeChunks();
                    ::close(fd);
                    fd_ = -1;
                    openProblem_ = "damaged: a record cannot be read";
                    openStatus_ = BOOK_E_NOTABOOK;
                    return kOpenNotABook;
                }
            }
            std::memcpy(index_.data(), recordPtr(h.firstIndexRecord), index_.size() * 2);
            std::memcpy(desc.data(), recordPtr(h.descriptionRecord), desc.size());
        } else {
            // Direct mode holds one record at a time in buffer_ and reads the index and
            // description straight from the file.
            buffer_.assign(static_cast<std::size_t>(recordSize_), 0);
            if (!readExact(fd, static_cast<std::uint64_t>(recordSize_) * h.firstIndexRecord,
                           index_.data(), index_.size() * 2) ||
                !readExact(fd, static_cast<std::uint64_t>(recordSize_) * h.descriptionRecord,
                           desc.data(), desc.size())) {
                ::close(fd);
                fd_ = -1;
                openProblem_ = "damaged: a record cannot be read";
                openStatus_ = BOOK_E_NOTABOOK;
                return kOpenNotABook;
            }
        }
        // Zeroing the last byte keeps the description string, which starts at byte 4, inside its
        // record.
        desc.back() = 0;
        description_ = reinterpret_cast<const char*>(desc.data() + 4);
    } catch (const std::bad_alloc&) {
        freeChunks();
        ::close(fd);
        fd_ = -1;
        openProblem_ = "not enough memory to hold it";
        openStatus_ = E_OUTOFMEMORY;
        return kOpenNoMemory;
    }
    return kOpenOk;
}

Status CBook::close() {
    if (!isOpen()) return S_OK;
    Status s = S_OK;
    // Memory-mode changes reach the disk only here. A close error is reported only if write-back
    // succeeded, and the state is released either way.
    if (memoryMode_ && writable_) s = writeBack();
    if (::close(fd_) != 0 && succeeded(s)) s = statusFromErrno(errno);
    fd_ = -1;
    freeChunks();
    changed_.clear();
    buffer_.clear();
    index_.clear();
    forgetPositions();
    current_ = -1;
    return s;
}

Status CBook::create(const std::string& path, std::string_view format) {
    // The format is checked before the open book is closed, so a bad format leaves that book open.
    const auto f = parseCreationFormat(format);
    if (!f) return E_FAIL;
    if (isOpen()) {
        const Status s = close();
        if (failed(s)) return s;
    }
    const BOOKHEADER h = makeHeader(f->variant, f->recordSize, f->indexEntries);
    // The whole new book is built in memory: the header in record 0, zeroed index records, and "No
    // comment" at byte 4 of record 1, where open reads the description.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(h.recordCount) * f->recordSize, 0);
    std::memcpy(image.data(), &h, sizeof h);
    std::strcpy(reinterpret_cast<char*>(image.data() + f->recordSize + 4), "No comment");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return statusFromErrno(errno);
    Status s = writeAll(fd, image.data(), image.size()) ? S_OK : statusFromErrno(errno);
    if (succeeded(s) && ::fsync(fd) != 0) s = statusFromErrno(errno);
    if (::close(fd) != 0 && succeeded(s)) s = statusFromErrno(errno);
    if (failed(s)) {
        // A partial book must not look like a valid one.
        ::unlink(path.c_str());
        return s;
    }
    // Reopened with flags 0, so in direct mode.
    return open(path, 0) == kOpenOk ? S_OK : E_FAIL;
}

std::uint8_t* CBook::recordPtr(int n) {
    // Record n lies in chunk n / kChunkRecords, at record n % kChunkRecords within it. Direct mode
    // has one buffer, which holds only record current_.
    if (memoryMode_)
        return chunks_[n / kChunkRecords].get() +
               static_cast<std::size_t>(n % kChunkRecords) * recordSize_;
    return buffer_.data();
}

Status CBook::loadRecord(int n, std::uint8_t** rec) {
    if (n < firstChainRecord() || n >= header_.recordCount) return E_UNEXPECTED;
    // Direct mode reads only when a different record is asked for. A failed read sets current_ to
    // -1 so the buffer is not taken for any record, and a short read with errno 0 becomes EIO.
    if (!memoryMode_ && current_ != n) {
        if (!readExact(fd_, static_cast<std::uint64_t>(n) * recordSize_, buffer_.data(),
                       buffer_.size())) {
            current_ = -1;
            return statusFromErrno(errno ? errno : EIO);
        }
    }
    current_ = n;
    *rec = recordPtr(n);
    return S_OK;
}

Status CBook::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    return writeAllAt(fd_, offset, data, size) ? S_OK : statusFromErrno(errno);
}

Status CBook::writeRecord(int n) {
    if (memoryMode_) {
        markChanged(n);
        return S_OK;
    }
    // Direct mode can write only the record in the buffer; any other n would store the wrong
    // bytes.
    if (n != current_) return E_UNEXPECTED;
    return writeAt(static_cast<std::uint64_t>(n) * recordSize_, buffer_.data(), buffer_.size());
}

// Appends record number recordCount, zero-filled, and returns its number in *n.
Status CBook::allocRecord(int* n) {
    if (header_.recordCount > kMaxRecordCount) return BOOK_E_FULL;
    const int r = header_.recordCount;
    if (memoryMode_) {
        const Status s = allocChunk(r / kChunkRecords);
        if (failed(s)) return s;
        std::memset(recordPtr(r), 0, static_cast<std::size_t>(recordSize_));
        markChanged(r);
    } else {
        // The record exists in the file before the header counts it.
        std::fill(buffer_.begin(), buffer_.end(), 0);
        // current_ is -1 during the write, so a failure leaves the buffer claimed by no record.
        current_ = -1;
        Status s =
            writeAt(static_cast<std::uint64_t>(r) * recordSize_, buffer_.data(), buffer_.size());
        if (failed(s)) return s;
        current_ = r;
    }
    // Memory mode keeps the new count only in header_ until writeBack; direct mode writes the
    // header right after the record.
    header_.recordCount = static_cast<std::uint16_t>(r + 1);
    if (!memoryMode_) {
        const Status s = writeAt(0, &header_, sizeof header_);
        if (failed(s)) return s;
    }
    *n = r;
    return S_OK;
}

Status CBook::allocChunk(int chunk) {
    if (chunk >= kChunkCount) return BOOK_E_FULL;
    // Chunks are created on first need and zero-filled. nothrow turns a failed allocation into
    // BOOK_E_CHUNKMEMORY, which open rethrows as bad_alloc.
    if (chunks_[chunk]) return S_OK;
    const std::size_t bytes = static_cast<std::size_t>(kChunkRecords) * recordSize_;
    chunks_[chunk].reset(new (std::nothrow) std::uint8_t[bytes]());
    return chunks_[chunk] ? S_OK : BOOK_E_CHUNKMEMORY;
}

void CBook::freeChunks() {
    for (auto& c : chunks_) c.reset();
}

void CBook::markChanged(int n) {
    // Byte n >> 3, bit n & 7: record 19 is byte 2, bit 3.
    changed_[static_cast<std::size_t>(n) >> 3] |= static_cast<std::uint8_t>(1u << (n & 7));
}

bool CBook::isChanged(int n) const {
    return (changed_[static_cast<std::size_t>(n) >> 3] >> (n & 7)) & 1;
}

Status CBook::writeIndex() {
    const std::size_t bytes = index_.size() * 2;
    if (memoryMode_) {
        const int first = header_.firstIndexRecord;
        // The index bytes are spread over consecutive records from firstIndexRecord, each full
        // except the last; 8192 entries make 16384 bytes, or 32 records of 512 bytes.
        const int count = indexRecordCount(header_.indexEntries, recordSize_);
        for (int i = 0; i < count; ++i) {
            const std::size_t off = static_cast<std::size_t>(i) * recordSize_;
            const std::size_t n = std::min<std::size_t>(recordSize_, bytes - off);
            std::memcpy(recordPtr(first + i), reinterpret_cast<std::uint8_t*>(index_.data()) + off,
                        n);
            markChanged(first + i);
        }
        return S_OK;
    }
    return writeAt(static_cast<std::uint64_t>(recordSize_) * header_.firstIndexRecord,
                   index_.data(), bytes);
}

Status CBook::writeHeader() {
    if (memoryMode_) {
        // Memory mode only marks record 0, and writeBack copies header_ there. Direct mode syncs
        // the header to disk at once.
        markChanged(0);
        return S_OK;
    }
    Status s = writeAt(0, &header_, sizeof header_);
    if (succeeded(s) && ::fsync(fd_) != 0) s = statusFromErrno(errno);
    return s;
}

// The whole book is written to a file beside it and renamed over it, so a full
// disk, a failure or a kill at any point leaves either the old book or the new
// one whole. The lock stays on the old file until close, which follows at once.
Status CBook::writeBack() {
    bool changed = false;
    for (std::uint8_t bits : changed_) changed = changed || bits != 0;
    // No marked record means the file already matches memory, so no new file is written.
    if (!changed) return S_OK;
    // Header changes only mark record 0, so header_ is copied into it here.
    std::memcpy(recordPtr(0), &header_, sizeof header_);
    // The process id gives each process its own temporary name.
    const std::string tmp = path_ + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        std::fprintf(stderr, "book: %s: cannot write the new book beside it: %s\n", path_.c_str(),
                     std::strerror(err));
        return statusFromErrno(err);
    }
    auto fail = [&](const char* what) {
        const int err = errno ? errno : EIO;
        std::fprintf(stderr, "book: %s: %s: %s; the book is unchanged\n", path_.c_str(), what,
                     std::strerror(err));
        ::close(fd);
        ::unlink(tmp.c_str());
        return statusFromErrno(err);
    };
    struct stat old {};
    // The new file takes the old one's permission bits, which the rename would otherwise replace
    // with the ones it was created with.
    if (::fstat(fd_, &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail("cannot copy the permissions");
    const int count = header_.recordCount;
    for (int c = 0; c * kChunkRecords < count; ++c) {
        const int n = std::min(kChunkRecords, count - c * kChunkRecords);
        // errno is cleared so a write that fails without setting it is reported as EIO.
        errno = 0;
        if (!writeAll(fd, chunks_[c].get(), static_cast<std::size_t>(n) * recordSize_))
            return fail("writing the new book failed");
    }
    if (::fsync(fd) != 0) return fail("writing the new book failed");
    // Handled apart from fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        std::fprintf(stderr, "book: %s: writing the new book failed: %s; the book is unchanged\n",
                     path_.c_str(), std::strerror(err));
        return statusFromErrno(err);
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        std::fprintf(stderr, "book: %s: cannot replace the book: %s; the book is unchanged\n",
                     path_.c_str(), std::strerror(err));
        return statusFromErrno(err);
    }
    // Syncing the directory makes the rename itself durable. Its errors are ignored because the
    // book is already replaced.
    const auto slash = path_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // Marks are cleared only on success, so after a failure the next write-back tries again.
    std::fill(changed_.begin(), changed_.end(), 0);
    return S_OK;
}

Status CBook::checkWritable() const {
    if (!isOpen()) return BOOK_E_NOTOPEN;
    // Refuses when the book was opened without write access or carries the read-only attribute.
    if (!writable_ || readOnly()) return E_ACCESSDENIED;
    return S_OK;
}

}  // namespace zw::book
