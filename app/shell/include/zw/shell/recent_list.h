#pragma once
// Most-recently-used lists (layouts, internet profiles) and the few named values
// of section "Settings" that the shell reads as numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zw/settings/settings_root.h"

namespace zw::shell {

class RecentList {
  public:
    // Entries "<entryFormat with %d>" numbered from 1 in `section`.
    RecentList(std::string section, std::string entryPrefix, std::size_t capacity);

    // Moves `item` to the front, dropping the oldest beyond capacity; equal paths
    // count once.
    void add(std::string item);
    void remove(std::string_view item);
    const std::vector<std::string>& items() const { return items_; }
    std::size_t capacity() const { return capacity_; }

    void load(const SettingsRoot& root);
    // Writes every entry and removes stale ones; false when a write failed.
    bool save(const SettingsRoot& root) const;

    // The menu text of an entry: the file name, shortened to `width` characters
    // with "..." in the middle.
    static std::string displayName(std::string_view path, std::size_t width);

  private:
    std::string section_;
    std::string prefix_;
    std::size_t capacity_;
    std::vector<std::string> items_;
};

// A 32-bit value of `section` under the root, or `fallback` when missing or not a number.
std::uint32_t readSettingNumber(const SettingsRoot& root, std::string_view section,
                                std::string_view name, std::uint32_t fallback);
Status writeSettingNumber(const SettingsRoot& root, std::string_view section, std::string_view name,
                          std::uint32_t value);

}  // namespace zw::shell
