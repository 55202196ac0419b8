// Any text loads, saves back byte for byte, and survives an edit around the edited line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zw/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zw::ProfileFile f;
    f.setText(text);
    if (f.text() != text) std::abort();
    for (const auto& section : f.sections()) {
        for (const auto& key : f.keys(section)) {
            if (!f.find(section, key)) std::abort();
        }
    }
    if (zw::succeeded(f.setString("Fuzz", "Key", "value"))) {
        if (f.getString("fuzz", "key") != "value") std::abort();
        f.removeSection("Fuzz");
        if (f.hasSection("Fuzz")) std::abort();
    }
    return 0;
}
