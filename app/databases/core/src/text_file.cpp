/*
 * Gives positional, read-only access to one regular file and remembers which file it opened.
 * `open` rejects anything that is not a regular file or is larger than `kMaxSize`. On success it
 * records the size, inode, device and modification time, then tries a shared non-blocking lock to
 * find out whether another holder has the file exclusively. `read` and `changedOnDisk` are meant
 * to be used only after a successful `open`. `read` checks its bytes against the recorded size,
 * and `changedOnDisk` compares the recorded identity with a fresh `stat` of the same path.
 */
#include "zw/databases/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zw::db {
namespace {

// Folds seconds and nanoseconds into one count, so that `open` and `changedOnDisk` compare a
// single number; for example 2 s and 5 ns give 2000000005.
std::int64_t mtimeOf(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

TextFile::~TextFile() {
    close();
}

// Closing twice does nothing more, because `fd_` is set to -1. Path, inode, device and mtime keep
// their last values.
void TextFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool TextFile::open(const std::filesystem::path& path, std::string& error) {
    // Closes any previous descriptor first, so reopening the same object does not leak it.
    close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = "Cannot open " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // `fstat` runs on the descriptor rather than the path, so the checks apply to the very file
    // that was opened; directories and devices are refused here.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "Cannot open " + path.string() + ": not a regular file";
        close();
        return false;
    }
    // The test is strictly greater-than, so a file of exactly `kMaxSize` bytes is still accepted.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxSize) {
        error = "Cannot open " + path.string() + ": the file is larger than 4 GB";
        close();
        return false;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    inode_ = st.st_ino;
    device_ = st.st_dev;
    mtimeNs_ = mtimeOf(st);
    // Readers share the file; an exporter or another program writing it holds it
    // exclusively, and then this document must not write it either.
    lockedByOther_ = ::flock(fd_, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // The open succeeds whatever `flock` returned; `lockedByOther_` is true only when the lock
    // would block, and any other `flock` failure leaves it false.
    return true;
}

bool TextFile::read(std::uint64_t offset, std::size_t n, std::string& out,
                    std::string& error) const {
    // `out` is resized before reading, so on failure it still holds `n` bytes, of which only the
    // first `done` were read.
    out.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(fd_, out.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "Cannot read " + path_.string() + ": " + std::strerror(errno);
            return false;
        }
        // `pread` returning 0 means end of file was reached before `n` bytes arrived, so the file
        // is now shorter than when it was indexed.
        if (got == 0) {
            error = "The file " + path_.string() +
                    " became shorter while it was open; reload it to see its games";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool TextFile::changedOnDisk() const {
    struct stat st {};
    // Uses `stat` on the path, not the open descriptor, so a file replaced under the same name
    // (new inode) is seen; a path that no longer exists counts as changed.
    if (::stat(path_.c_str(), &st) != 0) return true;
    return st.st_ino != inode_ || st.st_dev != device_ ||
           static_cast<std::uint64_t>(st.st_size) != size_ || mtimeOf(st) != mtimeNs_;
}

}  // namespace zw::db
