#pragma once
// What every command-line program answers alike: --help and -h print its usage and
// details on standard output, --version the suite's version, both with status 0; a
// wrong option or argument gets the usage on standard error and status 2.
#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef ZW_VERSION
#error "ZW_VERSION comes from the build (link zwprogram)"
#endif

namespace zw::program {

struct Text {
    std::string_view name;     // as typed: "zwpgn"
    std::string_view usage;    // the synopsis, "usage: zwpgn ..." lines
    std::string_view details;  // what the commands and options do, for --help
};

inline void put(std::string_view text, std::FILE* to) {
    std::fwrite(text.data(), 1, text.size(), to);
}

// After a "--" the arguments are operands (a FEN, a file), never these options.
// Returns the exit status once answered, -1 when neither was asked for.
inline int answerHelpOrVersion(const Text& t, int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            put(t.usage, stdout);
            if (!t.details.empty()) {
                put("\n", stdout);
                put(t.details, stdout);
            }
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (a == "--version") {
            std::printf("%.*s (Zugwerk) %s\n", static_cast<int>(t.name.size()), t.name.data(),
                        ZW_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return -1;
}

// Prints "NAME: WHY" when there is a reason, then the usage, on standard error.
inline int usageError(const Text& t, std::string_view why = {}) {
    if (!why.empty())
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(t.name.size()), t.name.data(),
                     static_cast<int>(why.size()), why.data());
    put(t.usage, stderr);
    std::fprintf(stderr, "Try '%.*s --help' for more.\n", static_cast<int>(t.name.size()),
                 t.name.data());
    return 2;
}

}  // namespace zw::program
