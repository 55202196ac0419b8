#include "locked_profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zw::detail {

namespace {

class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& lockFile) {
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            status_ = statusFromErrno(errno);
            return;
        }
        // A signal that interrupts the blocking wait is retried. Any other error is kept as the
        // status, and the descriptor stays open until destruction.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                status_ = statusFromErrno(errno);
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    Status status() const { return status_; }

  private:
    int fd_ = -1;
    Status status_ = S_OK;
};

}  // namespace

Status editProfileLocked(const std::filesystem::path& file,
                         const std::function<Status(ProfileFile&)>& change) {
    std::error_code ec;
    // Errors here are ignored on purpose. A missing directory shows up instead as the failed open
    // of the lock file.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // The lock covers load, change and save together, so a second process cannot load between this
    // process's load and save and then overwrite its changes.
    FileLock lock(std::filesystem::path(file.string() + ".lock"));
    if (failed(lock.status())) {
        std::fprintf(stderr, "engine profile: cannot lock %s: %s\n", file.c_str(),
                     statusText(lock.status()).c_str());
        return lock.status();
    }
    ProfileFile profile(file);
    Status s = profile.load();
    if (failed(s)) {
        std::fprintf(stderr, "engine profile: cannot read %s: %s\n", file.c_str(),
                     statusText(s).c_str());
        return s;
    }
    s = change(profile);
    // A failing callback returns without saving, and an unmodified profile is never rewritten.
    if (failed(s)) return s;
    if (!profile.modified()) return S_OK;
    s = profile.save();
    if (failed(s))
        std::fprintf(stderr, "engine profile: cannot write %s: %s\n", file.c_str(),
                     statusText(s).c_str());
    return s;
}

}  // namespace zw::detail
