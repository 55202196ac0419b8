#pragma once
// CEngineProfile: how an engine executable is started and driven. Used by the
// adapter (one per engine object), the main program (engine list, import, edit)
// and the tournament tool.
//
// Files, all private-profile text files:
//   <profile dir>/relayon.ini      one section per profile key: EnginePath,
//                                  EngineDir, Protocol, Logfile, Console, and every
//                                  other key for engines without their own profile
//   <executable>.zweini            beside the executable (".exe" replaced, else
//                                  appended): sections Engine, Variables, Varmap
//   <profile dir>/<stem>.zwevar    section Variables: current variable values
//   <profile dir>/relayon.zwevar   UCI option values, one section per profile key
//
// Text values are stored escaped (profile_text.h). Writers take an exclusive lock
// on "<file>.lock" and re-read the file before changing it, so programs saving at
// the same time keep each other's sections.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/engine/engine_records.h"
#include "zw/engineadapter/engine_variable.h"
#include "zw/status.h"

namespace zw {

class ProfileFile;

enum EngineProtocol : int {
    PROTOCOL_UNKNOWN = 0,
    PROTOCOL_WINBOARD = 1,   // no feature negotiation
    PROTOCOL_WINBOARD2 = 2,  // "protover 2"
    PROTOCOL_UCI = 16,
};

// Choice lists and filters of the profile editor.
inline constexpr const char* PROTOCOL_CHOICES = "0=Unk|1=Winboard I|2=Winboard II|16=UCI|";
inline constexpr const char* CONSOLE_CHOICES = "1=true|0=false|";
inline constexpr const char* LOGFILE_FILTER = "Logfiles (*.log)|*.log";
inline constexpr const char* EDITMODE_CHOICES = "0=gnuchess mode|1=setboard";
// Engine executables carry no extension here, so the filter shows every file.
inline constexpr const char* ENGINE_FILE_FILTER = "Winboard/UCI Engines|*";

inline constexpr const char* RELAYON_INI = "relayon.ini";
inline constexpr const char* RELAYON_ZWEVAR = "relayon.zwevar";
inline constexpr const char* PROFILE_SECTION_ENGINE = "Engine";
inline constexpr const char* PROFILE_SECTION_VARIABLES = "Variables";
inline constexpr const char* PROFILE_SECTION_VARMAP = "Varmap";
// A Variables section this long (the original read buffer) is ignored.
inline constexpr std::size_t VARIABLES_SECTION_LIMIT = 2046;

// The level templates' defaults, Level0 ... Level6 (Level7 defaults to Level1).
extern const std::array<const char*, 7> LEVEL_TEMPLATE_DEFAULTS;

// "<exe>.zweini": ".exe" (any case) replaced, otherwise ".zweini" appended.
std::filesystem::path profileFileFor(const std::filesystem::path& executable);

// The name announced after a "Personality" variable was sent: the engine's name,
// " - " and the stem of the personality file; none for "" and "<empty>".
std::optional<std::string> personalityDisplayName(std::string_view engineName,
                                                  std::string_view value);

class CEngineProfile {
  public:
    CEngineProfile();

    // ---- the profile keys (defaults as set by the constructor / resetKeys) ----
    std::string enginePath;
    std::string engineDir;
    std::string engineParameters;  // may hold %name% variables
    int protocol = PROTOCOL_WINBOARD;
    int console = 0;
    std::string logfile;
    int options = 2;  // bits: 0 scores from White, 1 time/otim before move, 2 also when idle,
                      // 4 getvar bookmoves, 5 MultiPV while computing, 6 no ucinewgame
    std::string nameRev;
    int editMode = 0;
    int uciTimeout = 60;      // seconds
    int inputMoveDelay = 30;  // milliseconds
    int outputMoveDelay = 0;  // milliseconds
    std::string initString;
    std::string newGameString;
    std::string exitString;
    std::string editString;
    std::string editEndString;
    std::string swapColorString;
    std::string forceString;
    std::string undoMoveString;
    std::string colorStringw;
    std::string colorStringb;
    std::string computeString;
    std::string moveNowString;
    std::string ponderOn;
    std::string ponderOff;
    std::string bookOn;
    std::string bookOff;
    std::string setAnalyseMode;
    std::string exitAnalyseMode;
    std::string infoPrefix;
    std::string engineInfoTabs;
    std::string icon;
    std::array<std::string, 8> levels;  // Level0 ... Level7

