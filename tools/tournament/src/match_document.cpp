#include "zw/tnx/match_document.h"

namespace zw::tnx {

MatchDocument::MatchDocument() {
    // Two minutes and a second per move, a level every engine understands.
    level.mode = LEVEL_INCREMENT;
    level.time1 = 120;
    level.time2 = 1;
}

std::int64_t MatchDocument::nextUnfinished(std::int64_t total) const {
    std::int64_t g = 0;
    for (auto it = finished.begin(); it != finished.end() && *it == g; ++it) ++g;
    return g < total ? g : total;
}

std::vector<std::string> MatchDocument::names() const {
    std::vector<std::string> out;
    for (const auto& e : engines) out.push_back(e.name);
    return out;
}

}  // namespace zw::tnx
