#pragma once
// Uploads report pages to an FTP server on a worker thread of its own (libcurl),
// so the user-interface thread never waits for the network. Failures come back
// through `report`, called on the worker thread; the caller posts them on.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zw::tnx {

struct FtpTarget {
    std::string host;  // name, optionally ":port"
    int port = 21;
    std::string user, password, remoteDir;
    bool passive = true;
};

// Splits "host:port" at its last colon; false for a host text under 3 characters
// (no connection is made then) or a bad port.
bool parseFtpHost(const std::string& text, FtpTarget& out);

class FtpUploader {
  public:
    using Report = std::function<void(const std::string& message)>;

    FtpUploader(FtpTarget target, Report report);
    ~FtpUploader();  // finishes the file in transfer, drops the rest
    FtpUploader(const FtpUploader&) = delete;
    FtpUploader& operator=(const FtpUploader&) = delete;

    // Queues a copy of `contents` as `remoteName` in the remote folder. A newer
    // version of the same name replaces a queued one.
    void put(const std::string& remoteName, std::string contents);
    // Waits until the queue is empty (tests and the end of a match).
    void flush();
    int uploaded() const;
    int failures() const;

  private:
    void run();

    FtpTarget target_;
    Report report_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::pair<std::string, std::string>> queue_;
    bool busy_ = false, quit_ = false;
    int uploaded_ = 0, failures_ = 0;
    std::thread worker_;
};

}  // namespace zw::tnx
