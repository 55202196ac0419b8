// PGN put on arbitrary bytes, then the written text must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zw/partitur/partitur.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zw::CPartitur* g = new zw::CPartitur();
    static zw::CPartitur* h = new zw::CPartitur();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    g->put_PGN(text);
    std::string out, again;
    g->get_PGN(&out);
    h->put_PGN(out);
    h->get_PGN(&again);
    if (again != out) std::abort();
    return 0;
}
