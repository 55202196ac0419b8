#pragma once
// The match log: every entry goes to the listeners (the log window, the
// command line's verbose output) and, unless it is for the window only, is
// appended to the log file with the local time.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zw::tnx {

class MatchLog {
  public:
    using Listener = std::function<void(const std::string& line)>;

    void setFile(std::filesystem::path file) { file_ = std::move(file); }
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }

    void add(const std::string& text, bool windowOnly = false, bool timed = true);
    // Write failures are kept, not thrown: the match goes on; the text says why.
    const std::string& lastError() const { return lastError_; }

  private:
    std::filesystem::path file_;
    std::vector<Listener> listeners_;
    std::string lastError_;
};

}  // namespace zw::tnx
