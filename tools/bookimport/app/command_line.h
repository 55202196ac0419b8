#pragma once
// The command-line mode:
//   transfol --book BOOK [--new ZWSTD|ZWSTD2[,LARGE] --description TEXT] [--moves N]
//            [--play white|black|both] [--priority 0..2] [--overwrite] SOURCE...
namespace zw::transfol {

// The exit status after answering --help, -h or --version; -1 when not asked.
int answerHelpOrVersion(int argc, char** argv);
// True when the arguments ask for the command-line mode.
bool wantsCommandLine(int argc, char** argv);
int runCommandLine(int argc, char** argv);

}  // namespace zw::transfol
