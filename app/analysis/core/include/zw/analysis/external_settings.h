#pragma once
// The outside analysis programs as the settings keep them: up to four entries
// "ExtEngine1".."ExtEngine4" below "Settings", and the last choice made for a
// run ("EEODLG"), so a run can be repeated without asking again.
#include <string>

#include "zw/analysis/external_analysis.h"
#include "zw/settings/settings_root.h"

namespace zw::analysis {

inline constexpr int kExternalPrograms = 4;

struct ExternalEntry {
    std::string pathname;
    std::string par1 = "%1 3 %2";
    std::string par2 = "%1 4 %2 %3";
    bool show = false;  // show the program's own output with its answer
};

// "program,parameters,seconds,scope": which entry (1..4), which parameter text
// (1 par1, 2 par2), the seconds for %3, and 0 the whole game / 1 the game up to
// the current move.
struct ExternalChoice {
    int program = 1;
    int parameters = 2;
    int seconds = 2;
    int scope = 0;
};

// Missing or unreadable values give the defaults.
ExternalEntry readExternalEntry(const SettingsRoot& root, int number);
Status writeExternalEntry(const SettingsRoot& root, int number, const ExternalEntry& entry);

// A malformed or out-of-range text gives the defaults, never a half-read choice.
ExternalChoice parseExternalChoice(const std::string& text);
std::string formatExternalChoice(const ExternalChoice& choice);
ExternalChoice readExternalChoice(const SettingsRoot& root);
Status writeExternalChoice(const SettingsRoot& root, const ExternalChoice& choice);

// Empty when the path names an executable regular file given as an absolute
// path; otherwise the reason. The settings are outside input, so a stored path
// is checked before every start.
std::string checkExternalPath(const std::string& path);

// The program and parameter text a choice selects; error set when the entry has
// no usable program.
ExternalProgram externalProgramFor(const ExternalEntry& entry, const ExternalChoice& choice,
                                   std::string* error);

}  // namespace zw::analysis
