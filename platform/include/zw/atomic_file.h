#pragma once
// Replacing a file so that a reader sees either the old or the new contents, never
// a part, and a crash leaves one of the two on disk.
#include <filesystem>
#include <string_view>

#include "zw/status.h"

namespace zw {

// Writes `data` to a fresh file beside `target`, flushes it and renames it over
// `target`, keeping the old file's permissions. Failures are logged with the path.
Status writeFileAtomically(const std::filesystem::path& target, std::string_view data);

}  // namespace zw
