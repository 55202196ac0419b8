#pragma once
// One registry file with its cached tree, shared by every RegKey of the hive.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "zw/file_identity.h"
#include "zw/registry_tree.h"
#include "zw/status.h"

namespace zw {

class HiveStore {
  public:
    explicit HiveStore(std::filesystem::path file) : file_(std::move(file)) {}

    // The one store of a file in this process.
    static std::shared_ptr<HiveStore> forFile(const std::filesystem::path& file);

    Status read(const std::function<Status(const RegNode& root)>& reader);
    Status modify(const std::function<Status(RegNode& root)>& change);

    const std::filesystem::path& file() const { return file_; }

  private:
    // Brings tree_ up to the file; with lockFd >= 0 the file lock is held.
    Status refresh(int lockFd, bool force);
    Status moveAside(const std::string& reason);
    Status lockFile(int& fd);
    void removeStaleTemporaries();

    std::filesystem::path file_;
    std::mutex mutex_;
    bool loaded_ = false;
    FileIdentity identity_;
    RegNode tree_;
    std::string text_;  // serialised tree_, to skip writes that change nothing
};

}  // namespace zw
