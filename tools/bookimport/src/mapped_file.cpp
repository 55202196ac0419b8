/*
 * Maps a regular file read-only and privately into memory and gives its bytes as text. Files of 4
 * GB or more are refused. The descriptor is closed once mapped, since the mapping stays valid
 * without it. An empty file opens as Ok with no mapping and empty text. The destructor unmaps.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace zw::transfol {

namespace {
constexpr std::uint64_t kMaxFileSize = 1ull << 32;  // 4 GB
}

MappedFile::~MappedFile() {
    // An empty file was never mapped, so data_ is still null.
    if (data_ && data_ != MAP_FAILED) ::munmap(data_, size_);
}

MappedFile::Result MappedFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "transfol: " << path << ": " << std::strerror(errno) << '\n';
        return Result::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::cerr << "transfol: " << path << ": not a regular file\n";
        ::close(fd);
        return Result::CannotOpen;
    }
    // Exactly 4 GB is refused as well.
    if (static_cast<std::uint64_t>(st.st_size) >= kMaxFileSize) {
        ::close(fd);
        return Result::TooBig;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
        data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data_ == MAP_FAILED) {
            std::cerr << "transfol: " << path << ": " << std::strerror(errno) << '\n';
            // Reset so the destructor does not unmap a failed mapping.
            data_ = nullptr;
            size_ = 0;
            ::close(fd);
            return Result::CannotOpen;
        }
        ::madvise(data_, size_, MADV_SEQUENTIAL);
    }
    ::close(fd);
    return Result::Ok;
}

}  // namespace zw::transfol
