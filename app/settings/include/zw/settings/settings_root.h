#pragma once
// The registry root shared by the four programs:
// HKEY_CURRENT_USER\Software\<company>\<application>, its named values and the
// settings records in section "Settings" below it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zw/app_identity.h"
#include "zw/registry.h"
#include "zw/status.h"

namespace zw {

inline constexpr const char* SETTINGS_SECTION = "Settings";

class SettingsRoot {
  public:
    // Software\<company>\<application> in the hive.
    SettingsRoot(RegKey hive, std::string_view company, std::string_view application);
    // The current-user hive of the process's identity.
    static SettingsRoot forApplication(const AppIdentity& id = appIdentity());

    const std::string& path() const { return path_; }

    // REG_E_NOTFOUND when the section or value is missing.
    Status readBinary(std::string_view section, std::string_view name, Bytes& out) const;
    Status readString(std::string_view section, std::string_view name, std::string& out) const;
    Status writeBinary(std::string_view section, std::string_view name,
                       std::span<const std::uint8_t> data) const;
    Status writeString(std::string_view section, std::string_view name,
                       std::string_view value) const;

  private:
    std::string keyPath(std::string_view section) const;

    RegKey hive_;
    std::string path_;
};

}  // namespace zw
