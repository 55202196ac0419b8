/*
 * On first run, copies relayon.ini into the user data folder and each .fic file at the top of the
 * program folder into the fic folder. No existing file is overwritten.
 */
#include "zw/shell/first_run.h"

#include <iostream>

namespace zw::shell {
namespace {

bool copyIfMissing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    // copy_file returns false without an error when the target exists, which counts as not copied
    // and is not logged.
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::skip_existing, ec) ||
        ec) {
        if (ec)
            std::cerr << "tavlux96: cannot copy " << from << " to " << to << ": " << ec.message()
                      << '\n';
        return false;
    }
    return true;
}

}  // namespace

int copyFirstRunFiles(const std::filesystem::path& programFolder,
                      const std::filesystem::path& userData, const std::filesystem::path& ficDir) {
    int copied = 0;
    std::error_code ec;
    if (std::filesystem::is_regular_file(programFolder / "relayon.ini", ec) &&
        copyIfMissing(programFolder / "relayon.ini", userData / "relayon.ini"))
        ++copied;
    // The scan is not recursive, and an unreadable program folder simply copies no .fic files. The
    // result counts only new copies.
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, ec)) {
        if (entry.path().extension() == ".fic" && entry.is_regular_file(ec) &&
            copyIfMissing(entry.path(), ficDir / entry.path().filename()))
            ++copied;
    }
    return copied;
}

}  // namespace zw::shell
