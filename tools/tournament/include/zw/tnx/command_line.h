#pragma once
// The command-line mode for engine testers: options in the style of the tools
// they already script, turned into a match document and engine profiles.
#include <filesystem>
#include <string>
#include <vector>

#include "zw/tnx/match_document.h"

namespace zw::tnx {

struct CommandLine {
    MatchDocument doc;
    std::string runFile;   // --run
    bool resume = false;   // --resume
    std::string saveFile;  // --save (autosave after every game)
    bool help = false;
};

// True when an argument begins with "--": the program then needs no display.
bool wantsCommandLine(int argc, const char* const* argv);

// Empty on success, else the usage error.
std::string parseCommandLine(const std::vector<std::string>& args, CommandLine& out);

// Reads one engine's SPEC words ("cmd=/usr/games/stockfish proto=uci tc=1+0.01")
// into `entry`; time words set the entry's own level, timemargin and ponder the
// match's. Empty on success.
std::string applyEngineSpec(const std::string& spec, EngineEntry& entry, MatchParameters& params);

// Writes the private profile (relayon.ini, and relayon.zwevar for UCI options)
// of every command-line engine into `dir`; the folder of each engine's profile,
// empty for engines of the adapter's own profiles. Empty error on success.
std::string writeEngineProfiles(const MatchDocument& doc, const std::filesystem::path& dir,
                                std::vector<std::string>& profileDirs);

const char* usageText();

}  // namespace zw::tnx
