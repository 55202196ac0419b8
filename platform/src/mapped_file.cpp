/*
 * Maps a regular file read-only into memory for sequential reading, with ok_ reporting success. An
 * empty file succeeds with no mapping, and the destructor unmaps.
 */
#include "zw/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zw {

MappedFile::MappedFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
        } else if (st.st_size == 0) {
            ok_ = true;
        } else {
            size_ = static_cast<std::size_t>(st.st_size);
            void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data_ = p;
                ok_ = true;
                ::madvise(p, size_, MADV_SEQUENTIAL);
            }
        }
    }
    // close may change errno, so errno is saved and restored, letting the caller see why open,
    // fstat or mmap failed.
    const int error = errno;
    ::close(fd);
    errno = error;
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

}  // namespace zw
