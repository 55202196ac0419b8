#pragma once
// A macro file: the text exactly as written, no header and no encoding mark.
#include <filesystem>
#include <string>

#include "zw/status.h"

namespace zw {

inline constexpr const char* kMacroExtension = ".zwlua";

Status loadMacro(const std::filesystem::path& file, std::string* text);
// Through a temporary file and a rename: a failed save leaves the old file.
Status saveMacro(const std::filesystem::path& file, const std::string& text);

}  // namespace zw
