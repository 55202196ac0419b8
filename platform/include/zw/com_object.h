#pragma once
// Building blocks for component classes: reference counting with
// queryInterface over a list of interfaces, and a generic class factory.
//
//   class CCounter : public zw::ComObject<ICounter, INamed> { ... };
//   auto obj = zw::makeObject<CCounter>(args...);   // ComPtr<CCounter>
//
// An interface that extends another names it as `using Base = IOther;` so that
// queryInterface also answers the base's identifier.
#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <tuple>
#include <type_traits>

#include "zw/component.h"

namespace zw {

// Live objects and server locks of this module: DllCanUnloadNow answers S_OK at zero.
void moduleAddRef();
void moduleRelease();
long moduleLockCount();

namespace detail {
template <class I, class = void>
struct InterfaceBase {
    using type = void;
};
template <class I>
struct InterfaceBase<I, std::void_t<typename I::Base>> {
    using type = typename I::Base;
};

template <class I>
bool findInterface(I* self, const Iid& iid, void** out) {
    if (iid == I::IID) {
        *out = self;
        return true;
    }
    using B = typename InterfaceBase<I>::type;
    if constexpr (std::is_void_v<B> || std::is_same_v<B, IUnknown>) {
        return false;
    } else {
        return findInterface<B>(static_cast<B*>(self), iid, out);
    }
}
}  // namespace detail

template <class... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

  public:
    ComObject() { moduleAddRef(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    Status queryInterface(const Iid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IUnknown::IID) {
            // One IUnknown pointer per object: the identity rule.
            *out = static_cast<IUnknown*>(static_cast<First*>(this));
        } else if (!(detail::findInterface<Interfaces>(static_cast<Interfaces*>(this), iid, out) ||
                     ...)) {
            return queryOther(iid, out);
        }
        addRef();
        return S_OK;
    }
    std::uint32_t addRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release() override {
        const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~ComObject() { moduleRelease(); }
    // Interfaces beyond the list (tear-offs): set *out and add the reference yourself.
    virtual Status queryOther(const Iid& iid, void** out) { return E_NOINTERFACE; }

  private:
    std::atomic<std::uint32_t> refs_{1};  // the creator's reference
};

template <class T, class... Args>
ComPtr<T> makeObject(Args&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Creates T (default-constructed) for each createInstance call.
template <class T>
class ClassFactory : public ComObject<IClassFactory> {
  public:
    Status createInstance(IUnknown* outer, const Iid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            T* object = new T();
            const Status s = object->queryInterface(iid, out);
            object->release();
            return s;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zugwerk: creating a component failed: %s\n", e.what());
            return E_FAIL;
        }
    }
    Status lockServer(bool lock) override {
        lock ? moduleAddRef() : moduleRelease();
        return S_OK;
    }
};

}  // namespace zw
