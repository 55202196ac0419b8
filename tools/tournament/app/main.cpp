// tnx: unattended engine matches and tournaments. Any argument beginning with
// "--" selects the command line, which needs no display.
#include <cstdio>
#include <string>
#include <vector>

#include "zw/tnx/cli_session.h"
#include "zw/tnx/command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (zw::tnx::wantsCommandLine(argc, argv)) return zw::tnx::runCommandLine(args, stdout, stderr);
    std::fputs(zw::tnx::usageText(), stderr);
    return 2;
}
