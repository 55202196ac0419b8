#pragma once
// Which engine to create: a class (identifier in braces or a ProgID) and, for
// the adapter, a profile key. The remembered choice comes from the settings or
// the command line; when it cannot be created the host falls back.
#include <filesystem>
#include <optional>
#include <string>

#include "zw/guid.h"
#include "zw/status.h"

namespace zw {

class SettingsRoot;

// The native engine the original program defaults to; not part of this system,
// so on Linux it is only ever a remembered choice that fails over.
inline constexpr const char* kDefaultEngineClass = "{886720C7-9464-45fa-8131-E41EFD9382A4}";

struct EngineChoice {
    std::string classText;  // "{...}" or a ProgID
    std::string subKey;     // adapter profile key; empty for native engines
    friend bool operator==(const EngineChoice&, const EngineChoice&) = default;
};

// Settings EngineCLSID/SubEngineID, each replaced by the command line's value
// when that is given; the default class when nothing is stored.
EngineChoice rememberedChoice(const SettingsRoot& settings,
                              const std::optional<std::string>& engineArg = std::nullopt,
                              const std::optional<std::string>& subEngineArg = std::nullopt);
Status storeChoice(const SettingsRoot& settings, const EngineChoice& choice);

// "{...}" parsed as a class identifier, anything else resolved as a ProgID.
Status resolveClass(const std::string& classText, Clsid& out);

// The adapter with the first section of `relayonIni` whose executable exists
// (sections in file order); none when there is no such section.
std::optional<EngineChoice> firstInstalledEngine(const std::filesystem::path& profileDir);

// First run: the profile folder gets the shipped engine list when it has none
// (written atomically). S_FALSE when there was one already.
Status seedEngineList(const std::filesystem::path& profileDir,
                      const std::filesystem::path& shippedList);

// The registry section of an engine's own settings: the class text, plus "\" and
// the profile key when there is one.
std::string engineSection(const EngineChoice& choice);

}  // namespace zw
