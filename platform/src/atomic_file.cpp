/*
 * Replaces a file's contents so readers see either the old or the new file whole. Data is written
 * to a hidden temporary file in the target's directory, synced, renamed over the target, and then
 * the directory is synced. On any failure the temporary file is removed and an errno-based status
 * is returned.
 */
#include "zw/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "zw/errno_status.h"
#include "zw/file_io.h"

namespace zw {
namespace fs = std::filesystem;

Status writeFileAtomically(const fs::path& target, std::string_view data) {
    static std::atomic<unsigned> counter{0};
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    int fd = -1;
    fs::path tmp;
    // The name combines the process id with a process-wide counter; it is retried up to 100 times
    // only while the name already exists, and any other open error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = dir / ("." + target.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                     std::to_string(counter++));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return errnoStatus("zugwerk", "cannot create temporary file", tmp);

    auto fail = [&](const char* what) {
        const Status s = errnoStatus("zugwerk", what, tmp);
        ::close(fd);
        ::unlink(tmp.c_str());
        return s;
    };
    struct stat old {};
    // An existing target's permission bits carry over to the replacement; a new file gets 0666
    // less the umask.
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail("cannot copy permissions");
    if (!writeAll(fd, data.data(), data.size())) return fail("write failed");
    if (::fsync(fd) != 0) return fail("fsync failed");
    // After a failed close the descriptor is already released, so only the temporary file is
    // removed.
    if (::close(fd) != 0) {
        const Status s = errnoStatus("zugwerk", "close failed", tmp);
        ::unlink(tmp.c_str());
        return s;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const Status s = errnoStatus("zugwerk", "rename failed", target);
        ::unlink(tmp.c_str());
        return s;
    }
    // The rename itself must reach the disk too.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return S_OK;
}

}  // namespace zw
