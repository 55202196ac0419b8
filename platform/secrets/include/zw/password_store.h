#pragma once
// Passwords are never kept in the documents that use them. They go to the
// desktop's Secret Service (libsecret) when one answers, else to a file that
// only the user can read, with a warning that says so.
#include <filesystem>
#include <optional>
#include <string>

namespace zw {

class PasswordStore {
  public:
    struct Service {
        std::string schema;  // the Secret Service schema, e.g. "org.velmora.Zugwerk6.ChessServer"
        std::string label;   // shown in the desktop's keyring before "login@host"
    };

    // `fallbackFile` is used when no Secret Service answers; created 0600.
    PasswordStore(Service service, std::filesystem::path fallbackFile, bool useKeyring = true);
    virtual ~PasswordStore() = default;

    bool store(const std::string& host, const std::string& login, const std::string& password);
    std::optional<std::string> lookup(const std::string& host, const std::string& login);
    bool remove(const std::string& host, const std::string& login);
    // Set when the last store fell back to the file (shown to the user once).
    const std::string& warning() const { return warning_; }

  private:
    bool fileStore(const std::string& key, const std::optional<std::string>& password);
    std::optional<std::string> fileLookup(const std::string& key);

    Service service_;
    std::filesystem::path file_;
    bool keyring_;
    std::string warning_;
};

}  // namespace zw
