/*
 * Finds chess engines among executables by starting each one and talking to it over its standard
 * input and output. probeEngine first sends "uci" and waits for "uciok". If that fails and the
 * program is still running, it tries the WinBoard handshake and reads "feature" lines. Both waits
 * share one helper that reads lines until a predicate accepts one, the process ends or a per-phase
 * deadline passes. detectEngines collects the executable regular files of each folder in sorted
 * order and probes them one at a time, reporting progress and checking a cancel flag between
 * probes.
 */
#include "zw/enginedialogs/engine_detect.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "zw/process.h"

namespace zw::enginedialogs {

namespace fs = std::filesystem;
using namespace std::chrono;

std::vector<fs::path> defaultEngineFolders() {
    // The fixed system folders come first. HOME's .local/bin is added only when HOME is set and
    // not empty.
    std::vector<fs::path> out{"/usr/games", "/usr/local/bin"};
    if (const char* home = std::getenv("HOME"); home && *home)
        out.push_back(fs::path(home) / ".local" / "bin");
    return out;
}

namespace {

// Returns the rest of the line after the prefix and does no check of its own, so callers test the
// prefix first. For example, "id name Foo 1" with "id name " gives "Foo 1".
std::string after(const std::string& line, std::string_view prefix) {
    return line.substr(prefix.size());
}

// WinBoard's myname="..." from a feature line.
std::string featureName(const std::string& line) {
    const auto at = line.find("myname=\"");
    if (at == std::string::npos) return {};
    // 8 is the length of myname=" . For feature myname="Fairy-Max" done=1 the result is Fairy-Max.
    // A missing closing quote takes the rest of the line, and a line without myname gives an empty
    // name.
    const auto start = at + 8;
    const auto end = line.find('"', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::optional<DetectedEngine> probeEngine(const fs::path& executable, milliseconds timeout) {
    ProcessOptions options;
    options.workingDirectory = fs::temp_directory_path().string();
    // Empties both display variables and selects Qt's offscreen platform, so a probed program has
    // no display to open windows on.
    options.environment = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "offscreen"}};
    Process p;
    if (failed(p.start(executable.string(), {}, options))) return std::nullopt;
    DetectedEngine found;
    found.executable = executable;
    // Each call gets its own full timeout, so a probe can last about two timeouts plus the
    // shutdown. Failed reads are retried until the deadline unless the process has ended. At least
    // 1 ms is passed, so the last wait is never zero. Returns true only when done accepts a line.
    auto readUntil = [&](const std::function<bool(const std::string&)>& done) {
        const auto end = steady_clock::now() + timeout;
        std::string line;
        while (steady_clock::now() < end) {
            const auto left = duration_cast<milliseconds>(end - steady_clock::now());
            if (p.readLine(line, std::max(left, milliseconds(1))) != S_OK) {
                if (p.atEnd()) return false;
                continue;
            }
            if (done(line)) return true;
        }
        return false;
    };
    if (succeeded(p.write("uci\n", timeout))) {
        readUntil([&](const std::string& line) {
            if (line.rfind("id name ", 0) == 0) found.name = after(line, "id name ");
            if (line == "uciok" || line.rfind("uciok ", 0) == 0) {
                found.protocol = 16;
                return true;
            }
            // A WinBoard engine refuses "uci" and stays: ask it the other way.
            return line.find("rror") != std::string::npos ||
                   line.find("llegal") != std::string::npos ||
                   line.find("nknown") != std::string::npos;
        });
    }
    // Skipped once UCI has answered, or when the program has already exited, such as a script that
    // quits at once.
    if (found.protocol == 0 && !p.atEnd() && succeeded(p.write("xboard\nprotover 2\n", timeout))) {
        readUntil([&](const std::string& line) {
            if (line.rfind("feature ", 0) != 0) return false;
            if (found.name.empty()) found.name = featureName(line);
            // Any feature line marks protocol 2. Reading stops at a line with done=1, or as soon
            // as a name is known.
            found.protocol = 2;
            return line.find("done=1") != std::string::npos || !found.name.empty();
        });
    }
    // Asks the engine to quit and closes its input. It is killed only if it has not exited within
    // 300 ms.
    p.write("quit\n", milliseconds(100));
    p.closeInput();
    if (p.waitFor(milliseconds(300)) != S_OK) p.kill(milliseconds(200));
    // No handshake was recognised, so the program is not reported as an engine.
    if (found.protocol == 0) return std::nullopt;
    return found;
}

std::vector<DetectedEngine> detectEngines(const std::vector<fs::path>& folders,
                                          milliseconds timeout,
                                          const std::function<void(const fs::path&)>& progress,
                                          const std::atomic<bool>* cancel) {
    std::vector<DetectedEngine> out;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        std::vector<fs::path> files;
        // The error_code overload makes a missing or unreadable folder yield no entries instead of
        // throwing. is_regular_file follows symlinks, so linked engines count.
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            std::error_code fe;
            if (e.is_regular_file(fe) && ::access(e.path().c_str(), X_OK) == 0)
                files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            // Cancellation is checked before each probe, and the engines found so far are
            // returned.
            if (cancel && cancel->load()) return out;
            if (progress) progress(f);
            if (auto d = probeEngine(f, timeout)) out.push_back(std::move(*d));
        }
    }
    return out;
}

}  // namespace zw::enginedialogs
