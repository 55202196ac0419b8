#pragma once
// The first start of a user: the engine adapter's settings and the console's
// profiles are copied from the program folder, never over a file already there.
#include <filesystem>

namespace zw::shell {

// Copies "relayon.ini" to userData and every "*.fic" to ficDir. Returns the
// number of files copied; failures are logged and skipped.
int copyFirstRunFiles(const std::filesystem::path& programFolder,
                      const std::filesystem::path& userData, const std::filesystem::path& ficDir);

}  // namespace zw::shell
