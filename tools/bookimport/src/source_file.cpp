/*
 * Checks a mapped source before a reader walks it: a failed mapping or a size of 4 GB or more
 * fails the import with its text.
 */
#include "source_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "zw/transfol/messages.h"

namespace zw::transfol {

bool checkSource(Importer& im, const std::string& path, const MappedFile& file) {
    if (!file.ok()) {
        // An EINVAL left in errno by the failed mapping is shown as "not a regular file"; other
        // values use their system text.
        std::cerr << "transfol: " << path << ": "
                  << (errno == EINVAL ? "not a regular file" : std::strerror(errno)) << '\n';
        return im.fail(text::kSourceFailed);
    }
    constexpr std::uint64_t kMaxFileSize = 1ull << 32;
    // 1 << 32 is 4294967296 bytes, and a file of exactly that size is refused too.
    if (file.text().size() >= kMaxFileSize) return im.fail(text::kFileTooBig);
    return true;
}

}  // namespace zw::transfol
