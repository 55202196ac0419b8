/*
 * Reads modules.ini from the program folder and registers each listed library in order, stopping
 * at the first failure. Blank, ';' and '[' lines are skipped, and text after a '|' is taken as the
 * file when present.
 */
#include "zw/shell/modules.h"

#include <fstream>
#include <sstream>

#include "zw/ascii_text.h"
#include "zw/component.h"

namespace zw::shell {

std::vector<ModuleLine> parseModules(std::string_view text) {
    std::vector<ModuleLine> out;
    std::size_t pos = 0;
    // Using <= handles a last line without a newline; an empty text yields one empty line, which
    // is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '[') continue;
        std::size_t bar = line.find('|');
        std::string_view file =
            bar == std::string_view::npos ? line : trimmed(line.substr(bar + 1));
        out.push_back({std::string(line), std::string(file)});
    }
    return out;
}

bool registerModules(const std::filesystem::path& programFolder, ModuleFailure& failure,
                     const RegisterFn& registrar) {
    std::ifstream in(programFolder / "modules.ini", std::ios::binary);
    // A missing modules.ini is not an error.
    if (!in) return true;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    for (const ModuleLine& m : parseModules(text)) {
        std::filesystem::path lib(m.file);
        if (lib.is_relative()) lib = programFolder / lib;
        // When a registrar is set it replaces registerServer; a failure records the whole line and
        // its status.
        Status s = registrar ? registrar(lib) : registerServer(lib);
        if (failed(s)) {
            failure = {m.line, s};
            return false;
        }
    }
    return true;
}

}  // namespace zw::shell
