/*
 * Declares the interfaces the component tests call and the test server implements. ICounter adds
 * numbers, ICounter2 extends it with a running total, and INamed reports a name. It also defines
 * the class identifiers and category identifiers both sides must agree on.
 */
#pragma once
// Interfaces and identifiers shared by the component tests and their test server.
#include "zw/unknown.h"

namespace zw::testing {

struct ICounter : IUnknown {
    static constexpr Iid IID = makeGuid("{6B0E1A52-3C1F-4E55-9E4A-2F6D0C8A1B01}");
    virtual int add(int n) = 0;

  protected:
    // The destructor is protected and not virtual, so no caller can delete an object through this
    // interface and lifetime stays with release.
    ~ICounter() = default;
};

// Extends ICounter: answers ICounter's identifier too.
struct ICounter2 : ICounter {
    using Base = ICounter;
    static constexpr Iid IID = makeGuid("{6B0E1A52-3C1F-4E55-9E4A-2F6D0C8A1B02}");
    virtual int total() = 0;

  protected:
    ~ICounter2() = default;
};

struct INamed : IUnknown {
    static constexpr Iid IID = makeGuid("{6B0E1A52-3C1F-4E55-9E4A-2F6D0C8A1B03}");
    virtual const char* name() = 0;

  protected:
    ~INamed() = default;
};

inline constexpr Clsid kCounterClsid = makeGuid("{6B0E1A52-3C1F-4E55-9E4A-2F6D0C8A1C01}");
inline constexpr Clsid kNamedClsid = makeGuid("{6B0E1A52-3C1F-4E55-9E4A-2F6D0C8A1C02}");
inline constexpr Guid kCounterCategory = makeGuid("{6B0E1A52-3C1F-4E55-9E4A-2F6D0C8A1D01}");
// No class in the test server lists this category.
inline constexpr Guid kUnusedCategory = makeGuid("{6B0E1A52-3C1F-4E55-9E4A-2F6D0C8A1D02}");

}  // namespace zw::testing
