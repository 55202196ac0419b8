#pragma once
// Read-modify-write of a profile file under an exclusive lock on "<file>.lock",
// so programs that save at the same time do not drop each other's changes.
#include <filesystem>
#include <functional>

#include "zw/profile_file.h"
#include "zw/status.h"

namespace zw::detail {

Status editProfileLocked(const std::filesystem::path& file,
                         const std::function<Status(ProfileFile&)>& change);

}  // namespace zw::detail
