#pragma once
// The main program's command line: switches after "-" or "--" (case-insensitive
// names), everything else a file to open. A leading "/" is a path, never a switch.
#include <string>
#include <string_view>
#include <vector>

namespace zw::shell {

struct CommandLineOptions {
    int hostType = 0;     // 0..2; anything else is taken as 0
    int hostOptions = 0;  // bit 0: the engine plays for the user
    std::string host;     // empty: no connection at start-up
    int port = 5000;
    std::string loginName;
    std::string loginPassword;  // never logged; see redacted()
    std::string engine;
    std::string subEngine;
    std::string screenshotDir;  // writes the window pictures there and quits
    std::vector<std::string> files;
    std::vector<std::string> unknownSwitches;

    // Parses argv without the program name; never fails, unknown switches are kept
    // so the caller can warn about them.
    static CommandLineOptions parse(const std::vector<std::string>& args);
    // The arguments as they may appear in a log: a "Name=" value loses its password.
    static std::vector<std::string> redacted(const std::vector<std::string>& args);
};

}  // namespace zw::shell
