// libFuzzer entry: any line read as an EPD record; what is written reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zw/epd/epd.h"
#include "zw/epd/epd_moves.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto r = zw::epd::parseRecord(text, &error);
    if (!r) return 0;
    (void)zw::epd::scoredMoves(*r);
    const std::string written = zw::epd::writeRecord(*r);
    const auto again = zw::epd::parseRecord(written, &error);
    if (!again || zw::epd::writeRecord(*again) != written) std::abort();
    return 0;
}
