#pragma once
// The engines the program can choose from: native engine components of the
// engine category, and the adapter's profiles whose executable exists.
#include <filesystem>
#include <string>
#include <vector>

#include "zw/enginehost/engine_choice.h"
#include "zw/guid.h"

namespace zw::enginedialogs {

inline constexpr Guid CATID_ChessEngines = makeGuid("{60109660-DECB-11D1-B628-0040332B8225}");
// Registered in the category but never offered: an engine helper, not an engine.
inline constexpr Clsid CLSID_EngineHelper = makeGuid("{176C31C5-FCA6-11D1-B689-0040332B8225}");

struct EngineEntry {
    std::string name;  // registry name, or the profile key
    std::string type;  // "Native", "Winboard" or "UCI"
    EngineChoice choice;
};

// "UCI" for protocol 16, "Winboard" for the others.
std::string protocolTypeName(int protocol);
// Native classes first (registry order), then relayon.ini's sections in file order.
std::vector<EngineEntry> listEngines(const std::filesystem::path& profileDir);
// The row of `current`; -1 when it is not listed. Class texts compare without case.
int indexOfChoice(const std::vector<EngineEntry>& entries, const EngineChoice& current);

}  // namespace zw::enginedialogs
