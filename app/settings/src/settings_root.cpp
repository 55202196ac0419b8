/*
 * Maps a section to a key below Software\<company>\<application> in the given hive and reads or
 * writes one named value there per call. Reads open an existing key, while writes create it when
 * needed. Each failure is printed to stderr, except a missing key or value on a read, which
 * callers take as "use the default".
 */
#include "zw/settings/settings_root.h"

#include <cstdio>

namespace zw {

namespace {

void logFailure(const char* what, const std::string& key, std::string_view name, Status s) {
    // %.*s with an explicit length, since a string_view need not end in a null character.
    std::fprintf(stderr, "settings: cannot %s %s\\%.*s: %s\n", what, key.c_str(),
                 static_cast<int>(name.size()), name.data(), statusText(s).c_str());
}

}  // namespace

SettingsRoot::SettingsRoot(RegKey hive, std::string_view company, std::string_view application)
    : hive_(std::move(hive)),
      path_("Software\\" + std::string(company) + "\\" + std::string(application)) {}

SettingsRoot SettingsRoot::forApplication(const AppIdentity& id) {
    return SettingsRoot(currentUser(), id.company, id.application);
}

std::string SettingsRoot::keyPath(std::string_view section) const {
    // An empty section addresses the root key itself.
    return section.empty() ? path_ : path_ + "\\" + std::string(section);
}

Status SettingsRoot::readBinary(std::string_view section, std::string_view name, Bytes& out) const {
    RegKey key;
    Status s = hive_.openKey(keyPath(section), key);
    if (succeeded(s)) s = key.getBinary(name, out);
    // REG_E_NOTFOUND, from either the key or the value, is returned quietly; other errors are
    // logged and returned unchanged.
    if (failed(s) && s != REG_E_NOTFOUND) logFailure("read", keyPath(section), name, s);
    return s;
}

Status SettingsRoot::readString(std::string_view section, std::string_view name,
                                std::string& out) const {
    RegKey key;
    Status s = hive_.openKey(keyPath(section), key);
    if (succeeded(s)) s = key.getString(name, out);
    if (failed(s) && s != REG_E_NOTFOUND) logFailure("read", keyPath(section), name, s);
    return s;
}

Status SettingsRoot::writeBinary(std::string_view section, std::string_view name,
                                 std::span<const std::uint8_t> data) const {
    RegKey key;
    // createKey, so the first save also creates the section.
    Status s = hive_.createKey(keyPath(section), key);
    if (succeeded(s)) s = key.setBinary(name, data);
    if (failed(s)) logFailure("write", keyPath(section), name, s);
    return s;
}

Status SettingsRoot::writeString(std::string_view section, std::string_view name,
                                 std::string_view value) const {
    RegKey key;
    Status s = hive_.createKey(keyPath(section), key);
    if (succeeded(s)) s = key.setString(name, value);
    if (failed(s)) logFailure("write", keyPath(section), name, s);
    return s;
}

}  // namespace zw
