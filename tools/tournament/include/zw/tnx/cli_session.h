#pragma once
// Runs a command-line match to its end on a plain apartment: progress lines on
// `out`, autosave after every game, SIGINT/SIGTERM pause the match (no new
// game, everything written) and end the program.
#include <cstdio>
#include <string>
#include <vector>

namespace zw::tnx {

// The exit status: 0 the match ran to its end, 1 it could not run or was
// interrupted, 2 usage errors.
int runCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace zw::tnx
