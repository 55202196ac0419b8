/*
 * Appends timestamped one-line messages to LOGERROR.LOG in the folder given to setErrorLogFolder.
 * Until a folder is set, logError writes nothing and returns false. One mutex guards both the
 * folder and each append, and every call opens, writes and closes the file.
 */
#include "zw/enginehost/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace zw {

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::filesystem::path& logFolder() {
    static std::filesystem::path p;
    return p;
}

}  // namespace

void setErrorLogFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(logMutex());
    logFolder() = folder;
}

std::filesystem::path errorLogPath() {
    std::lock_guard lock(logMutex());
    return logFolder().empty() ? std::filesystem::path{} : logFolder() / "LOGERROR.LOG";
}

bool logError(std::string_view message) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The millisecond remainder fills the last field of the stamp.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    // The stamp uses local time, through POSIX localtime_r.
    localtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d - %02d:%02d:%02d.%03d -- ",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    std::string line = stamp;
    // Control bytes become spaces, so each message stays on one line.
    for (char c : message) line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    line += '\n';

    // The path is fetched before the lock is taken, because errorLogPath locks the same
    // non-recursive mutex.
    const auto path = errorLogPath();
    if (path.empty()) return false;
    std::lock_guard lock(logMutex());
    // O_APPEND puts each line at the end of the file; the mutex keeps this process's threads from
    // interleaving.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "error log %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
    // True only when the whole line was written in one call.
    return n == static_cast<ssize_t>(line.size());
}

}  // namespace zw
