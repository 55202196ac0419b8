#pragma once
// The file-backed registry.
//
// Two hive files stand for the Windows registry roots:
//   current user:  <configDir>/<company>/<application>/registry.reg
//   classes root:  <configDir>/<company>/classes.reg
// where configDir is registryDir() ($ZW_REGISTRY_DIR, else $XDG_CONFIG_HOME,
// else ~/.config). Key paths inside a hive are written as on Windows, e.g.
// "Software\\Velmora\\Zugwerk 6.0\\Settings". The file format is described in
// zw/registry_tree.h.
//
// Every read sees the latest file (it is re-read when its inode, size or mtime
// changed). Every write takes an exclusive flock on "<file>.lock", re-reads the
// file, applies the change and replaces the file atomically (temporary file,
// fsync, rename), so programs writing at the same time lose nothing. A file
// that cannot be read or parsed is renamed to "<file>.corrupt-<time>" with a
// warning on stderr and the hive starts empty.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zw/app_identity.h"
#include "zw/registry_tree.h"
#include "zw/status.h"

namespace zw {

// The Windows code for a missing key or value (ERROR_FILE_NOT_FOUND).
inline constexpr Status REG_E_NOTFOUND = static_cast<Status>(0x80070002u);
// A value exists but has another type: DISP_E_TYPEMISMATCH.

class HiveStore;

// A key of one hive. Cheap to copy; operations always act on the current file,
// so a key deleted by another program reports REG_E_NOTFOUND.
class RegKey {
  public:
    RegKey() = default;
    // The root key of the hive kept in file (created on first write).
    static RegKey hiveRoot(const std::filesystem::path& file);

    bool isValid() const { return store_ != nullptr; }
    // The path below the hive root, segments joined by backslashes.
    std::string path() const;
    bool exists() const;

    Status openKey(std::string_view subPath, RegKey& out) const;  // REG_E_NOTFOUND when missing
    Status createKey(std::string_view subPath, RegKey& out) const;
    // Deletes subPath (not empty) and everything below it.
    Status deleteKey(std::string_view subPath) const;

    // The empty name is the key's default value.
    Status setValue(std::string_view name, RegValue value) const;
    Status setString(std::string_view name, std::string_view value) const;
    Status setDword(std::string_view name, std::uint32_t value) const;
    Status setBinary(std::string_view name, std::span<const std::uint8_t> value) const;
    Status getValue(std::string_view name, RegValue& out) const;
    // REG_E_NOTFOUND when missing, DISP_E_TYPEMISMATCH when of another type.
    Status getString(std::string_view name, std::string& out) const;
    Status getDword(std::string_view name, std::uint32_t& out) const;
    Status getBinary(std::string_view name, Bytes& out) const;
    Status deleteValue(std::string_view name) const;  // REG_E_NOTFOUND when missing

    // Names as first written, in case-insensitive order.
    Status subkeyNames(std::vector<std::string>& out) const;
    Status valueNames(std::vector<std::string>& out) const;

    // Several changes to this key and below as one atomic write. The callback
    // runs under the hive's locks: it must not use other RegKey calls of the
    // same hive. Nothing is written when it fails or changes nothing.
    Status edit(const std::function<Status(RegNode& key)>& change) const;
    // A consistent view of this key for several reads.
    Status read(const std::function<Status(const RegNode& key)>& reader) const;

  private:
    RegKey(std::shared_ptr<HiveStore> store, std::string path)
        : store_(std::move(store)), path_(std::move(path)) {}
    std::string join(std::string_view subPath) const;

    std::shared_ptr<HiveStore> store_;
    std::string path_;
};

// Where the hives live. setRegistryDir() is process-wide and inherited by
// component servers and child programs (it sets $ZW_REGISTRY_DIR).
std::filesystem::path registryDir();
void setRegistryDir(const std::filesystem::path& dir);
std::filesystem::path userHiveFile(const std::filesystem::path& configDir, const AppIdentity& id);
std::filesystem::path classesHiveFile(const std::filesystem::path& configDir,
                                      const AppIdentity& id);

// The hives of registryDir() and appIdentity().
RegKey currentUser();
RegKey classesRoot();

}  // namespace zw
