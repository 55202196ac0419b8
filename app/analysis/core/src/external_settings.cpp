/*
 * Stores the numbered external programs and the dialog's last choice in settings, and checks that
 * a program path can be run. Each program keeps pathname, par1, par2 and Show under its own
 * ExtEngine section, while the choice is one comma-separated EEODLG value. externalProgramFor
 * combines one entry with one choice into the ExternalProgram that the external analysis runs.
 */
#include "zw/analysis/external_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace zw::analysis {
namespace {

// For number 2 this gives SETTINGS_SECTION followed by "\ExtEngine2".
std::string entrySection(int number) {
    return std::string(SETTINGS_SECTION) + "\\ExtEngine" + std::to_string(number);
}

// A failed read leaves value as it was, so missing names keep ExternalEntry's defaults.
void readInto(const SettingsRoot& root, const std::string& section, const char* name,
              std::string& value) {
    std::string text;
    if (succeeded(root.readString(section, name, text))) value = text;
}

}  // namespace

ExternalEntry readExternalEntry(const SettingsRoot& root, int number) {
    ExternalEntry e;
    const std::string section = entrySection(number);
    readInto(root, section, "pathname", e.pathname);
    readInto(root, section, "par1", e.par1);
    readInto(root, section, "par2", e.par2);
    std::string show;
    readInto(root, section, "Show", show);
    // Only the exact text "1" turns Show on.
    e.show = show == "1";
    return e;
}

// Writes the four values in order and returns the first failure; values written before it stay
// written.
Status writeExternalEntry(const SettingsRoot& root, int number, const ExternalEntry& e) {
    const std::string section = entrySection(number);
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"pathname", e.pathname},
                                      {"par1", e.par1},
                                      {"par2", e.par2},
                                      {"Show", e.show ? "1" : "0"}}) {
        if (const Status s = root.writeString(section, name, value); failed(s)) return s;
    }
    return S_OK;
}

// Needs exactly four integers: "2,1,60,0" is accepted, while "2,1,60,0x" or a trailing space fills
// tail, makes sscanf return 5 and is rejected. Any parse or range failure gives a default
// ExternalChoice rather than a partly filled one.
ExternalChoice parseExternalChoice(const std::string& text) {
    ExternalChoice c;
    int n[4] = {};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &n[0], &n[1], &n[2], &n[3], &tail) != 4)
        return ExternalChoice{};
    // Program 1 to kExternalPrograms, parameter set 1 or 2, 1 to 86400 seconds, scope 0 or 1.
    if (n[0] < 1 || n[0] > kExternalPrograms || n[1] < 1 || n[1] > 2 || n[2] < 1 || n[2] > 86400 ||
        n[3] < 0 || n[3] > 1)
        return ExternalChoice{};
    c.program = n[0];
    c.parameters = n[1];
    c.seconds = n[2];
    c.scope = n[3];
    return c;
}

std::string formatExternalChoice(const ExternalChoice& c) {
    return std::to_string(c.program) + "," + std::to_string(c.parameters) + "," +
           std::to_string(c.seconds) + "," + std::to_string(c.scope);
}

ExternalChoice readExternalChoice(const SettingsRoot& root) {
    std::string text;
    if (failed(root.readString(SETTINGS_SECTION, "EEODLG", text))) return ExternalChoice{};
    return parseExternalChoice(text);
}

Status writeExternalChoice(const SettingsRoot& root, const ExternalChoice& c) {
    return root.writeString(SETTINGS_SECTION, "EEODLG", formatExternalChoice(c));
}

// An empty result means the path passed every check; the checks run in order and only the first
// failing one is reported.
std::string checkExternalPath(const std::string& path) {
    if (path.empty()) return "No external analysis program is set.";
    if (!std::filesystem::path(path).is_absolute())
        return "The external analysis program must be given with its full path: " + path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "The external analysis program is missing: " + path;
    if (!S_ISREG(st.st_mode)) return "The external analysis program is not a file: " + path;
    if (::access(path.c_str(), X_OK) != 0)
        return "The external analysis program is not executable: " + path;
    return {};
}

// The program is built even when the path fails its check, so callers must look at error;
// parameter set 1 picks par1 and any other value picks par2.
ExternalProgram externalProgramFor(const ExternalEntry& entry, const ExternalChoice& choice,
                                   std::string* error) {
    const std::string why = checkExternalPath(entry.pathname);
    if (error) *error = why;
    ExternalProgram p;
    p.path = entry.pathname;
    p.parameters = choice.parameters == 1 ? entry.par1 : entry.par2;
    p.seconds = choice.seconds;
    p.showOutput = entry.show;
    return p;
}

}  // namespace zw::analysis
