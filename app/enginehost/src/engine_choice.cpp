/*
 * Decides which engine to load and keeps that choice in the settings. The choice is a class text
 * plus an optional sub-key. Command-line arguments win over stored values, and a missing class
 * falls back to the default class. resolveClass turns the class text into an identifier. The
 * engine list file in the profile folder is handled by two functions: seedEngineList copies the
 * shipped list only when none exists, and firstInstalledEngine picks the first listed engine whose
 * executable is present.
 */
#include "zw/enginehost/engine_choice.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "zw/atomic_file.h"
#include "zw/component.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/engineadapter/engine_profile.h"
#include "zw/profile_file.h"
#include "zw/settings/settings_root.h"
#include "zw/status.h"

namespace zw {

EngineChoice rememberedChoice(const SettingsRoot& settings,
                              const std::optional<std::string>& engineArg,
                              const std::optional<std::string>& subEngineArg) {
    EngineChoice c;
    // A given argument wins even when it is empty.
    if (engineArg) {
        c.classText = *engineArg;
    } else if (settings.readString(SETTINGS_SECTION, "EngineCLSID", c.classText) != S_OK ||
               c.classText.empty()) {
        // A failed read and an empty stored class both give the default class.
        c.classText = kDefaultEngineClass;
    }
    // The sub-key may legitimately stay empty; a failed read clears it so no partial value
    // remains.
    if (subEngineArg)
        c.subKey = *subEngineArg;
    else if (settings.readString(SETTINGS_SECTION, "SubEngineID", c.subKey) != S_OK)
        c.subKey.clear();
    return c;
}

Status storeChoice(const SettingsRoot& settings, const EngineChoice& choice) {
    Status s = settings.writeString(SETTINGS_SECTION, "EngineCLSID", choice.classText);
    // If the class cannot be written, the sub-key is left untouched.
    if (s != S_OK) return s;
    return settings.writeString(SETTINGS_SECTION, "SubEngineID", choice.subKey);
}

Status resolveClass(const std::string& classText, Clsid& out) {
    if (classText.empty()) return E_INVALIDARG;
    // A leading brace means identifier text, which must parse completely ("{not a guid" fails).
    // Any other text is looked up as a program id.
    if (classText.front() == '{') {
        auto g = Guid::parse(classText);
        if (!g) return E_INVALIDARG;
        out = *g;
        return S_OK;
    }
    return clsidFromProgId(classText, out);
}

std::optional<EngineChoice> firstInstalledEngine(const std::filesystem::path& profileDir) {
    ProfileFile ini(profileDir / RELAYON_INI);
    if (ini.load() != S_OK) return std::nullopt;
    CEngineProfile profile;
    profile.setProfileDir(profileDir);
    // Sections are tried in file order, and the first with an existing executable wins. The result
    // always uses the CLSID_CChessRelayon6 class with the section name as sub-key.
    for (const auto& section : ini.sections()) {
        if (section.empty()) continue;
        if (profile.executableExists(section))
            return EngineChoice{CLSID_CChessRelayon6.toString(), section};
    }
    return std::nullopt;
}

Status seedEngineList(const std::filesystem::path& profileDir,
                      const std::filesystem::path& shippedList) {
    std::error_code ec;
    // S_FALSE when a list already exists, so a user's edited list is never overwritten. An error
    // from exists() counts as absent.
    if (std::filesystem::exists(profileDir / RELAYON_INI, ec)) return S_FALSE;
    std::ifstream in(shippedList, std::ios::binary);
    // Any failure to open the shipped list is reported as ENOENT.
    if (!in) return statusFromErrno(ENOENT);
    std::stringstream ss;
    ss << in.rdbuf();
    // A failure here is not checked; the atomic write below then reports it.
    std::filesystem::create_directories(profileDir, ec);
    return writeFileAtomically(profileDir / RELAYON_INI, ss.str());
}

std::string engineSection(const EngineChoice& choice) {
    // For example, {"{X}", "Sub"} gives "{X}\Sub", and an empty sub-key gives just "{X}".
    return choice.subKey.empty() ? choice.classText : choice.classText + "\\" + choice.subKey;
}

}  // namespace zw
