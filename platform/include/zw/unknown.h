#pragma once
// The component layer's base interface and the smart pointer that holds references.
#include <cstdint>
#include <utility>

#include "zw/guid.h"
#include "zw/status.h"

namespace zw {

struct IUnknown {
    static constexpr Iid IID = makeGuid("{00000000-0000-0000-C000-000000000046}");
    virtual Status queryInterface(const Iid& iid, void** out) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;

protected:
    ~IUnknown() = default;  // objects die through release(), never delete
};

// Owns one reference; copying adds one, destruction releases it.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adopts an existing reference without adding one (as returned by create/query calls).
    static ComPtr adopt(T* p) {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    explicit ComPtr(T* p) : p_(p) {
        if (p_) p_->addRef();
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->addRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (auto* p = std::exchange(p_, nullptr)) p->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases the current reference and hands out the slot.
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    T* detach() { return std::exchange(p_, nullptr); }

    template <class U>
    ComPtr<U> as() const {
        ComPtr<U> out;
        if (p_) p_->queryInterface(U::IID, out.putVoid());
        return out;
    }

private:
    T* p_ = nullptr;
};

}  // namespace zw
