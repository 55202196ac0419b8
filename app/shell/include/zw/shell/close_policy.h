#pragma once
// What closing the main window does, from the stored "SaveSettings" value.
//
// The value is read as two bits: bit 0 saves the settings, bit 1 closes without
// asking. So 0 and 1 ask (the check box starts as bit 0 and the answer is stored
// back), 2 closes without asking or saving, 3 closes without asking and saves.
// Values above 3 keep only these two bits.
#include <cstdint>
#include <optional>

namespace zw::shell {

inline constexpr std::uint32_t SAVE_SETTINGS_DEFAULT = 1;

struct ClosePlan {
    bool ask = true;
    bool saveTicked = true;  // the check box's first state when asking
};

struct CloseDecision {
    bool save = false;
    std::optional<std::uint32_t> writeBack;  // the value to store, when it changes by asking
};

ClosePlan planClose(std::uint32_t stored);
// `ticked` is the check box when the user was asked; ignored otherwise.
CloseDecision decideClose(std::uint32_t stored, bool ticked);

}  // namespace zw::shell
