/*
 * Wraps POSIX reads and writes so callers get whole transfers. Each loop retries after EINTR and
 * continues after short counts until every byte has moved or an error stops it. writeAll and
 * writeAllAt share one internal loop, which picks write or pwrite by the sign of the offset.
 * readExact reads a fixed count at an offset, readAll drains a descriptor to end of file, and
 * readWholeFile reads a file through a binary stream.
 */
#include "zw/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace zw {

namespace {

// At the file position when `offset` is negative.
bool writeLoop(int fd, off_t offset, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that moves no bytes would loop forever, so it is reported as a full device.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        // pwrite does not move the file position, so the offset is advanced here.
        if (offset >= 0) offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool readExact(int fd, std::uint64_t offset, void* data, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file came before size bytes arrived.
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

bool writeAll(int fd, const void* data, std::size_t size) {
    return writeLoop(fd, -1, data, size);
}

bool writeAllAt(int fd, std::uint64_t offset, const void* data, std::size_t size) {
    return writeLoop(fd, static_cast<off_t>(offset), data, size);
}

bool readWholeFile(const std::filesystem::path& file, std::vector<std::uint8_t>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace zw
