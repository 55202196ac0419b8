#pragma once
// The two trace logs of a console: the socket trace (hex dump of every block)
// and the console trace (events with their text). Both append; neither ever
// holds the password (the session traces a mask in its place).
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace zw::ics {

// "hh:mm:ss.mmm <<" (received) or " >>" (sent), then 16 bytes a line: hex, "| ",
// the bytes as characters with controls shown as ".".
std::string hexDump(std::string_view bytes, bool received, std::string_view time);
std::string localTimeText();

class SocketTrace {
  public:
    explicit SocketTrace(std::filesystem::path file) : file_(std::move(file)) {}
    void write(std::string_view bytes, bool received);

  private:
    std::filesystem::path file_;
    static std::mutex mutex_;
};

class ConsoleTrace {
  public:
    // Created anew; when it cannot be created, tracing switches itself off.
    bool open(const std::filesystem::path& file);
    void close() { out_.close(); }
    bool active() const { return out_.is_open(); }
    void write(std::string_view event, std::string_view text);

  private:
    std::ofstream out_;
};

}  // namespace zw::ics
