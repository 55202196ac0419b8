#pragma once
// How the command-line tools name an engine: a profile key of relayon.ini in a
// profile folder, or "exe:PATH[ ARGS][:PROTOCOL]" for an executable without a
// profile, which gets a section of its own in a private relayon.ini.
#include <filesystem>
#include <map>
#include <string>

#include "zw/component.h"

namespace zw::probe {

// The adapter's class factory from librelayon.so beside the running program;
// null (the reason on stderr, prefixed with `program`) when it does not load.
DllGetClassObjectFn loadAdapter(const char* program);

// Writes the section `key` for an "exe:" spec (without "exe:") into
// dir/relayon.ini, with `extra` keys (InitString, ...); false (reason on stderr)
// when the executable is missing.
bool writeExeProfile(const std::filesystem::path& dir, const std::string& key, std::string spec,
                     const std::string& logfile, const char* program,
                     const std::map<std::string, std::string>& extra = {});

struct EngineProfile {
    std::filesystem::path dir;  // the folder of relayon.ini; empty: the adapter's default
    std::string key;
};

// The profile a spec stands for: exe: specs are written into `privateDir` under
// `exeKey`; anything else is a key of `profiles`. False when an exe: spec fails.
bool engineProfile(const std::string& spec, const std::filesystem::path& profiles,
                   const std::filesystem::path& privateDir, const std::string& exeKey,
                   const std::string& logfile, const char* program, EngineProfile& out,
                   const std::map<std::string, std::string>& extra = {});

}  // namespace zw::probe
