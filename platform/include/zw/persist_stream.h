#pragma once
// Stream persistence of component objects: a host saves an object's state into a
// stream and hands it back with Load, or calls InitNew for a fresh object.
#include <cstdint>

#include "zw/stream.h"
#include "zw/unknown.h"

namespace zw {

struct IPersistStreamInit : IUnknown {
    static constexpr Iid IID = makeGuid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");

    virtual Status GetClassID(Guid* id) = 0;
    // S_OK when there are changes to save, S_FALSE when not.
    virtual Status IsDirty() = 0;
    virtual Status Load(IStream* stream) = 0;
    virtual Status Save(IStream* stream, bool clearDirty) = 0;
    virtual Status GetSizeMax(std::uint64_t* size) = 0;
    virtual Status InitNew() = 0;

  protected:
    ~IPersistStreamInit() = default;
};

}  // namespace zw
