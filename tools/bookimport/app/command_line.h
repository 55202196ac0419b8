#pragma once
// The command-line mode:
//   transfol --book BOOK [--new ZWSTD|ZWSTD2[,LARGE] --description TEXT] [--moves N]
//            [--play white|black|both] [--priority 0..2] [--overwrite] SOURCE...
namespace zw::transfol {

// True when the arguments ask for the command-line mode.
bool wantsCommandLine(int argc, char** argv);
int runCommandLine(int argc, char** argv);

}  // namespace zw::transfol
