/*
 * TestObject gives a test implementation reference counting and interface lookup for the
 * interfaces it lists. create adopts a newly allocated Impl with a count of 1, so the returned
 * ComPtr holds the only reference. queryInterface hands out pointers to the listed interfaces or
 * to IUnknown and counts each one, and release deletes the object as Impl when the count reaches
 * zero.
 */
#pragma once
// Reference counting for test objects that implement one interface.
#include <atomic>

#include "zw/unknown.h"

namespace zw::testing {

template <class Impl, class... Interfaces>
class TestObject : public Interfaces... {
  public:
    template <class... A>
    static ComPtr<Impl> create(A&&... a) {
        return ComPtr<Impl>::adopt(new Impl(std::forward<A>(a)...));
    }
    Status queryInterface(const Iid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Every interface derives from IUnknown, so the cast goes through the first listed
        // interface to pick one IUnknown base unambiguously.
        if (iid == IUnknown::IID) *out = static_cast<IUnknown*>(static_cast<First*>(this));
        ((iid == Interfaces::IID ? (void)(*out = static_cast<Interfaces*>(this)) : (void)0), ...);
        if (!*out) return E_NOINTERFACE;
        // A successful query adds a reference that belongs to the caller.
        addRef();
        return S_OK;
    }
    std::uint32_t addRef() override { return ++refs_; }
    std::uint32_t release() override {
        const auto left = --refs_;
        // Deleting through Impl* reaches the most-derived destructor.
        if (left == 0) delete static_cast<Impl*>(this);
        return left;
    }
    std::uint32_t refs() const { return refs_; }

  protected:
    // The destructor is protected, so only release can end the object's life.
    virtual ~TestObject() = default;

  private:
    template <class F, class...>
    struct FirstOf {
        using type = F;
    };
    using First = typename FirstOf<Interfaces...>::type;
    std::atomic<std::uint32_t> refs_{1};
};

}  // namespace zw::testing
