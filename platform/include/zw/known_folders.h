#pragma once
// Known folders of the suite and the conversion of Windows path texts.
//
//   program folder   the directory of the running executable
//   user data        $XDG_DATA_HOME (else ~/.local/share) / <company> / <application>
//   all-users data   /var/lib/<company>/<application> when writable, else user data
//   documents        $XDG_DOCUMENTS_DIR (else the user-dirs.dirs entry, else
//                    ~/Documents) / <company>
// Company and application come from appIdentity(). The data and documents
// folders are created when missing.
#include <filesystem>
#include <string_view>

#include "zw/status.h"

namespace zw {

// Empty (and logged) when /proc/self/exe cannot be read.
std::filesystem::path programFolder();

// Creates dir and its parents; S_OK when it already exists. A failure is logged
// and returned as 0x8007xxxx from errno (a file in the way gives ENOTDIR/EEXIST).
Status createDirectories(const std::filesystem::path& dir);

Status userDataFolder(std::filesystem::path& out);
// systemBase stands for /var/lib (tests pass another).
Status allUsersDataFolder(std::filesystem::path& out,
                          const std::filesystem::path& systemBase = "/var/lib");
Status documentsFolder(std::filesystem::path& out);

// "engines\\Fruit\\fruit.ini" -> "engines/Fruit/fruit.ini": the backslash of a
// Windows path text is the separator.
std::filesystem::path pathFromWindowsText(std::string_view text);

}  // namespace zw
