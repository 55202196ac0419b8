#pragma once
// Whole transfers on descriptors, retried over short counts and EINTR, and whole
// files read at once. On false errno says why: ENOSPC for a write that made no
// progress; a read that meets the end of the file leaves errno as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zw {

// Exactly `size` bytes at `offset`.
bool readExact(int fd, std::uint64_t offset, void* data, std::size_t size);
// Appends the rest of the file to `out`.
bool readAll(int fd, std::string& out);
bool writeAll(int fd, const void* data, std::size_t size);
bool writeAllAt(int fd, std::uint64_t offset, const void* data, std::size_t size);

// False when the file cannot be opened.
bool readWholeFile(const std::filesystem::path& file, std::vector<std::uint8_t>& out);

}  // namespace zw
