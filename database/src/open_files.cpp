/*
 * Keeps one shared entry per database file, keyed by device and inode, so several handles on a
 * file, even under different paths, share its read-only descriptor and writer lock. acquire finds
 * or opens the entry and counts a user. lockWriter takes an exclusive flock on it, and release
 * undoes both, closing the descriptor when its last user goes. Entries live in a std::list, so
 * OpenFile pointers stay valid while others come and go.
 */
#include "open_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "store.h"
#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx {

int OpenFiles::acquire(const std::string& path, OpenFile*& file, bool& foreign) {
    foreign = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return TAVX_E_NOT_FOUND;
        return errno == EACCES ? TAVX_E_ACCESS : TAVX_E_READ;
    }
    if (!S_ISREG(st.st_mode)) return TAVX_E_INVALID_DATA;
    // A file already open is shared without its header being read again.
    for (auto& f : files_) {
        if (f.dev == st.st_dev && f.ino == st.st_ino) {
            ++f.users;
            file = &f;
            return TAVX_OK;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? TAVX_E_ACCESS : TAVX_E_READ;
    std::uint8_t header[100];
    const ssize_t n = ::pread(fd, header, sizeof header, 0);
    if (n != static_cast<ssize_t>(sizeof header) || !isOurHeader(header)) {
        // Only read, never written: a file that is not ours stays as it was.
        ::close(fd);
        // foreign is set only when the header read itself did not fail, a file shorter than 100
        // bytes included.
        foreign = n >= 0;
        return TAVX_E_INVALID_DATA;
    }
    files_.push_back(OpenFile{st.st_dev, st.st_ino, fd, 1, false});
    file = &files_.back();
    return TAVX_OK;
}

OpenFile* OpenFiles::adopt(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    files_.push_back(OpenFile{st.st_dev, st.st_ino, fd, 1, false});
    return &files_.back();
}

int OpenFiles::lockWriter(OpenFile& file) {
    // A second writer in this process is refused here, since flock on the same descriptor would
    // succeed again.
    if (file.writer) return TAVX_E_IN_USE;
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return TAVX_E_IN_USE;
        std::fprintf(stderr, "tavxbase: writer lock: %s\n", std::strerror(errno));
        return TAVX_E_ACCESS;
    }
    file.writer = true;
    return TAVX_OK;
}

void OpenFiles::release(OpenFile* file, bool writer) {
    if (!file) return;
    if (writer && file->writer) {
        ::flock(file->fd, LOCK_UN);
        file->writer = false;
    }
    if (--file->users > 0) return;
    ::close(file->fd);
    files_.remove_if([file](const OpenFile& f) { return &f == file; });
}

}  // namespace zw::tavx
