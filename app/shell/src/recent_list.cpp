/*
 * Keeps a capped, most-recent-first list of strings and stores it in the current user's settings
 * as numbered values under one section. Also shortens a file name for display and reads or writes
 * single numeric settings.
 */
#include "zw/shell/recent_list.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "zw/registry.h"

namespace zw::shell {

RecentList::RecentList(std::string section, std::string entryPrefix, std::size_t capacity)
    : section_(std::move(section)), prefix_(std::move(entryPrefix)), capacity_(capacity) {}

void RecentList::add(std::string item) {
    if (item.empty() || capacity_ == 0) return;
    // Removing first moves a repeat to the front instead of duplicating it; past capacity the
    // oldest entry drops off.
    remove(item);
    items_.insert(items_.begin(), std::move(item));
    if (items_.size() > capacity_) items_.resize(capacity_);
}

void RecentList::remove(std::string_view item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

void RecentList::load(const SettingsRoot& root) {
    items_.clear();
    // Missing, empty or repeated values are skipped, so later entries move up to close the gaps.
    for (std::size_t i = 1; i <= capacity_; ++i) {
        std::string value;
        if (succeeded(root.readString(section_, prefix_ + std::to_string(i), value)) &&
            !value.empty() && std::find(items_.begin(), items_.end(), value) == items_.end())
            items_.push_back(value);
    }
}

bool RecentList::save(const SettingsRoot& root) const {
    RegKey key;
    if (failed(currentUser().createKey(root.path() + "\\" + section_, key))) return false;
    return succeeded(key.edit([this](RegNode& node) {
        // Slots past the list length are removed, so entries from a longer earlier list do not
        // return on load.
        for (std::size_t i = 1; i <= capacity_; ++i) {
            const std::string name = prefix_ + std::to_string(i);
            if (i <= items_.size())
                node.setValue(name, RegValue(items_[i - 1]));
            else
                node.removeValue(name);
        }
        return S_OK;
    }));
}

std::string RecentList::displayName(std::string_view path, std::size_t width) {
    std::string name = std::filesystem::path(path).filename().string();
    // Widths under 5 return the full name. Example: a 20-character name at width 10 keeps 4
    // leading and 3 trailing characters around "...".
    if (name.size() <= width || width < 5) return name;
    const std::size_t keep = width - 3;
    return name.substr(0, keep - keep / 2) + "..." + name.substr(name.size() - keep / 2);
}

std::uint32_t readSettingNumber(const SettingsRoot& root, std::string_view section,
                                std::string_view name, std::uint32_t fallback) {
    RegKey key;
    if (failed(currentUser().openKey(root.path() + "\\" + std::string(section), key)))
        return fallback;
    std::uint32_t value = 0;
    // A DWORD is tried first. A string counts only if it is entirely a decimal number; otherwise
    // the fallback is returned.
    if (succeeded(key.getDword(name, value))) return value;
    std::string text;
    if (succeeded(key.getString(name, text))) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size()) return value;
    }
    return fallback;
}

Status writeSettingNumber(const SettingsRoot& root, std::string_view section, std::string_view name,
                          std::uint32_t value) {
    RegKey key;
    Status s = currentUser().createKey(root.path() + "\\" + std::string(section), key);
    return failed(s) ? s : key.setDword(name, value);
}

}  // namespace zw::shell
