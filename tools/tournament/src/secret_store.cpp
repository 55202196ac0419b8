#include "zw/tnx/secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "zw/known_folders.h"
#include "zw/profile_file.h"

namespace zw::tnx {

namespace {

std::filesystem::path secretFile() {
    std::filesystem::path dir;
    if (failed(userDataFolder(dir))) return {};
    dir /= "tnx";
    if (failed(createDirectories(dir))) return {};
    return dir / "ftp-passwords.ini";
}

// Hex, so that no password text can break the file's lines.
std::string hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::string unhex(const std::string& s) {
    std::string out;
    auto v = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out += static_cast<char>(v(s[i]) * 16 + v(s[i + 1]));
    return out;
}

}  // namespace

bool storeFtpPassword(const std::string& host, const std::string& user, const std::string& password,
                      std::string& warning) {
    const auto file = secretFile();
    if (file.empty()) {
        warning = "The FTP password cannot be kept: no data folder";
        return false;
    }
    // Created private before anything is written into it; the atomic rewrite
    // keeps the file's permissions.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    ProfileFile ini(file);
    ini.load();
    if (failed(ini.setString("ftp", hex(user + "@" + host), hex(password))) || failed(ini.save())) {
        warning = "The FTP password could not be saved in " + file.string();
        return false;
    }
    warning = "No Secret Service here: the FTP password is kept in " + file.string() +
              ", readable only by you";
    return true;
}

std::string loadFtpPassword(const std::string& host, const std::string& user) {
    const auto file = secretFile();
    if (file.empty()) return {};
    ProfileFile ini(file);
    if (failed(ini.load())) return {};
    return unhex(ini.getString("ftp", hex(user + "@" + host), ""));
}

}  // namespace zw::tnx
