// Load on arbitrary bytes; what loads must save and load to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zw/partitur/partitur.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zw::CPartitur* g = new zw::CPartitur();
    static zw::CPartitur* h = new zw::CPartitur();
    g->loadRecord(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string pgn, rec, again;
    g->get_PGN(&pgn);
    g->saveRecord(&rec);
    h->loadRecord(rec);
    h->saveRecord(&again);
    if (again != rec) std::abort();
    return 0;
}
