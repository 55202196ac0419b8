/*
 * Prints the current errno to stderr with a source, an action and a file, and turns it into a
 * Status, using EIO when errno is zero.
 */
#include "zw/errno_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zw {

Status errnoStatus(std::string_view source, std::string_view what,
                   const std::filesystem::path& file) {
    // Read first, because the formatting calls below may change errno.
    const int err = errno;
    std::fprintf(stderr, "%.*s: %s: %.*s: %s\n", static_cast<int>(source.size()), source.data(),
                 file.c_str(), static_cast<int>(what.size()), what.data(),
                 std::strerror(err ? err : EIO));
    return statusFromErrno(err ? err : EIO);
}

}  // namespace zw
