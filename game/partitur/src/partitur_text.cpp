// The game's text and binary forms. Their readers and writers come next; until
// then these members answer E_NOTIMPL and a pending record is never created.
#include "zw/partitur/partitur.h"

namespace zw {

void CPartitur::decodePending() {
    if (pendingRecord_.empty()) return;
    // No decoder yet: a kept record cannot have been stored, so drop it whole.
    pendingRecord_.clear();
    pendingScores_.clear();
}

Status CPartitur::get_MoveText(std::string* out) {
    if (!out) return E_POINTER;
    return E_NOTIMPL;
}
Status CPartitur::put_MoveText(std::string_view) {
    return E_NOTIMPL;
}
Status CPartitur::get_PGN(std::string* out) {
    if (!out) return E_POINTER;
    return E_NOTIMPL;
}
Status CPartitur::put_PGN(std::string_view) {
    return E_NOTIMPL;
}
Status CPartitur::GetPGNSpecial(std::int32_t, std::string* out) {
    if (!out) return E_POINTER;
    return E_NOTIMPL;
}
Status CPartitur::get_RawGameData(std::string* out) {
    if (!out) return E_POINTER;
    return E_NOTIMPL;
}
Status CPartitur::put_RawGameData(std::string_view) {
    return E_NOTIMPL;
}
Status CPartitur::get_RawStartPosition(std::string* out) {
    if (!out) return E_POINTER;
    return E_NOTIMPL;
}
Status CPartitur::put_RawStartPosition(std::string_view) {
    return E_NOTIMPL;
}

Status CPartitur::InitNew() {
    return Clear();
}
Status CPartitur::Save(std::string* bytes) {
    if (!bytes) return E_POINTER;
    return E_NOTIMPL;
}
Status CPartitur::Load(std::string_view) {
    return E_NOTIMPL;
}

}  // namespace zw
