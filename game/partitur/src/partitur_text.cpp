// Stream persistence beyond Save and Load (those live with the other forms).
#include "zw/partitur/partitur.h"

namespace zw {

Status CPartitur::InitNew() {
    return Clear();
}
Status CPartitur::IsDirty() {
    return guarded("IsDirty", [&] { return modified_ ? S_OK : S_FALSE; });
}
}  // namespace zw
