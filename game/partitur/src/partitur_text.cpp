// Stream persistence beyond Save and Load (those live with the other forms).
#include "zw/partitur/partitur.h"

namespace zw {

Status CPartitur::InitNew() {
    return Clear();
}
Status CPartitur::IsDirty() {
    return guarded("IsDirty", [&] { return modified_ ? S_OK : S_FALSE; });
}
Status CPartitur::GetClassID(Guid* id) {
    if (!id) return E_POINTER;
    *id = CLSID_Partitur6;
    return S_OK;
}
// The exact size of what Save would write now, so a host can size its buffer once.
Status CPartitur::GetSizeMax(std::uint64_t* size) {
    if (!size) return E_POINTER;
    std::string bytes;
    const Status st = saveRecord(&bytes);
    if (st == S_OK) *size = bytes.size();
    return st;
}
}  // namespace zw
