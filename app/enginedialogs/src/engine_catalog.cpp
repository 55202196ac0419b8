/*
 * Builds the list of choosable engines from two sources: native classes registered in the engine
 * category, then relayon.ini sections whose executable exists, each wrapped as a choice of the
 * adapter class with the section as sub-key. indexOfChoice then finds a stored choice among these
 * entries.
 */
#include "zw/enginedialogs/engine_catalog.h"

#include "zw/ascii_text.h"
#include "zw/component.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/engineadapter/engine_profile.h"
#include "zw/profile_file.h"

namespace zw::enginedialogs {

std::string protocolTypeName(int protocol) {
    return protocol == PROTOCOL_UCI ? "UCI" : "Winboard";
}

std::vector<EngineEntry> listEngines(const std::filesystem::path& profileDir) {
    std::vector<EngineEntry> out;
    std::vector<ClassInfo> classes;
    if (succeeded(classesOfCategory(CATID_ChessEngines, classes))) {
        for (const ClassInfo& c : classes) {
            // The adapter class is left out as a native entry because it is reached through its
            // profiles; the helper is not an engine.
            if (c.clsid == CLSID_CChessRelayon6 || c.clsid == CLSID_EngineHelper) continue;
            out.push_back({c.name.empty() ? c.clsid.toString() : c.name, "Native",
                           EngineChoice{c.clsid.toString(), {}}});
        }
    }
    ProfileFile ini(profileDir / RELAYON_INI);
    // Without a loadable relayon.ini only the native classes are returned; any status other than
    // S_OK counts as a failure.
    if (ini.load() != S_OK) return out;
    CEngineProfile profile;
    profile.setProfileDir(profileDir);
    for (const std::string& section : ini.sections()) {
        // WinBoard is the default; executableExists can overwrite it, for example with the UCI
        // protocol, which then shows as "UCI".
        int protocol = PROTOCOL_WINBOARD;
        if (section.empty() || !profile.executableExists(section, &protocol)) continue;
        out.push_back({section, protocolTypeName(protocol),
                       EngineChoice{CLSID_CChessRelayon6.toString(), section}});
    }
    return out;
}

int indexOfChoice(const std::vector<EngineEntry>& entries, const EngineChoice& current) {
    Clsid wanted{};
    // When the current class text cannot be resolved, only the case-insensitive text comparison
    // can still match. Otherwise "{60109660-...}" and a name that resolves to the same CLSID count
    // as one class. The sub-key must then also match without case, so "stockfish" finds the
    // "Stockfish" profile.
    const bool resolved = succeeded(resolveClass(current.classText, wanted));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EngineChoice& c = entries[i].choice;
        Clsid have{};
        const bool sameClass =
            (resolved && succeeded(resolveClass(c.classText, have)) && have == wanted) ||
            equalsIgnoreCase(c.classText, current.classText);
        if (sameClass && equalsIgnoreCase(c.subKey, current.subKey)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace zw::enginedialogs
