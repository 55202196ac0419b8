#pragma once
// The network-lag helper (timeseal, timestamp or a program of the user's) sits
// between the console and the server: it is started with an argument list, never
// through a shell, and the console connects to its proxy address instead.
#include <filesystem>
#include <string>
#include <vector>

#include "zw/ics/fic_profile.h"

namespace zw::ics {

struct HelperSettings {
    std::string app, dir, params, proxyHost;
    int proxyPort = 0;  // 0: the server port
};

// Defaults for timeseal (LAG_TIMESEAL) and timestamp (LAG_TIMESTAMP); `programDir`
// is the folder of the running program.
HelperSettings defaultHelper(int lagControl, const std::filesystem::path& programDir);

struct HelperLaunch {
    std::filesystem::path program;  // empty: no helper, connect directly
    std::vector<std::string> args;
    std::filesystem::path workDir;
    std::string connectHost;
    int connectPort = 0;
};

// %1 the server host, %2 the server port, %3 the proxy port; the result is split
// at blanks into arguments. Server text never reaches it; a host name with a
// blank stays one argument.
std::vector<std::string> helperArguments(const std::string& params, const std::string& host,
                                         int port, int proxyPort);

// Where and how to start the helper for `profile`: the program is looked up in
// its folder, then on PATH. `error` is set when a named helper is not found.
HelperLaunch planHelper(const ConsoleProfile& profile, const HelperSettings& settings,
                        std::string* error);

}  // namespace zw::ics
