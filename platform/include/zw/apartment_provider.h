#pragma once
// How a host hands its apartment to a component loaded from another shared
// library. Each component server links its own copy of the platform, so the
// host's currentApartment() binding is invisible there: a site object that
// wants its callbacks on the host's thread also answers this interface, and
// the component asks the site for it when it is given one.
#include <memory>

#include "zw/apartment.h"
#include "zw/unknown.h"

namespace zw {

struct IApartmentProvider : IUnknown {
    static constexpr Iid IID = makeGuid("{6E0C2F7A-5B1D-4C8E-9A43-2D7F0B91C3E5}");
    // The apartment callbacks to this site must be delivered through; null
    // means "call me on any thread".
    virtual std::shared_ptr<IApartment> hostApartment() = 0;

protected:
    ~IApartmentProvider() = default;
};

}  // namespace zw
