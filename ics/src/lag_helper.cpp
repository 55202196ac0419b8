/*
 * Works out how a connection to a chess server is routed through an optional local lag helper
 * program. defaultHelper gives preset settings for a lag-control mode, and planHelper merges them
 * with the profile, chooses the host and port to connect to, finds the executable and builds its
 * argument list with helperArguments. The resulting HelperLaunch tells the caller where to connect
 * and, when program is set, what to start and in which working directory. An empty program
 * together with an error text means the helper could not be found.
 */
#include "zw/ics/lag_helper.h"

#include <unistd.h>

#include <cstdlib>

namespace zw::ics {

// Both presets connect through the loopback host and look for the program in a timeseal folder
// beside the program directory. They differ only in the third argument, which is the server port
// for LAG_TIMESTAMP and the proxy port otherwise. proxyPort is not set here, and planHelper uses
// the server port whenever it is not positive.
HelperSettings defaultHelper(int lagControl, const std::filesystem::path& programDir) {
    HelperSettings s;
    s.dir = (programDir / "timeseal").string();
    s.proxyHost = "127.0.0.1";
    if (lagControl == LAG_TIMESTAMP) {
        s.app = "timestamp";
        s.params = "%1 %2 -p %2";
    } else {
        s.app = "timeseal";
        s.params = "%1 %2 -p %3";
    }
    return s;
}

// Splits params on blanks and tabs into argument words, replacing %1 with the host, %2 with the
// port and %3 with the proxy port; any other % sequence is copied literally, and runs of blanks
// yield no empty words. Example: "%1 %2 -p %3" with host h, port 5000 and proxy port 5001 gives h,
// 5000, -p, 5001.
std::vector<std::string> helperArguments(const std::string& params, const std::string& host,
                                         int port, int proxyPort) {
    std::vector<std::string> out;
    std::string cur;
    bool have = false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const char c = params[i];
        if (c == ' ' || c == '\t') {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
            continue;
        }
        have = true;
        if (c == '%' && i + 1 < params.size() && params[i + 1] >= '1' && params[i + 1] <= '3') {
            const char d = params[++i];
            cur += d == '1' ? host : std::to_string(d == '2' ? port : proxyPort);
        } else {
            cur.push_back(c);
        }
    }
    if (have) out.push_back(cur);
    return out;
}

namespace {
// Resolves app to an executable regular file. An absolute path is checked as it is, a relative one
// is tried under dir first, and only a bare name is then searched in each PATH entry in order,
// skipping empty entries. Returns an empty path when nothing is found.
std::filesystem::path findProgram(const std::string& app, const std::string& dir) {
    namespace fs = std::filesystem;
    if (app.empty()) return {};
    const fs::path p(app);
    auto runnable = [](const fs::path& f) {
        std::error_code ec;
        return fs::is_regular_file(f, ec) && ::access(f.c_str(), X_OK) == 0;
    };
    if (p.is_absolute()) return runnable(p) ? p : fs::path();
    if (!dir.empty() && runnable(fs::path(dir) / p)) return fs::path(dir) / p;
    if (p.has_parent_path()) return {};
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view part = rest.substr(0, colon);
            if (!part.empty() && runnable(fs::path(part) / p)) return fs::path(part) / p;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return {};
}
}  // namespace

HelperLaunch planHelper(const ConsoleProfile& profile, const HelperSettings& defaults,
                        std::string* error) {
    HelperLaunch out;
    out.connectHost = profile.host;
    out.connectPort = profile.port;
    // Only server clients with lag control get a helper; any other profile connects straight to
    // its own host and port.
    if (profile.type != SERVER_CLIENT || profile.lagControl == LAG_NONE) return out;
    HelperSettings s = defaults;
    if (profile.lagControl == LAG_SPECIAL) {
        s.app = profile.helperPath;
        s.dir = profile.helperDir;
        s.params = profile.helperParams;
        s.proxyHost = profile.helperProxyHost;
        s.proxyPort = profile.helperProxyPort;
        // A special setting with neither a program nor a proxy host means a direct connection.
        if (s.app.empty() && s.proxyHost.empty()) return out;
    }
    const int proxyPort = s.proxyPort > 0 ? s.proxyPort : profile.port;
    out.connectHost = s.proxyHost.empty() ? "127.0.0.1" : s.proxyHost;
    out.connectPort = proxyPort;
    // With only a proxy host set, the session connects through a proxy that is already running,
    // and nothing is launched.
    if (s.app.empty()) return out;
    out.program = findProgram(s.app, s.dir);
    // connectHost and connectPort already point at the proxy here, so besides error an empty
    // program is the only sign that the launch cannot happen.
    if (out.program.empty()) {
        if (error)
            *error = "The lag helper " + s.app + " was not found in " + s.dir + " or on PATH";
        return out;
    }
    out.args = helperArguments(s.params, profile.host, profile.port, proxyPort);
    // The working directory falls back to the program's own folder when dir is empty or is not an
    // existing directory.
    out.workDir = s.dir.empty() ? out.program.parent_path() : std::filesystem::path(s.dir);
    std::error_code ec;
    if (!std::filesystem::is_directory(out.workDir, ec)) out.workDir = out.program.parent_path();
    return out;
}

}  // namespace zw::ics
