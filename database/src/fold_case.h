#pragma once
// Search keys: texts folded so that a byte-wise range compares them without regard
// to case: every UTF-8 letter with a lower-case form.
#include <optional>
#include <string>
#include <string_view>

namespace zw::tavx {

std::string foldCase(std::string_view text);

// The smallest string greater than every string that begins with prefix, or none
// when no such string exists (prefix of 0xFF bytes only).
std::optional<std::string> prefixSuccessor(std::string_view prefix);

}  // namespace zw::tavx
