/*
 * Validates entry names and writes engine entries into the engine list of a profile directory.
 * profileKeyError and suggestedKey keep names to what the list format can hold. importEngine
 * checks the name, the executable and the protocol before anything is written. It then either
 * records only the location of an engine that ships its own profile, or writes a full profile
 * built from the wizard's answers.
 */
#include "zw/enginedialogs/engine_import.h"

#include <unistd.h>

#include "zw/ascii_text.h"
#include "zw/engineadapter/engine_profile.h"
#include "zw/profile_file.h"

namespace zw::enginedialogs {

namespace fs = std::filesystem;

std::vector<std::string> profileKeys(const fs::path& profileDir) {
    ProfileFile ini(profileDir / RELAYON_INI);
    // An unreadable or absent list gives no keys, and empty section names are dropped.
    if (ini.load() != S_OK) return {};
    std::vector<std::string> keys;
    for (std::string& s : ini.sections())
        if (!s.empty()) keys.push_back(std::move(s));
    return keys;
}

std::string profileKeyError(const std::string& key) {
    // The checks run in this order, so the first problem found is the one reported. The empty
    // check also makes key.front() below valid. Tab counts as a control character, so "tab\there"
    // is refused.
    if (trimmed(key).empty()) return "Enter a name for the engine entry.";
    if (trimmed(key) != key) return "The engine entry's name may not begin or end with a blank.";
    for (const char c : key) {
        if (isControl(static_cast<unsigned char>(c)))
            return "The engine entry's name may not hold control characters.";
        if (c == '[' || c == ']') return "The engine entry's name may not hold \"[\" or \"]\".";
    }
    if (key.front() == ';') return "The engine entry's name may not begin with \";\".";
    // The limit of 200 counts bytes.
    if (key.size() > 200) return "The engine entry's name is too long.";
    return {};
}

bool hasOwnProfile(const fs::path& executable) {
    std::error_code ec;
    return fs::is_regular_file(profileFileFor(executable), ec);
}

std::string suggestedKey(const fs::path& executable) {
    std::string key = executable.stem().string();
    // Example: /opt/x/;[x] has the stem ;[x], which becomes ;x here and x after the loop below. A
    // name left empty becomes "engine".
    std::erase_if(key, [](char c) {
        return isControl(static_cast<unsigned char>(c)) || c == '[' || c == ']';
    });
    while (!key.empty() && (key.front() == ';' || isBlank(key.front()))) key.erase(0, 1);
    return key.empty() ? std::string("engine") : key;
}

Status importEngine(const fs::path& profileDir, const ImportRequest& r, std::string* error) {
    // Stores the reason only when the caller passed a string for it, and hands the status back.
    auto fail = [&](Status s, std::string why) {
        if (error) *error = std::move(why);
        return s;
    };
    if (std::string why = profileKeyError(r.key); !why.empty()) return fail(E_INVALIDARG, why);
    std::error_code ec;
    if (!r.executable.is_absolute() || !fs::is_regular_file(r.executable, ec) ||
        ::access(r.executable.c_str(), X_OK) != 0)
        return fail(E_INVALIDARG, "Not an executable file: " + r.executable.string());
    // PROTOCOL_UNKNOWN is accepted and reaches resetKeys unchanged.
    if (r.protocol != PROTOCOL_UNKNOWN && r.protocol != PROTOCOL_WINBOARD &&
        r.protocol != PROTOCOL_WINBOARD2 && r.protocol != PROTOCOL_UCI)
        return fail(E_INVALIDARG, "Unknown engine protocol " + std::to_string(r.protocol) + ".");
    fs::create_directories(profileDir, ec);

    CEngineProfile p;
    p.setProfileDir(profileDir);
    p.setKey(r.key);
    Status s = S_OK;
    // An engine with its own profile file gets only its path and folder written to the list. The
    // protocol and the wizard's answers are not stored.
    if (hasOwnProfile(r.executable)) {
        p.enginePath = r.executable.string();
        p.engineDir = r.executable.parent_path().string();
        s = p.writeRelayonEntry();
    } else {
        // Resets the profile's keys to the defaults for this protocol before the answers below
        // overwrite some of them.
        p.resetKeys(r.protocol);
        p.protocol = r.protocol;
        p.enginePath = r.executable.string();
        p.engineDir = r.executable.parent_path().string();
        p.nameRev = r.nameRev;
        p.setAnalyseMode = r.analyse ? "analyze\n" : "";
        p.exitAnalyseMode = r.analyse ? "exit\n" : "";
        p.ponderOn = r.ponder ? "hard\n" : "";
        p.ponderOff = r.ponder ? "easy\n" : "";
        // With set position on, the edit strings keep their reset values. Otherwise the WinBoard
        // edit, colour-swap and end commands are written.
        if (r.setPosition) {
            p.editMode = 1;
        } else {
            p.editMode = 0;
            p.editString = "edit\n#\n";
            p.swapColorString = "rev\n";
            p.editEndString = ".\n";
        }
        // Bit 0 of options carries the invert-score answer. The other bits stay as resetKeys left
        // them.
        p.options = r.invertScore ? (p.options | 1) : (p.options & ~1);
        s = p.save(p.relayonIniPath(), r.key);
    }
    if (failed(s))
        return fail(
            s, "The engine list " + (profileDir / RELAYON_INI).string() + " could not be written.");
    return S_OK;
}

}  // namespace zw::enginedialogs
