#pragma once
// Running the staged programs with a private registry and data folders.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "import_test_support.h"

namespace zw::transfol::testing {

struct Run {
    int status = -1;
    std::string out;  // stdout, then stderr after a "--stderr--" line
};

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `program` from the program folder with private registry and data folders in `home`.
inline Run runStaged(const fs::path& home, const std::string& program, const std::string& args) {
    const auto err = home / "stderr.txt";
    const std::string cmd = "env ZW_REGISTRY_DIR=" + quoted((home / "config").string()) +
                            " XDG_CONFIG_HOME=" + quoted((home / "config").string()) +
                            " XDG_DATA_HOME=" + quoted((home / "data").string()) +
                            " QT_QPA_PLATFORM=offscreen " +
                            quoted((fs::path(ZW_STAGE_DIR) / program).string()) + " " + args +
                            " 2>" + quoted(err.string());
    Run r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out += "--stderr--\n" + readFile(err);
    return r;
}

}  // namespace zw::transfol::testing
