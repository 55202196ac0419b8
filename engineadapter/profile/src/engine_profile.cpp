/*
 * Loads, saves and applies an engine's startup profile. relayon.ini provides the path, folder,
 * protocol, log file and console keys for a profile key. When the executable has its own profile
 * file beside it, the remaining keys and the variable definitions come from that file, and
 * otherwise from the relayon.ini section. The tables TEXT_KEYS and WINBOARD1_KEYS, both using
 * member pointers, let resetKeys, readKeys and save share one list of text keys and their
 * defaults. Every write goes through editProfileLocked, so changes are applied to a freshly read
 * file. The variable values live in .zwevar files that are separate from their definitions.
 */
#include "zw/engineadapter/engine_profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "locked_profile.h"
#include "zw/ascii_text.h"
#include "zw/known_folders.h"
#include "zw/profile_file.h"

namespace zw {

namespace fs = std::filesystem;

// Indexed by the level template number from levelTemplateIndex. There is no entry for Level7, so
// resetKeys and readKeys copy Level1 into it.
const std::array<const char*, 7> LEVEL_TEMPLATE_DEFAULTS = {
    "level 1 9999 0\ndepth %1\n", "depth 29\nlevel %4 %7 0\n", "depth 29\nlevel 1 %7 0\n",
    "level 1 9999 0\nsd %1\n",    "depth 29\nlevel 1 %7 0\n",  "depth 29\nlevel 0 %7 %5\n",
    "level 1 9999 0\ndepth 29\n",
};

namespace {

// resetKeys uses this only for PROTOCOL_WINBOARD2. Every other protocol, UCI included, gets
// INIT_STRING_WB1.
constexpr const char* INIT_STRING_WB2 = "new\nhard\npost\n";
constexpr const char* INIT_STRING_WB1 = "xboard\nnew\nhard\npost\n";

// The escaped text keys with fixed defaults, in no particular order.
struct TextKey {
    const char* name;
    // A pointer to member, so one table can reset, read and write the fields of any profile
    // object.
    std::string CEngineProfile::*field;
    // This is the value taken by resetKeys, and also by readKeys when the section lacks the key.
    const char* fallback;
};
const TextKey TEXT_KEYS[] = {
    {"NewGameString", &CEngineProfile::newGameString, "new\nrandom\n"},
    {"ExitString", &CEngineProfile::exitString, "quit\n"},
    {"EditString", &CEngineProfile::editString, "edit\n#\n"},
    {"EditEndString", &CEngineProfile::editEndString, ".\n"},
    {"SwapColorString", &CEngineProfile::swapColorString, "c\n"},
    {"ForceString", &CEngineProfile::forceString, "force\n"},
    {"UndoMoveString", &CEngineProfile::undoMoveString, "undo\n"},
    {"ColorStringw", &CEngineProfile::colorStringw, "white\n"},
    {"ColorStringb", &CEngineProfile::colorStringb, "black\n"},
    {"ComputeString", &CEngineProfile::computeString, "go\n"},
    {"MoveNowString", &CEngineProfile::moveNowString, "?\n"},
    {"PonderOn", &CEngineProfile::ponderOn, "hard\n"},
    {"PonderOff", &CEngineProfile::ponderOff, "easy\n"},
    {"BookOn", &CEngineProfile::bookOn, ""},
    {"BookOff", &CEngineProfile::bookOff, ""},
    {"SetAnalyseMode", &CEngineProfile::setAnalyseMode, ""},
    {"ExitAnalyseMode", &CEngineProfile::exitAnalyseMode, ""},
    {"InfoPrefix", &CEngineProfile::infoPrefix, ""},
    {"EngineInfoTabs", &CEngineProfile::engineInfoTabs, ""},
    {"Icon", &CEngineProfile::icon, ""},
    {"EngineParameters", &CEngineProfile::engineParameters, ""},
};

// Only WinBoard engines without feature negotiation keep these in the file.
const char* const WINBOARD1_KEYS[] = {
    "EditMode",      "ExitString",     "EditEndString", "SwapColorString", "EditString",
    "ForceString",   "UndoMoveString", "ColorStringw",  "ColorStringb",    "ComputeString",
    "MoveNowString", "PonderOn",       "PonderOff",     "SetAnalyseMode",  "ExitAnalyseMode",
};

// Exact, case-sensitive linear match. save calls it with names from WINBOARD1_KEYS and literals,
// so every such name except EditMode must appear in TEXT_KEYS.
const TextKey& textKey(std::string_view name) {
    for (const auto& k : TEXT_KEYS)
        if (name == k.name) return k;
    std::abort();  // the tables above are out of step
}

std::string levelKey(std::size_t i) {
    return "Level" + std::to_string(i);
}

fs::path runningProgramDir() {
    fs::path dir = programFolder();
    // Falls back to the current directory when the program folder cannot be determined.
    return dir.empty() ? fs::path(".") : dir;
}

// The main program's data folder, where relayon.ini lives unless a host says otherwise.
fs::path defaultProfileDir() {
    fs::path dir;
    // When the per-user data folder is unavailable, the profiles are looked for beside the
    // program.
    return succeeded(userDataFolder(dir)) ? dir : runningProgramDir();
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           equalsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

// The value as written: EnginePath may hold quotes of its own ("path" "arg"),
// which the usual unquoting of a value would take apart.
std::optional<std::string> rawValue(const ProfileFile& f, std::string_view section,
                                    std::string_view key) {
    // The key match ignores case, and the first matching entry of the section wins.
    for (const auto& [k, v] : f.section(section))
        if (equalsIgnoreCase(k, key)) return v;
    return std::nullopt;
}

// A missing file reads as empty; other read failures are logged.
Status loadProfile(ProfileFile& file) {
    const Status s = file.load();
    if (failed(s))
        std::fprintf(stderr, "engine profile: cannot read %s: %s\n", file.path().c_str(),
                     statusText(s).c_str());
    return s;
}

}  // namespace

fs::path profileFileFor(const fs::path& executable) {
    const std::string text = executable.string();
    // The ".exe" test looks only at the file name, and the cut removes exactly four characters.
    // For example, "eng.EXE" gives "eng.zweini", while "eng.bin" gives "eng.bin.zweini".
    if (endsWithNoCase(executable.filename().string(), ".exe"))
        return text.substr(0, text.size() - 4) + ".zweini";
    return text + ".zweini";
}

std::optional<std::string> personalityDisplayName(std::string_view engineName,
                                                  std::string_view value) {
    if (value.empty() || value == "<empty>") return std::nullopt;
    // For example, "Eng" and "C:/p/aggr.per" give "Eng - aggr".
    return std::string(engineName) + " - " + fs::path(std::string(value)).stem().string();
}

CEngineProfile::CEngineProfile()
    : profileDir_(defaultProfileDir()), programDir_(runningProgramDir()) {
    // resetKeys leaves the key and the folders alone, so it can run after the folders are set.
    resetKeys();
}

void CEngineProfile::resetKeys(int proto) {
    enginePath.clear();
    engineDir.clear();
    protocol = proto;
    console = 0;
    logfile.clear();
    options = 2;
    nameRev.clear();
    editMode = 0;
    uciTimeout = 60;
    inputMoveDelay = 30;
    outputMoveDelay = 0;
    initString = proto == PROTOCOL_WINBOARD2 ? INIT_STRING_WB2 : INIT_STRING_WB1;
    for (const auto& k : TEXT_KEYS) this->*k.field = k.fallback;
    for (std::size_t i = 0; i < LEVEL_TEMPLATE_DEFAULTS.size(); ++i)
        levels[i] = LEVEL_TEMPLATE_DEFAULTS[i];
    // Level7 starts as a copy of Level1, and save writes it only when the two differ.
    levels[7] = levels[1];
    // Clearing the variables here means that any readKeys call discards the variables loaded
    // before it.
    variables.clear();
}

fs::path CEngineProfile::variablesFile() const {
    if (profileFile_.empty()) return {};
    fs::path name = profileFile_.filename();
    // The values file sits in the profile folder, not beside the executable. For example,
    // ".../eng.zweini" gives profileDir_/"eng.zwevar".
    name.replace_extension(".zwevar");
    return profileDir_ / name;
}

// ---- loading ---------------------------------------------------------------------------

void CEngineProfile::readKeys(const ProfileFile& f, std::string_view section) {
    // The relayon.ini keys: the section's value when it has one.
    const auto raw = rawValue(f, section, "EnginePath");
    // Without an EnginePath key, the current path and parameters are recombined, so the split
    // gives them back unchanged.
    const SplitPath split = splitQuotedPath(raw ? *raw : relayonPathText());
    // These five are read before resetKeys wipes them. A missing key keeps the value that load
    // took from relayon.ini.
    const std::string dir = f.getString(section, "EngineDir", engineDir);
    const int proto = f.getInt(section, "Protocol", protocol);
    const std::string log = f.getString(section, "Logfile", logfile);
    const int cons = f.getInt(section, "Console", console);

    // Resetting with the section's protocol makes the InitString fallback match that protocol.
    resetKeys(proto);
    enginePath = split.path;
    engineDir = dir;
    logfile = log;
    console = cons;

    options = f.getInt(section, "Options", 2);
    editMode = f.getInt(section, "EditMode", 0);
    uciTimeout = f.getInt(section, "UCITimeout", 60);
    inputMoveDelay = f.getInt(section, "InputMoveDelay", 30);
    outputMoveDelay = f.getInt(section, "OutputMoveDelay", 0);
    auto text = [&](const char* key, const std::string& fallback) {
        const auto v = f.find(section, key);
        return v ? unescapeProfileText(*v) : fallback;
    };
    initString = text("InitString", initString);
    nameRev = text("NameRev", "");
    // TEXT_KEYS includes EngineParameters, so a quoted EnginePath with its own arguments overrides
    // that key on the next line.
    for (const auto& k : TEXT_KEYS) this->*k.field = text(k.name, k.fallback);
    if (!split.parameters.empty()) engineParameters = split.parameters;
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = text(levelKey(i).c_str(), i < 7 ? LEVEL_TEMPLATE_DEFAULTS[i] : "");
    if (levels[7].empty()) levels[7] = levels[1];
    if (nameRev.empty()) nameRev = fs::path(enginePath).filename().string();
}

void CEngineProfile::readVariables(const ProfileFile& profile) {
    variables.clear();
    const auto lines = profile.section(PROFILE_SECTION_VARIABLES);
    std::size_t size = 0;
    // Adds two characters per entry to the lengths of its name and value. When the total reaches
    // VARIABLES_SECTION_LIMIT, the whole section is dropped and no variables are defined.
    for (const auto& [name, value] : lines) size += name.size() + value.size() + 2;
    if (size >= VARIABLES_SECTION_LIMIT) {
        std::fprintf(stderr,
                     "engine profile: section Variables of %s is too long (%zu characters), "
                     "ignored\n",
                     profile.path().c_str(), size);
        return;
    }
    for (const auto& [name, value] : lines) {
        if (name.empty()) continue;
        EngineVariable v;
        v.name = name;
        v.definition = value;
        // Every "%EngineDir%" (11 characters) in the definition is replaced with the engine folder
        // before the definition is parsed for its default.
        for (std::size_t at; (at = v.definition.find("%EngineDir%")) != std::string::npos;)
            v.definition.replace(at, 11, engineDir);
        v.defaultValue = VariableDefinition::parse(v.definition).defaultValue();
        v.value = v.defaultValue;
        // In a Varmap entry, a leading '1' marks the variable as never sent, and the text after
        // the first comma, unescaped, becomes its command template. For example, "1,foo %x%" sets
        // noSend and the command "foo %x%".
        if (const auto map = profile.find(PROFILE_SECTION_VARMAP, name)) {
            v.noSend = !map->empty() && map->front() == '1';
            if (const std::size_t comma = map->find(','); comma != std::string::npos)
                v.command = unescapeProfileText(map->substr(comma + 1));
        }
        variables.push_back(std::move(v));
    }
}

Status CEngineProfile::loadSection(const fs::path& file, std::string_view section) {
    ProfileFile f(file);
    if (const Status s = loadProfile(f); failed(s)) return s;
    readKeys(f, section);
    // The keys are read even when the section is absent, so the caller gets defaults together with
    // the ENOENT status.
    return f.hasSection(section) ? S_OK : statusFromErrno(ENOENT);
}

Status CEngineProfile::load(std::string_view key) {
    key_ = std::string(key);
    profileFile_.clear();
    resetKeys();

    ProfileFile ini(relayonIniPath());
    if (const Status s = loadProfile(ini); failed(s)) return s;
    const bool known = ini.hasSection(key);
    {
        // These keys are taken directly from relayon.ini so that executablePath can locate the
        // engine's own profile file.
        const SplitPath split = splitQuotedPath(rawValue(ini, key, "EnginePath").value_or(""));
        protocol = ini.getInt(key, "Protocol", PROTOCOL_WINBOARD);
        enginePath = split.path;
        engineParameters = split.parameters;
        engineDir = ini.getString(key, "EngineDir");
        logfile = ini.getString(key, "Logfile");
        console = ini.getInt(key, "Console", 0);
    }
    // readKeys resets engineParameters, so the relayon.ini arguments are kept here and restored
    // when the engine's own profile sets none.
    const std::string params = engineParameters;

    const fs::path own = profileFileFor(executablePath());
    std::error_code ec;
    if (!enginePath.empty() && fs::is_regular_file(own, ec)) {
        ProfileFile profile(own);
        if (const Status s = loadProfile(profile); failed(s)) return s;
        profileFile_ = own;
        // readKeys must come before readVariables, because resetKeys clears the variables and
        // readVariables needs engineDir. profileFile_ is set first because loadVariableValues
        // finds its file through variablesFile().
        readKeys(profile, PROFILE_SECTION_ENGINE);
        if (engineParameters.empty()) engineParameters = params;
        readVariables(profile);
        if (const Status s = loadVariableValues(); failed(s)) return s;
    } else {
        readKeys(ini, key);
    }
    // An unknown key still leaves a fully defaulted profile loaded before ENOENT is returned.
    if (!known) {
        std::fprintf(stderr, "engine profile: no section [%s] in %s\n", key_.c_str(),
                     relayonIniPath().c_str());
        return statusFromErrno(ENOENT);
    }
    return S_OK;
}

std::string CEngineProfile::relayonPathText() const {
    if (engineParameters.empty()) return enginePath;
    // The path is quoted only when arguments follow. For example, "eng.exe" with "-x" gives
    // "\"eng.exe\" -x", which splitQuotedPath takes apart again.
    return "\"" + enginePath + "\" " + engineParameters;
}

// ---- saving ----------------------------------------------------------------------------

Status CEngineProfile::save(const fs::path& file, std::string_view section) const {
    return detail::editProfileLocked(file, [&](ProfileFile& f) -> Status {
        // Removing the section first means keys that are left out below do not survive from an
        // earlier save.
        f.removeSection(section);
        Status s = S_OK;
        auto put = [&](std::string_view key, std::string_view value) {
            // Once a write fails, the later puts do nothing, and the first failure is returned.
            if (succeeded(s)) s = f.setString(section, key, value);
        };
        auto putText = [&](const char* key, const std::string& value) {
            put(key, escapeProfileText(value));
        };
        auto putNumber = [&](const char* key, int value) { put(key, std::to_string(value)); };
        auto putField = [&](const char* key) { putText(key, this->*textKey(key).field); };

        putNumber("Protocol", protocol);
        put("Logfile", logfile);
        putNumber("Console", console);
        put("EngineDir", engineDir);
        // EngineParameters has no key of its own here; it is stored inside EnginePath.
        put("EnginePath", relayonPathText());
        putNumber("Options", options);
        putNumber("InputMoveDelay", inputMoveDelay);
        putNumber("OutputMoveDelay", outputMoveDelay);
        putNumber("UCITimeout", uciTimeout);
        putField("NewGameString");
        putText("InitString", initString);
        if (protocol != PROTOCOL_WINBOARD2 && protocol != PROTOCOL_UCI) {
            putText("NameRev", nameRev);
            for (const char* key : WINBOARD1_KEYS) {
                // EditMode is a number and is not in TEXT_KEYS, so it must bypass putField.
                if (std::string_view(key) == "EditMode")
                    putNumber(key, editMode);
                else
                    putField(key);
            }
        }
        // The book commands are written only as a pair, when both are set.
        if (!bookOn.empty() && !bookOff.empty()) {
            putField("BookOn");
            putField("BookOff");
        }
        if (!infoPrefix.empty()) putField("InfoPrefix");
        for (std::size_t i = 0; i < LEVEL_TEMPLATE_DEFAULTS.size(); ++i)
            if (levels[i] != LEVEL_TEMPLATE_DEFAULTS[i]) putText(levelKey(i).c_str(), levels[i]);
        if (levels[7] != levels[1]) putText("Level7", levels[7]);
        if (failed(s))
            std::fprintf(stderr, "engine profile: cannot store [%.*s] in %s\n",
                         static_cast<int>(section.size()), section.data(), file.c_str());
        return s;
    });
}

Status CEngineProfile::writeRelayonEntry() const {
    return detail::editProfileLocked(relayonIniPath(), [&](ProfileFile& f) -> Status {
        // Only these two keys of the section are written, so the other keys of the section stay as
        // they were.
        Status s = f.setString(key_, "EnginePath", relayonPathText());
        if (succeeded(s)) s = f.setString(key_, "EngineDir", engineDir);
        return s;
    });
}

bool CEngineProfile::executableExists(std::string_view key, int* proto) const {
    ProfileFile ini(relayonIniPath());
    if (failed(loadProfile(ini))) return false;
    // Works on a copy, so this profile is unchanged and the copy's programDir_ resolves relative
    // paths. A relayon.ini that cannot be read returns false and leaves *proto as it was.
    CEngineProfile probe(*this);
    probe.enginePath = splitQuotedPath(rawValue(ini, key, "EnginePath").value_or("")).path;
    probe.engineDir = ini.getString(key, "EngineDir");
    if (proto) *proto = ini.getInt(key, "Protocol", PROTOCOL_WINBOARD);
    std::error_code ec;
    return !probe.enginePath.empty() && fs::is_regular_file(probe.executablePath(), ec);
}

// ---- starting ----------------------------------------------------------------------------

fs::path CEngineProfile::executablePath() const {
    const fs::path path(enginePath);
    if (path.is_absolute()) return path;
    const fs::path dir(engineDir);
    if (dir.is_absolute()) return dir / path;
    // For example, "eng.exe" with EngineDir "engines" gives programDir_/engines/eng.exe, and with
    // EngineDir "/opt/e" it gives /opt/e/eng.exe.
    return engineDir.empty() ? programDir_ / path : programDir_ / dir / path;
}

std::string CEngineProfile::commandLine() const {
    // Unlike relayonPathText, the command line always quotes the path. A %name% that names no
    // variable stays in the text.
    std::string line = "\"" + enginePath + "\"";
    if (!engineParameters.empty()) {
        line += ' ';
        line += expandVariables(engineParameters, [this](std::string_view name) {
            const EngineVariable* v = findVariable(name);
            return v ? std::optional<std::string>(v->value) : std::nullopt;
        });
    }
    return line;
}

fs::path CEngineProfile::workingDirectory() const {
    if (engineDir.empty()) return executablePath().parent_path();
    const fs::path dir(engineDir);
    return dir.is_absolute() ? dir : programDir_ / dir;
}

std::string CEngineProfile::displayName() const {
    return nameRev.empty() ? fs::path(enginePath).filename().string() : nameRev;
}

std::string CEngineProfile::formatLevel(const LEVEL& level) const {
    const int index = levelTemplateIndex(level);
    // Guards template numbers outside Level0 to Level7. Mode 1 with moves2 = 0 and time2 = 0 uses
    // index 7.
    if (index < 0 || index >= static_cast<int>(levels.size())) return {};
    return formatInserts(levels[static_cast<std::size_t>(index)], levelInserts(level));
}

// ---- variables ---------------------------------------------------------------------------

EngineVariable* CEngineProfile::findVariable(std::string_view name) {
    for (auto& v : variables)
        if (equalsIgnoreCase(v.name, name)) return &v;
    return nullptr;
}

const EngineVariable* CEngineProfile::findVariable(std::string_view name) const {
    // The non-const overload changes nothing, so casting away const here does not modify the
    // object.
    return const_cast<CEngineProfile*>(this)->findVariable(name);
}

namespace {
// A stored value with a line break would otherwise reach the engine as two commands.
std::string withoutControls(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}
}  // namespace

std::string CEngineProfile::variableCommand(const EngineVariable& variable) const {
    if (!variable.command.empty()) {
        // Only the inserted values are filtered. The template's own text, including its line
        // breaks, is sent as written.
        return expandVariables(variable.command, [this](std::string_view name) {
            const EngineVariable* v = findVariable(name);
            return v ? std::optional<std::string>(withoutControls(v->value)) : std::nullopt;
        });
    }
    const char* head = protocol == PROTOCOL_UCI ? "setoption name " : "setvar ";
    const char* middle = protocol == PROTOCOL_UCI ? " value " : " ";
    // For example, Hash = 64 gives "setoption name Hash value 64\n" for UCI and "setvar Hash 64\n"
    // otherwise.
    return head + withoutControls(variable.name) + middle + withoutControls(variable.value) + "\n";
}

Status CEngineProfile::loadVariableValues() {
    const bool uci = protocol == PROTOCOL_UCI;
    const fs::path file = uci ? relayonZwevarPath() : variablesFile();
    // A non-UCI engine without its own profile file has no values file, so it answers S_FALSE.
    if (file.empty()) return S_FALSE;
    ProfileFile values(file);
    if (const Status s = loadProfile(values); failed(s)) return s;
    const std::string section = uci ? key_ : PROFILE_SECTION_VARIABLES;
    for (auto& v : variables)
        if (const auto stored = values.find(section, profileKeyText(v.name)))
            v.value = unescapeProfileText(*stored);
    return S_OK;
}

Status CEngineProfile::saveChangedVariables() {
    const bool uci = protocol == PROTOCOL_UCI;
    const fs::path file = uci ? relayonZwevarPath() : variablesFile();
    if (file.empty()) return S_FALSE;
    bool any = false;
    for (const auto& v : variables) any = any || v.changed;
    // When nothing has changed, the file is neither locked nor rewritten.
    if (!any) return S_OK;
    const std::string section = uci ? key_ : PROFILE_SECTION_VARIABLES;
    const Status s = detail::editProfileLocked(file, [&](ProfileFile& f) -> Status {
        for (const auto& v : variables) {
            if (!v.changed) continue;
            if (const Status w =
                    f.setString(section, profileKeyText(v.name), escapeProfileText(v.value));
                failed(w)) {
                std::fprintf(stderr, "engine profile: cannot store variable %s in %s\n",
                             v.name.c_str(), file.c_str());
                // The first failed write ends the edit, and the changed flags are left set so the
                // next save tries every changed variable again.
                return w;
            }
        }
        return S_OK;
    });
    if (succeeded(s))
        for (auto& v : variables) v.changed = false;
    return s;
}

}  // namespace zw
