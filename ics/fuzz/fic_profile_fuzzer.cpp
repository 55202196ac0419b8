// The console file reader on arbitrary bytes; what it accepts must write back and
// read again to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zw/ics/fic_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zw::ics::ConsoleProfile p;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (zw::ics::readProfile(bytes, p) != zw::S_OK) return 0;
    p.password.clear();
    const std::string once = zw::ics::writeProfile(p);
    zw::ics::ConsoleProfile again;
    if (zw::ics::readProfile(once, again) != zw::S_OK) std::abort();
    if (zw::ics::writeProfile(again) != once) std::abort();
    return 0;
}
