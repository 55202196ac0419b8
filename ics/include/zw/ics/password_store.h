#pragma once
// Server passwords are never kept in the console file. They go to the desktop's
// Secret Service (libsecret) when one answers, else to a file that only the user
// can read, with a warning that says so.
#include <filesystem>
#include <optional>
#include <string>

namespace zw::ics {

class PasswordStore {
  public:
    // `fallbackFile` is used when no Secret Service answers; created 0600.
    explicit PasswordStore(std::filesystem::path fallbackFile, bool useKeyring = true);

    bool store(const std::string& host, const std::string& login, const std::string& password);
    std::optional<std::string> lookup(const std::string& host, const std::string& login);
    bool remove(const std::string& host, const std::string& login);
    // Set when the last call fell back to the file (shown to the user once).
    const std::string& warning() const { return warning_; }

  private:
    bool fileStore(const std::string& key, const std::optional<std::string>& password);
    std::optional<std::string> fileLookup(const std::string& key);

    std::filesystem::path file_;
    bool keyring_;
    std::string warning_;
};

}  // namespace zw::ics
