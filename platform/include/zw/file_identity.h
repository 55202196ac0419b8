#pragma once
// What tells a file's versions apart without reading it: device, inode, size and
// modification time. A file replaced by rename gets a new inode; one rewritten in place
// within the clock's resolution keeps the rest, which is why the size is in it too.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

namespace zw {

struct FileIdentity {
    bool exists = false;
    std::uint64_t dev = 0, ino = 0, size = 0;
    std::int64_t mtimeNs = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    static FileIdentity of(const struct stat& st) {
        return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                static_cast<std::uint64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    }
    // A file that cannot be examined counts as absent.
    static FileIdentity of(const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? of(st) : FileIdentity{};
    }
};

}  // namespace zw
