#pragma once
// Component servers listed in "modules.ini" in the program folder, registered at
// every start so a moved or updated program folder is picked up.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/status.h"

namespace zw::shell {

struct ModuleLine {
    std::string line;  // the trimmed line, as shown in the failure message
    std::string file;  // the part after the first "|", or the whole line
};

// Skips empty lines and lines starting with ";" or "[".
std::vector<ModuleLine> parseModules(std::string_view text);

struct ModuleFailure {
    std::string line;
    Status status = S_OK;
};

using RegisterFn = std::function<Status(const std::filesystem::path& library)>;

// Registers every module (a relative file is joined to programFolder) with
// `registrar` (zw::registerServer by default) and stops at the first failure.
// A missing modules.ini registers nothing and succeeds.
bool registerModules(const std::filesystem::path& programFolder, ModuleFailure& failure,
                     const RegisterFn& registrar = {});

}  // namespace zw::shell
