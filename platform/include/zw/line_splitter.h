#pragma once
// Splits a byte stream (a child's output, a socket) into text lines.
#include <deque>
#include <string>
#include <string_view>

namespace zw {

class LineSplitter {
  public:
    // Adds bytes; complete lines (ending in LF) become available.
    void feed(std::string_view bytes);
    // The end of the stream: a last line without LF becomes available.
    void finish();
    // Takes the next line without its LF and trailing CRs. False when none is complete.
    bool next(std::string& line);
    bool hasLine() const { return !lines_.empty(); }
    // Bytes of an incomplete last line.
    const std::string& pending() const { return partial_; }

  private:
    std::deque<std::string> lines_;
    std::string partial_;
};

}  // namespace zw
