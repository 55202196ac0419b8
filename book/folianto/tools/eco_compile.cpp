// Build step: compiles an ECO source into the position text file the program folder
// ships as "eco.bkx", so that openings have names before anyone imports a source.
// usage: zwecocompile SOURCE OUT.bkx
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "zw/folianto/eco.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zwecocompile SOURCE OUT.bkx\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[2];
    // Compiled aside and renamed, so that a failed build leaves no half file behind.
    fs::path temp = out;
    temp += ".part";
    if (zw::failed(zw::folianto::compileEco(argv[1], temp, true))) {
        std::fprintf(stderr, "zwecocompile: cannot compile %s\n", argv[1]);
        std::error_code ec;
        fs::remove(temp, ec);
        return 1;
    }
    std::error_code ec;
    fs::rename(temp, out, ec);
    if (ec) {
        std::fprintf(stderr, "zwecocompile: cannot write %s: %s\n", out.c_str(),
                     ec.message().c_str());
        return 1;
    }
    return 0;
}
