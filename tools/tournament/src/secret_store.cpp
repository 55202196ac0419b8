/*
 * Keeps FTP passwords per host and user in a password store backed by a file under the user's data
 * folder. Without that folder nothing can be stored or loaded, and both functions report or return
 * nothing useful.
 */
#include "zw/tnx/secret_store.h"

#include <filesystem>

#include "zw/known_folders.h"
#include "zw/password_store.h"

namespace zw::tnx {

namespace {

std::filesystem::path fallbackFile() {
    std::filesystem::path dir;
    if (failed(userDataFolder(dir))) return {};
    return dir / "tnx" / "ftp-passwords";
}

PasswordStore store(const std::filesystem::path& file) {
    return PasswordStore({"org.velmora.Zugwerk6.FtpUpload", "Match report upload"}, file);
}

}  // namespace

bool storeFtpPassword(const std::string& host, const std::string& user, const std::string& password,
                      std::string& warning) {
    warning.clear();
    const auto file = fallbackFile();
    if (file.empty()) {
        warning = "The FTP password cannot be kept: no data folder";
        return false;
    }
    PasswordStore s = store(file);
    // An empty password deletes the stored entry instead of saving it.
    const bool ok = password.empty() ? s.remove(host, user) : s.store(host, user, password);
    if (!ok) {
        warning = "The FTP password could not be saved (" + file.string() + ")";
        return false;
    }
    // A store warning is passed on alongside success, with the file path appended.
    if (!s.warning().empty()) warning = s.warning() + " (" + file.string() + ")";
    return true;
}

std::string loadFtpPassword(const std::string& host, const std::string& user) {
    const auto file = fallbackFile();
    if (file.empty()) return {};
    // A missing entry or data folder yields an empty string.
    return store(file).lookup(host, user).value_or("");
}

}  // namespace zw::tnx
