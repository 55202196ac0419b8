// The index pass reads outside files in pieces: whatever the bytes, the records
// it finds lie inside the text, in order, and for PGN agree with the reader's
// split of the whole text.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "zw/databases/record_index.h"
#include "zw/pgn/pgn_split.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto kind : {zw::db::TextKind::Pgn, zw::db::TextKind::Epd}) {
        std::vector<std::pair<std::size_t, std::size_t>> found;
        std::size_t skipped = 0;
        zw::db::RecordIndex::split(
            kind, text, true,
            [&](std::size_t off, std::size_t len) { found.emplace_back(off, len); }, &skipped);
        std::size_t end = 0;
        for (const auto& [off, len] : found) {
            if (off < end || off + len > size) std::abort();
            end = off + len;
        }
        if (kind == zw::db::TextKind::Pgn) {
            zw::pgn::PgnSplitter s(text);
            std::size_t i = 0;
            for (std::string_view g; s.next(g);) {
                if (zw::db::escapeLinesOnly(g)) continue;  // no game to list
                if (i >= found.size() || found[i].first != std::size_t(g.data() - text.data()))
                    std::abort();
                ++i;
            }
            if (i != found.size()) std::abort();
        }
    }
    return 0;
}
