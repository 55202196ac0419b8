/*
 * Writes timestamped traces. Socket traffic is hex-dumped and appended to a file under one mutex
 * shared by all SocketTrace objects. Console events go to a file that is truncated when opened and
 * flushed after each event.
 */
#include "zw/ics/trace.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zw::ics {

std::mutex SocketTrace::mutex_;

std::string localTimeText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // ms is the millisecond part of the current second, giving text such as "14:03:07.045".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

std::string hexDump(std::string_view bytes, bool received, std::string_view time) {
    std::string out(time);
    out += received ? " <<\n" : " >>\n";
    // Each output line shows 16 bytes as hex, then '|', then the characters with control bytes and
    // DEL shown as '.'; a short last line is padded with three spaces per missing byte so the '|'
    // stays aligned.
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::string hex, chars;
        for (std::size_t k = i; k < i + 16; ++k) {
            if (k < bytes.size()) {
                const auto c = static_cast<unsigned char>(bytes[k]);
                char h[4];
                std::snprintf(h, sizeof h, "%02X ", c);
                hex += h;
                chars.push_back(c < 32 || c == 127 ? '.' : static_cast<char>(c));
            } else {
                hex += "   ";
            }
        }
        out += hex + "| " + chars + "\n";
    }
    return out;
}

void SocketTrace::write(std::string_view bytes, bool received) {
    // The dump is built before locking, so only the file write is serialized; the file is reopened
    // in append mode on every call.
    const std::string text = hexDump(bytes, received, localTimeText());
    std::lock_guard lock(mutex_);
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << text;
}

bool ConsoleTrace::open(const std::filesystem::path& file) {
    out_.open(file, std::ios::trunc | std::ios::binary);
    return out_.is_open();
}

void ConsoleTrace::write(std::string_view event, std::string_view text) {
    if (!out_.is_open()) return;
    out_ << localTimeText() << "\n---- " << event << " ----\n" << text << "\n---- END ----\n";
    out_.flush();
    // After a failed write the stream is closed, so later calls return at the is_open check.
    if (!out_) out_.close();
}

}  // namespace zw::ics
