#pragma once
// The automation value that crosses dispatch interfaces and event sinks.
//
// Conversions follow what automation clients expect from a variant: numbers and
// numeric text convert both ways, true is -1 as a number and "True" as text,
// doubles round half to even when they become integers, and a value that does not
// fit gives DISP_E_OVERFLOW. Anything else that cannot convert gives
// DISP_E_TYPEMISMATCH. Text is UTF-8; numeric text is read and written in the
// C locale whatever the process locale is.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "zw/status.h"
#include "zw/status_error.h"
#include "zw/unknown.h"

namespace zw {

struct IDispatch;
using Bytes = std::vector<std::uint8_t>;

class Variant {
  public:
    enum class Type { Empty, Bool, Int, Short, Double, String, Object, Bytes };

    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(std::int32_t v) : v_(v) {}
    Variant(std::int16_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v ? v : "")) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    Variant(Bytes v) : v_(std::move(v)) {}
    Variant(ComPtr<IUnknown> v) : v_(Object{std::move(v)}) {}
    // Any interface pointer is held as its IUnknown base (same object, same reference).
    template <class T>
    requires(std::is_base_of_v<IUnknown, T> && !std::is_same_v<T, IUnknown>)
        Variant(const ComPtr<T>& v)
        : v_(Object{ComPtr<IUnknown>(static_cast<IUnknown*>(v.get()))}) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }

    // Conversions; `out` is left alone on failure.
    Status toBool(bool& out) const;
    Status toInt(std::int32_t& out) const;
    Status toShort(std::int16_t& out) const;
    Status toDouble(double& out) const;
    Status toString(std::string& out) const;
    Status toBytes(Bytes& out) const;
    // Empty converts to a null object; an object converts only to itself.
    Status toObject(ComPtr<IUnknown>& out) const;
    // The object's IDispatch (through queryInterface); E_NOINTERFACE when it has none.
    Status toDispatch(ComPtr<IDispatch>& out) const;

    // The same value as `t`, or the failure status of the conversion.
    Status changeType(Type t, Variant& out) const;

    // Converting accessor for member adapters: throws StatusError on failure.
    // T is one of bool, std::int32_t, std::int16_t, double, std::string, Bytes,
    // ComPtr<IUnknown>, ComPtr<IDispatch> or Variant itself.
    template <class T>
    T as() const;

    // Same type and value; objects compare by identity.
    friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

  private:
    struct Object {
        ComPtr<IUnknown> p;
        friend bool operator==(const Object& a, const Object& b) { return a.p.get() == b.p.get(); }
    };
    std::variant<std::monostate, bool, std::int32_t, std::int16_t, double, std::string, Object,
                 Bytes>
        v_;
};

// Readable name of a type, for log lines.
const char* typeName(Variant::Type t);

namespace detail {
template <class T>
inline constexpr bool alwaysFalse = false;
}

template <class T>
T Variant::as() const {
    T out{};
    Status s = S_OK;
    if constexpr (std::is_same_v<T, Variant>) {
        return *this;
    } else if constexpr (std::is_same_v<T, bool>) {
        s = toBool(out);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        s = toInt(out);
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
        s = toShort(out);
    } else if constexpr (std::is_same_v<T, double>) {
        s = toDouble(out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        s = toString(out);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        s = toBytes(out);
    } else if constexpr (std::is_same_v<T, ComPtr<IUnknown>>) {
        s = toObject(out);
    } else if constexpr (std::is_same_v<T, ComPtr<IDispatch>>) {
        s = toDispatch(out);
    } else {
        static_assert(detail::alwaysFalse<T>, "no variant conversion to this type");
    }
    if (failed(s)) throw StatusError(s);
    return out;
}

}  // namespace zw
