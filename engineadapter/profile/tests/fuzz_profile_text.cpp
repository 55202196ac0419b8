// Any text survives being stored as a profile value, and the stored form is one line.
#include <cstdlib>
#include <string>

#include "zw/engineadapter/profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string stored = zw::escapeProfileText(text);
    if (stored.find_first_of("\r\n") != std::string::npos) std::abort();
    if (zw::unescapeProfileText(stored) != text) std::abort();
    (void)zw::unescapeProfileText(text);  // hand-written values must not crash either
    return 0;
}
