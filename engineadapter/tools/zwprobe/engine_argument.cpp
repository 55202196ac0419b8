/*
 * Turns an engine spec from the command line into a relayon.ini profile, and separately loads the
 * adapter's class factory. engineProfile passes a plain key straight through with the shared
 * profiles folder. An "exe:" spec goes to writeExeProfile, which splits off the protocol and
 * arguments, checks that the executable exists, and saves a section into the private folder's
 * relayon.ini. loadAdapter looks for librelayon.so next to the running module.
 */
#include "engine_argument.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "zw/component_server.h"
#include "zw/profile_file.h"

namespace fs = std::filesystem;

namespace zw::probe {

DllGetClassObjectFn loadAdapter(const char* program) {
    const fs::path lib = thisModulePath().parent_path() / "librelayon.so";
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", program, lib.c_str(), dlerror());
        return nullptr;
    }
    return reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
}

bool writeExeProfile(const fs::path& dir, const std::string& key, std::string spec,
                     const std::string& logfile, const char* program,
                     const std::map<std::string, std::string>& extra) {
    // Protocol defaults to 1 and is taken only from a trailing colon followed by digits alone:
    // "/usr/games/sjeng:2" gives protocol 2, while "a:b2" or "a:" stays whole.
    int protocol = 1;
    const auto colon = spec.rfind(':');
    if (colon != std::string::npos && colon + 1 < spec.size() &&
        spec.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        protocol = std::atoi(spec.c_str() + colon + 1);
        spec.resize(colon);
    }
    std::string path = spec, args;
    // The first blank splits the path from the arguments, so the path itself cannot contain a
    // blank: "/usr/games/gnuchess --xboard" gives the path plus "--xboard".
    if (const auto blank = spec.find(' '); blank != std::string::npos) {
        path = spec.substr(0, blank);
        args = spec.substr(blank + 1);
    }
    if (!fs::exists(path)) {
        std::fprintf(stderr, "%s: no engine at %s\n", program, path.c_str());
        return false;
    }
    ProfileFile ini(dir / "relayon.ini");
    ini.load();
    // With arguments present, the path is quoted ahead of them.
    ini.setString(key, "EnginePath", args.empty() ? path : "\"" + path + "\" " + args);
    ini.setString(key, "Protocol", std::to_string(protocol));
    if (!logfile.empty()) ini.setString(key, "Logfile", logfile);
    // Extra keys are written after the fixed ones.
    for (const auto& [name, value] : extra) ini.setString(key, name, value);
    return succeeded(ini.save());
}

bool engineProfile(const std::string& spec, const fs::path& profiles, const fs::path& privateDir,
                   const std::string& exeKey, const std::string& logfile, const char* program,
                   EngineProfile& out, const std::map<std::string, std::string>& extra) {
    // Prefix test: only specs that begin with "exe:" are written out.
    if (spec.rfind("exe:", 0) != 0) {
        out = {profiles, spec};
        return true;
    }
    // out is set before the write, even when the write then fails.
    out = {privateDir, exeKey};
    return writeExeProfile(privateDir, exeKey, spec.substr(4), logfile, program, extra);
}

}  // namespace zw::probe
