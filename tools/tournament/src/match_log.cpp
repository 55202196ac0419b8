/*
 * Adds lines to the match log: each line goes to every listener, and to the log file unless it is
 * for the window only or no file is set. The file is opened for append and closed for every line,
 * so each line is written out when add returns. Write errors are kept in lastError_ and never stop
 * the caller.
 */
#include "zw/tnx/match_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zw::tnx {

void MatchLog::add(const std::string& text, bool windowOnly, bool timed) {
    std::string line;
    if (timed) {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[16];
        // "HH:MM:SS  " takes 10 characters plus the terminator, well within the 16-byte buffer.
        std::strftime(buf, sizeof buf, "%H:%M:%S  ", &tm);
        line = buf;
    }
    line += text;
    for (auto& l : listeners_) l(line);
    // Listeners see window-only lines too, before the file is considered.
    if (windowOnly || file_.empty()) return;
    std::FILE* f = std::fopen(file_.c_str(), "a");
    if (!f) {
        lastError_ = "cannot write the log " + file_.string() + ": " + std::strerror(errno);
        return;
    }
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    if (std::fclose(f) != 0) lastError_ = "cannot write the log " + file_.string();
}

}  // namespace zw::tnx
