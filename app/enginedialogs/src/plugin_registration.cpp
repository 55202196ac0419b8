/*
 * Registers a native engine library through a child process. registerServerMain handles the
 * registration command line inside the program itself. registerInChild starts a program with that
 * switch and the library path, reads its output, and maps its exit to a status.
 */
#include "zw/enginedialogs/plugin_registration.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zw/component.h"
#include "zw/process.h"

namespace zw::enginedialogs {

namespace fs = std::filesystem;

int registerServerMain(int argc, char** argv) {
    // -1 means the switch was not given, so the caller carries on as usual. The other results are
    // 2 for a usage error, 1 for a failed registration and 0 for success.
    if (argc < 2 || std::strcmp(argv[1], kRegisterServerSwitch) != 0) return -1;
    if (argc != 3) {
        std::fprintf(stderr, "%s: usage: %s %s LIBRARY\n", argv[0], argv[0], kRegisterServerSwitch);
        return 2;
    }
    std::error_code ec;
    // A relative library path is made absolute against the working directory. If that fails, the
    // result is E_INVALIDARG.
    const fs::path library = fs::absolute(argv[2], ec);
    const Status s = ec ? E_INVALIDARG : registerServer(library);
    if (failed(s)) {
        std::fprintf(stderr, "%s: cannot register %s (status 0x%08x)\n", argv[0], argv[2],
                     static_cast<unsigned>(s));
        return 1;
    }
    return 0;
}

Status registerInChild(const fs::path& program, const fs::path& library,
                       std::chrono::milliseconds timeout, std::string* output) {
    Process child;
    ProcessOptions options;
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
    if (const Status s =
            child.start(program.string(), {kRegisterServerSwitch, library.string()}, options);
        failed(s))
        return s;
    // Standard input is closed at once, since the child is only expected to write and exit.
    child.closeInput();
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string text;
    // Output is read in waits of 100 ms until the child closes it or the deadline passes.
    while (!child.atEnd() && std::chrono::steady_clock::now() < end) {
        child.waitReadable(std::chrono::milliseconds(100));
        child.read(text);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The remaining time, at least 1 ms, is spent waiting for exit. A child still running is
    // killed and reported as ETIMEDOUT, together with the output read so far.
    if (child.waitFor(std::max(left, std::chrono::milliseconds(1))) != S_OK) {
        child.kill(std::chrono::milliseconds(200));
        if (output) *output = text;
        return statusFromErrno(ETIMEDOUT);
    }
    if (output) *output = text;
    return child.exitCode() == 0 ? S_OK : E_FAIL;
}

}  // namespace zw::enginedialogs
