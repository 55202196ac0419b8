#pragma once
// A text collection read in place with pread: another program may truncate or
// rewrite the file while it is open, which a read then reports instead of a
// memory mapping faulting.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace zw::db {

class TextFile {
  public:
    // Database pointers are offsets plus one in 32 bits.
    static constexpr std::uint64_t kMaxSize = 0xFFFFFFFEull;

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    // False with a message for a file that cannot be read or is too large.
    bool open(const std::filesystem::path& path, std::string& error);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }
    // Another program holds the file for writing (an advisory exclusive lock).
    bool lockedByOther() const { return lockedByOther_; }

    // Exactly `n` bytes at `offset` into `out`; a file that became shorter since
    // it was opened is reported, not read as a shorter game.
    bool read(std::uint64_t offset, std::size_t n, std::string& out, std::string& error) const;
    // Size, modification time or the file itself differ from what was opened.
    bool changedOnDisk() const;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    ino_t inode_ = 0;
    dev_t device_ = 0;
    std::int64_t mtimeNs_ = 0;
    bool lockedByOther_ = false;
};

}  // namespace zw::db
