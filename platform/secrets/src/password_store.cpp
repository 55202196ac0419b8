/*
 * Stores, finds and removes passwords by host and login. When built with libsecret, enabled and a
 * session bus is announced, each call tries the Secret Service first. store and lookup fall back
 * to a per-user text file only when the keyring call gives nothing, while remove clears both
 * places. The file holds one "login@host<TAB>hex" line per entry and is rewritten whole through
 * writeFileAtomically. warning() reflects only the most recent store.
 */
#include "zw/password_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "zw/atomic_file.h"

#ifdef ZW_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace zw {
namespace {

#ifdef ZW_HAVE_LIBSECRET
// The schema names the service; host and login tell its entries apart.
SecretSchema schemaFor(const std::string& name) {
    // The schema's name points into the string's buffer, so that string must outlive the schema;
    // callers pass service_.schema, which lives as long as the store. The entry with a null name
    // ends the attribute list.
    return {name.c_str(),
            SECRET_SCHEMA_NONE,
            {{"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
             {"login", SECRET_SCHEMA_ATTRIBUTE_STRING},
             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
            0,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
}

// Only when a session bus exists: libsecret would otherwise try to start one.
bool keyringReachable() {
    // Only the variable is checked, not whether anything answers on the bus.
    return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
}
#endif

// One "key<TAB>hex(password)" per line; hex keeps any byte on one line.
std::string hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string o;
    // Each byte becomes two lowercase digits, high nibble first, so byte 0x41 gives "41".
    for (const unsigned char c : s) o += d[c >> 4], o += d[c & 15];
    return o;
}

std::optional<std::string> unhex(const std::string& s) {
    if (s.size() % 2) return std::nullopt;
    std::string o;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        auto v = [](char c) {
            // Only the lowercase digits hex() writes are accepted; an odd length or any other
            // character makes the whole entry unreadable.
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        const int a = v(s[i]), b = v(s[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        o.push_back(static_cast<char>(a * 16 + b));
    }
    return o;
}

const char* kFileWarning =
    "No keyring (Secret Service) is available: the password is kept in a file that only "
    "you can read, not encrypted.";

}  // namespace

PasswordStore::PasswordStore(Service service, std::filesystem::path fallbackFile, bool useKeyring)
    : service_(std::move(service)), file_(std::move(fallbackFile)), keyring_(useKeyring) {}

bool PasswordStore::store(const std::string& host, const std::string& login,
                          const std::string& password) {
    // Cleared first so a successful keyring store leaves no stale warning.
    warning_.clear();
#ifdef ZW_HAVE_LIBSECRET
    if (keyring_ && keyringReachable()) {
        GError* error = nullptr;
        const std::string label = service_.label + " " + login + "@" + host;
        const SecretSchema schema = schemaFor(service_.schema);
        const gboolean ok = secret_password_store_sync(
            &schema, SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &error,
            "host", host.c_str(), "login", login.c_str(), nullptr);
        // The error is only freed; a failed keyring store falls through to the file.
        if (error) g_error_free(error);
        if (ok) return true;
    }
#endif
    warning_ = kFileWarning;
    return fileStore(login + "@" + host, password);
}

std::optional<std::string> PasswordStore::lookup(const std::string& host,
                                                 const std::string& login) {
#ifdef ZW_HAVE_LIBSECRET
    if (keyring_ && keyringReachable()) {
        GError* error = nullptr;
        const SecretSchema schema = schemaFor(service_.schema);
        gchar* pw = secret_password_lookup_sync(&schema, nullptr, &error, "host", host.c_str(),
                                                "login", login.c_str(), nullptr);
        if (error) g_error_free(error);
        // pw is null both for a missing entry and on error; either way the file is consulted.
        if (pw) {
            std::string out(pw);
            secret_password_free(pw);
            return out;
        }
    }
#endif
    return fileLookup(login + "@" + host);
}

bool PasswordStore::remove(const std::string& host, const std::string& login) {
#ifdef ZW_HAVE_LIBSECRET
    if (keyring_ && keyringReachable()) {
        GError* error = nullptr;
        const SecretSchema schema = schemaFor(service_.schema);
        secret_password_clear_sync(&schema, nullptr, &error, "host", host.c_str(), "login",
                                   login.c_str(), nullptr);
        if (error) g_error_free(error);
    }
#endif
    // The file entry is dropped even after the keyring clear, since an entry may live in either
    // place; only the file result is returned.
    return fileStore(login + "@" + host, std::nullopt);
}

bool PasswordStore::fileStore(const std::string& key, const std::optional<std::string>& password) {
    // The key stands in clear at the start of its line: a line break or tab in it
    // would make a line of another key.
    if (key.find_first_of("\t\n\r") != std::string::npos) return false;
    std::vector<std::string> lines;
    {
        // A missing file reads as no lines. Matching "key<TAB>" as a prefix keeps "a@b" from
        // taking "a@bc", and dropping the old line makes store replace and remove delete.
        std::ifstream in(file_);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + "\t", 0) != 0) lines.push_back(line);
    }
    if (password) lines.push_back(key + "\t" + hex(*password));
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Created 0600 first: the atomic write keeps the permissions of the file it replaces.
    if (!std::filesystem::exists(file_)) {
        // O_EXCL leaves a file that appeared meanwhile untouched; the chmod after it also narrows
        // a file that already existed with wider permissions.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) ::close(fd);
    }
    ::chmod(file_.c_str(), 0600);
    return writeFileAtomically(file_, text) == 0;
}

std::optional<std::string> PasswordStore::fileLookup(const std::string& key) {
    if (key.find_first_of("\t\n\r") != std::string::npos) return std::nullopt;
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "\t", 0) == 0) return unhex(line.substr(key.size() + 1));
    return std::nullopt;
}

}  // namespace zw
