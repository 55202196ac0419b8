// Whatever the parser accepts, the builder writes back byte for byte.
#include <cstdlib>
#include <vector>

#include "zw/engine/engine_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 32767) return 0;
    std::vector<zw::ParamRecord> records;
    if (zw::parseParameters(data, static_cast<std::int16_t>(size), records) != zw::S_OK) return 0;
    zw::ParameterBlock b;
    for (const auto& r : records) b.record(r.code, r.data);
    if (b.bytes() != std::vector<std::uint8_t>(data, data + size)) std::abort();
    return 0;
}