    // The engine's variables in definition order.
    std::vector<EngineVariable> variables;

    // Every key back to its default for `protocol` (InitString depends on it);
    // variables are cleared.
    void resetKeys(int protocol = PROTOCOL_WINBOARD);

    // ---- where things are ----
    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }
    // Default: the per-user data folder.
    const std::filesystem::path& profileDir() const { return profileDir_; }
    void setProfileDir(std::filesystem::path dir) { profileDir_ = std::move(dir); }
    // The host program's folder, base of relative engine paths. Default: the folder
    // of the running executable.
    const std::filesystem::path& programDir() const { return programDir_; }
    void setProgramDir(std::filesystem::path dir) { programDir_ = std::move(dir); }
    std::filesystem::path relayonIniPath() const { return profileDir_ / RELAYON_INI; }
    std::filesystem::path relayonZwevarPath() const { return profileDir_ / RELAYON_ZWEVAR; }
    // The engine's own profile file when the last load found one, else empty.
    const std::filesystem::path& profileFile() const { return profileFile_; }
    // The .zwevar file that goes with profileFile(); empty without one.
    std::filesystem::path variablesFile() const;

    // ---- loading and saving ----
    // Locates and loads the profile of `key`: relayon.ini, then the engine's own
    // profile file when it exists (with its variables and their values). A key
    // without a relayon.ini section loads the defaults and answers
    // statusFromErrno(ENOENT); a file that cannot be read answers its error.
    Status load(std::string_view key);
    // Reads the profile keys from one section of a file. EnginePath, EngineDir,
    // Protocol, Logfile and Console that the section does not set keep their
    // current values (as load() read them from relayon.ini); the others take
    // their defaults.
    Status loadSection(const std::filesystem::path& file, std::string_view section);
    // Empties the section and writes the keys in their fixed order, leaving out
    // what the protocol does not use and levels that equal their defaults.
    Status save(const std::filesystem::path& file, std::string_view section) const;
    // Writes EnginePath and EngineDir into the key's relayon.ini section.
    Status writeRelayonEntry() const;
    // True when the executable of `key` exists; `protocol` gets its relayon.ini Protocol.
    bool executableExists(std::string_view key, int* protocol = nullptr) const;

    // ---- starting the engine ----
    // The executable's full path: EnginePath when absolute, else under an absolute
    // EngineDir, else under the program folder (and EngineDir when set).
    std::filesystem::path executablePath() const;
    // The quoted EnginePath, then a blank and EngineParameters with %name% replaced.
    std::string commandLine() const;
    // EngineDir (under the program folder when relative), else the executable's folder.
    std::filesystem::path workingDirectory() const;
    // NameRev, or the file name of EnginePath when it is empty.
    std::string displayName() const;

    // ---- levels ----
    // The template for a level (Level7 for mode 1 without a second period) with its
    // %1 ... %12 inserts; empty for a mode without a template.
    std::string formatLevel(const LEVEL& level) const;

    // ---- variables ----
    EngineVariable* findVariable(std::string_view name);
    const EngineVariable* findVariable(std::string_view name) const;
    // The text to send for a variable: its template with %name% replaced by the
    // variables' values, else "setvar name value\n" (WinBoard) or
    // "setoption name <name> value <value>\n" (UCI).
    std::string variableCommand(const EngineVariable& variable) const;
    // Reads stored values: UCI engines from relayon.zwevar (section = key), others
    // from the Variables section of variablesFile(). A variable without a stored
    // value keeps the one it has.
    Status loadVariableValues();
    // Stores the values whose changed flag is set and clears the flags; WinBoard
    // engines without a profile file store nothing.
    Status saveChangedVariables();

  private:
    void readKeys(const ProfileFile& file, std::string_view section);
    void readVariables(const ProfileFile& profile);
    std::string relayonPathText() const;

    std::string key_;
    std::filesystem::path profileDir_;
    std::filesystem::path programDir_;
    std::filesystem::path profileFile_;
};

}  // namespace zw
