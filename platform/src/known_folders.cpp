/*
 * Resolves the per-user, all-users and documents folders for the application under XDG base
 * directory rules, and creates each one before handing it out. An XDG variable counts only when it
 * holds an absolute path; otherwise a folder under HOME is used, and HOME itself falls back to the
 * root. Each getter writes out only once the folder exists. allUsersDataFolder falls back to the
 * user folder when the system folder cannot be created or written. programFolder reads the
 * executable's link in /proc, and pathFromWindowsText turns backslashes into slashes.
 */
#include "zw/known_folders.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "zw/app_identity.h"

namespace zw {

namespace {

std::filesystem::path homeDir() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME becomes the root folder.
    return home && *home ? home : "/";
}

// An XDG base directory: the variable when it holds an absolute path, else the fallback.
std::filesystem::path xdgDir(const char* var, const std::filesystem::path& fallback) {
    const char* v = std::getenv(var);
    // A relative or empty value is ignored; for example, XDG_DATA_HOME=data gives
    // HOME/.local/share.
    return v && *v == '/' ? std::filesystem::path(v) : homeDir() / fallback;
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" from user-dirs.dirs, as xdg-user-dirs writes it.
std::filesystem::path documentsFromUserDirs() {
    std::ifstream in(xdgDir("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    std::string line;
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        if (!line.starts_with(key) || !line.ends_with('"')) continue;
        // Strips the key and the closing quote: XDG_DOCUMENTS_DIR="$HOME/Docs" yields $HOME/Docs,
        // which then becomes HOME/Docs.
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME/")) return homeDir() / value.substr(6);
        // Values in any other form are skipped, and the search goes on with the next line.
        if (value.starts_with('/')) return value;
    }
    // Empty when the file is missing or has no usable line, so the caller falls back.
    return {};
}

Status ensure(const std::filesystem::path& dir, std::filesystem::path& out) {
    Status s = createDirectories(dir);
    if (succeeded(s)) out = dir;
    return s;
}

}  // namespace

std::filesystem::path programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "zugwerk: cannot find the program folder: %s\n", ec.message().c_str());
        return {};
    }
    return exe.parent_path();
}

Status createDirectories(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // is_directory confirms the result. When no error code came back but the path is not a folder,
    // ENOTDIR is reported.
    if (!ec && std::filesystem::is_directory(dir, ec)) return S_OK;
    const int err = ec ? ec.value() : ENOTDIR;
    std::fprintf(stderr, "zugwerk: cannot create folder %s: %s\n", dir.c_str(),
                 std::generic_category().message(err).c_str());
    return statusFromErrno(err);
}

Status userDataFolder(std::filesystem::path& out) {
    const AppIdentity id = appIdentity();
    return ensure(xdgDir("XDG_DATA_HOME", ".local/share") / id.company / id.application, out);
}

Status allUsersDataFolder(std::filesystem::path& out, const std::filesystem::path& systemBase) {
    const AppIdentity id = appIdentity();
    const auto dir = systemBase / id.company / id.application;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // access tests write permission, so a system folder that exists but is read-only also falls
    // back to the user folder.
    if (!ec && std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0) {
        out = dir;
        return S_OK;
    }
    return userDataFolder(out);
}

Status documentsFolder(std::filesystem::path& out) {
    std::filesystem::path docs;
    // The environment variable, when absolute, takes precedence over user-dirs.dirs and the
    // Documents default.
    if (const char* v = std::getenv("XDG_DOCUMENTS_DIR"); v && *v == '/') docs = v;
    if (docs.empty()) docs = documentsFromUserDirs();
    if (docs.empty()) docs = homeDir() / "Documents";
    return ensure(docs / appIdentity().company, out);
}

std::filesystem::path pathFromWindowsText(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

}  // namespace zw
