// Match files come from anywhere: decoding must stay in bounds and never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zw/tnx/tnx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zw::tnx::MatchDocument doc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (zw::tnx::decodeTnx(bytes, doc).empty()) {
        // What reads must write and read back the same.
        zw::tnx::MatchDocument again;
        if (!zw::tnx::decodeTnx(zw::tnx::encodeTnx(doc), again).empty()) __builtin_trap();
    }
    return 0;
}
