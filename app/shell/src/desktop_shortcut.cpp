/*
 * Creates a freedesktop .desktop launcher that starts the program with a given engine. Arguments
 * are quoted by the Exec rules, and the whole Exec value is then escaped as a Desktop Entry
 * string. The file name is built from the engine name, and the target folder follows the XDG
 * desktop directory rules. The file is written atomically and marked executable.
 */
#include "zw/shell/desktop_shortcut.h"

#include <cstdlib>
#include <fstream>

#include "zw/atomic_file.h"

namespace zw::shell {
namespace {

// Escapes of a Desktop Entry string value, applied after the Exec quoting.
std::string escapeValue(std::string_view text) {
    // Because this runs after Exec quoting, backslashes added by quoteExecArgument are doubled:
    // the argument a"b becomes "a\"b" and is stored as "a\\"b".
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string homeDir() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

}  // namespace

std::string quoteExecArgument(std::string_view arg) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string_view::npos;
    if (quote) out += '"';
    for (char c : arg) {
        // Percent is doubled in every argument, quoted or not, so it is not read as a field code.
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

std::string desktopEntryText(const std::filesystem::path& program,
                             const std::vector<std::string>& args, std::string_view name,
                             std::string_view icon) {
    std::string exec = quoteExecArgument(program.string());
    for (const std::string& a : args) exec += ' ' + quoteExecArgument(a);
    std::string out = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    out += "Name=" + escapeValue(name) + "\n";
    out += "Exec=" + escapeValue(exec) + "\n";
    out += "Icon=" + escapeValue(icon) + "\n";
    out += "Terminal=false\nCategories=Game;BoardGame;\n";
    return out;
}

std::string shortcutFileName(std::string_view engineName) {
    std::string out;
    for (char c : engineName) {
        const auto u = static_cast<unsigned char>(c);
        // Slashes, backslashes, DEL and control bytes become '_', so the name stays a single file
        // inside the desktop folder.
        out += (u < 32 || c == '/' || c == '\\' || u == 127) ? '_' : c;
    }
    while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Leading dots and spaces were stripped, so the file cannot be hidden. The 200-byte cap comes
    // before the fallback, so a name of "..." ends up as tavlux96.desktop.
    if (out.size() > 200) out.resize(200);
    if (out.empty()) out = "tavlux96";
    return out + ".desktop";
}

std::filesystem::path desktopFolder() {
    // Lookup order: the XDG_DESKTOP_DIR variable, then the first XDG_DESKTOP_DIR line of
    // user-dirs.dirs, then ~/Desktop. When HOME is unset, the home part is empty.
    if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d) return d;
    const std::string home = homeDir();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path dirs =
        std::filesystem::path(config && *config ? config : home + "/.config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("XDG_DESKTOP_DIR=")) continue;
        std::string value = line.substr(16);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded; any other variable stays literal.
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        return value;
    }
    return std::filesystem::path(home) / "Desktop";
}

Status writeDesktopShortcut(const std::filesystem::path& desktopDir,
                            const std::filesystem::path& program, std::string_view engine,
                            std::string_view subEngine, std::filesystem::path* written) {
    std::error_code ec;
    if (desktopDir.empty() || !std::filesystem::is_directory(desktopDir, ec))
        return static_cast<Status>(0x80070003u);  // the path is not found
    // These are the -Engine= and -SubEngine= switches that CommandLineOptions::parse reads.
    std::vector<std::string> args{"-Engine=" + std::string(engine)};
    if (!subEngine.empty()) args.push_back("-SubEngine=" + std::string(subEngine));
    const std::filesystem::path file = desktopDir / shortcutFileName(engine);
    Status s = writeFileAtomically(file, desktopEntryText(program, args, engine));
    if (failed(s)) return s;
    // A failure to add the execute bits is ignored, and the shortcut still counts as written.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
    // `written` is set only after the file was written.
    if (written) *written = file;
    return S_OK;
}

}  // namespace zw::shell
