#pragma once
// The status of a failed system call on a file, with a line on stderr naming the file.
#include <filesystem>
#include <string_view>

#include "zw/status.h"

namespace zw {

// Reads errno first, so call it right after the failing call. Logs
// "<source>: <file>: <what>: <reason>" and returns the errno as a status; an errno of 0
// (a call that failed without setting it) still gives a failure, never S_OK.
Status errnoStatus(std::string_view source, std::string_view what,
                   const std::filesystem::path& file);

}  // namespace zw
