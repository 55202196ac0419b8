#pragma once
// Late-bound calls: IDispatch and the per-class member table that serves it.
//
// Arguments travel in natural order (first argument first). A property put takes
// the property's index arguments, if any, followed by the new value.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zw/unknown.h"
#include "zw/variant.h"

namespace zw {

using DispId = std::int32_t;
inline constexpr DispId DISPID_UNKNOWN = -1;

// Bit values as in the Windows invoke flags; a script host that cannot tell a call
// from a read passes Method | PropertyGet.
enum class InvokeKind : std::uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };
constexpr InvokeKind operator|(InvokeKind a, InvokeKind b) {
    return static_cast<InvokeKind>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr bool includes(InvokeKind flags, InvokeKind k) {
    return (static_cast<std::uint16_t>(flags) & static_cast<std::uint16_t>(k)) != 0;
}

using DispatchArgs = std::span<const Variant>;

struct IDispatch : IUnknown {
    static constexpr Iid IID = makeGuid("{00020400-0000-0000-C000-000000000046}");
    // Member names compare case-insensitively. DISP_E_UNKNOWNNAME when there is none.
    virtual Status getIdsOfNames(std::string_view name, DispId* id) = 0;
    // DISP_E_MEMBERNOTFOUND (no such id or no accessor of that kind),
    // DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH, or the member's own status.
    // `result` may be null when the caller does not want it.
    virtual Status invoke(DispId id, InvokeKind kind, DispatchArgs args, Variant* result) = 0;

  protected:
    ~IDispatch() = default;
};

// Looks the name up, then invokes it.
Status invokeByName(IDispatch& target, std::string_view name, InvokeKind kind, DispatchArgs args,
                    Variant* result);
inline Status invokeByName(IDispatch& target, std::string_view name, InvokeKind kind,
                           std::initializer_list<Variant> args, Variant* result) {
    return invokeByName(target, name, kind, DispatchArgs(args.begin(), args.size()), result);
}

// The class-independent part of a member table: numbering, lookup, argument-count
// checks, and turning exceptions into statuses.
class DispatchTableBase {
  public:
    using RawInvoker = std::function<Status(void* self, DispatchArgs args, Variant& result)>;
    struct Member {
        std::string name;
        DispId id;
        InvokeKind kind;
        int minArgs;
        int maxArgs;
        RawInvoker fn;
    };

    Status idOfName(std::string_view name, DispId* id) const;
    Status invoke(void* self, DispId id, InvokeKind kind, DispatchArgs args, Variant* result) const;
    const std::vector<Member>& members() const { return members_; }

  protected:
    // `id` empty: the member's position, counting a property's get and put as one slot
    // (the slots start at 1). A mis-declared table (same name with two ids, same id
    // with two names, an accessor twice) throws std::logic_error.
    void addMember(std::optional<DispId> id, std::string name, InvokeKind kind, int minArgs,
                   int maxArgs, RawInvoker fn);

  private:
    std::vector<Member> members_;
    std::unordered_map<std::string, DispId> idsByName_;  // lower-case name
    std::unordered_map<DispId, std::vector<std::size_t>> byId_;
    DispId slots_ = 0;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class>
struct MemberSignature;
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...)> {
    using Params = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...) const> {
    using Params = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...) noexcept> {
    using Params = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...) const noexcept> {
    using Params = std::tuple<A...>;
};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
    using type = std::tuple<Rest...>;
};

// The automation parameters of an adapter: a member function's parameters, or a
// callable's parameters after its leading object reference.
template <class F, bool = std::is_member_function_pointer_v<F>>
struct AdapterParams {
    using type = typename MemberSignature<F>::Params;
};
template <class F>
struct AdapterParams<F, false> {
    using type =
        typename DropFirst<typename MemberSignature<decltype(&F::operator())>::Params>::type;
};

template <class A>
std::remove_cvref_t<A> fetchArg(DispatchArgs args, std::size_t i) {
    using D = std::remove_cvref_t<A>;
    if constexpr (IsOptional<D>::value) {
        if (i >= args.size()) return std::nullopt;
        return D(args[i].template as<typename D::value_type>());
    } else {
        return args[i].template as<D>();
    }
}

template <class Tuple, std::size_t... I>
constexpr int requiredCount(std::index_sequence<I...>) {
    int n = 0;
    ((n = IsOptional<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>::value ? n : int(I) + 1),
     ...);
    return n;
}

template <class T, class F, class Tuple, std::size_t... I>
Status callAdapter(const F& f, T& self, DispatchArgs args, Variant& result,
                   std::index_sequence<I...>) {
    using R = decltype(std::invoke(f, self, fetchArg<std::tuple_element_t<I, Tuple>>(args, I)...));
    if constexpr (std::is_void_v<R>) {
        std::invoke(f, self, fetchArg<std::tuple_element_t<I, Tuple>>(args, I)...);
        result = Variant();
    } else {
        result =
            Variant(std::invoke(f, self, fetchArg<std::tuple_element_t<I, Tuple>>(args, I)...));
    }
    return S_OK;
}

}  // namespace detail

// A class's member table. Entries are either adapters (a member function, or a
// callable taking T& first, whose parameters are converted from the arguments;
// trailing std::optional parameters may be left out; the return value becomes the
// result) or raw invokers that see the arguments and return a status themselves.
// Declare it once per class:
//   static const DispatchTable<CFoo>& dispatchTable() {
//       static const auto t = DispatchTable<CFoo>()
//           .method("Play", &CFoo::play)
//           .property("Name", &CFoo::name, &CFoo::setName);
//       return t;
//   }
template <class T>
class DispatchTable : public DispatchTableBase {
  public:
    using Invoker = std::function<Status(T& self, DispatchArgs args, Variant& result)>;

    template <class F>
    DispatchTable& method(std::string name, F f) {
        return adapt(std::nullopt, std::move(name), InvokeKind::Method, std::move(f));
    }
    template <class F>
    DispatchTable& method(DispId id, std::string name, F f) {
        return adapt(id, std::move(name), InvokeKind::Method, std::move(f));
    }
    template <class F>
    DispatchTable& get(std::string name, F f) {
        return adapt(std::nullopt, std::move(name), InvokeKind::PropertyGet, std::move(f));
    }
    template <class F>
    DispatchTable& get(DispId id, std::string name, F f) {
        return adapt(id, std::move(name), InvokeKind::PropertyGet, std::move(f));
    }
    template <class F>
    DispatchTable& put(std::string name, F f) {
        return adapt(std::nullopt, std::move(name), InvokeKind::PropertyPut, std::move(f));
    }
    template <class F>
    DispatchTable& put(DispId id, std::string name, F f) {
        return adapt(id, std::move(name), InvokeKind::PropertyPut, std::move(f));
    }
    template <class G, class P>
    DispatchTable& property(std::string name, G getter, P putter) {
        get(name, std::move(getter));
        return put(std::move(name), std::move(putter));
    }
    template <class G, class P>
    DispatchTable& property(DispId id, std::string name, G getter, P putter) {
        get(id, name, std::move(getter));
        return put(id, std::move(name), std::move(putter));
    }

    // A raw entry taking minArgs to maxArgs arguments.
    DispatchTable& raw(std::optional<DispId> id, std::string name, InvokeKind kind, int minArgs,
                       int maxArgs, Invoker fn) {
        addMember(id, std::move(name), kind, minArgs, maxArgs,
                  [fn = std::move(fn)](void* self, DispatchArgs args, Variant& result) {
                      return fn(*static_cast<T*>(self), args, result);
                  });
        return *this;
    }

    Status invoke(T& self, DispId id, InvokeKind kind, DispatchArgs args, Variant* result) const {
        return DispatchTableBase::invoke(&self, id, kind, args, result);
    }

  private:
    template <class F>
    DispatchTable& adapt(std::optional<DispId> id, std::string name, InvokeKind kind, F f) {
        using Params = typename detail::AdapterParams<F>::type;
        constexpr std::size_t n = std::tuple_size_v<Params>;
        using Seq = std::make_index_sequence<n>;
        const int minArgs = detail::requiredCount<Params>(Seq{});
        addMember(id, std::move(name), kind, minArgs, static_cast<int>(n),
                  [f = std::move(f)](void* self, DispatchArgs args, Variant& result) {
                      return detail::callAdapter<T, F, Params>(f, *static_cast<T*>(self), args,
                                                               result, Seq{});
                  });
        return *this;
    }
};

// Serves IDispatch (or an interface derived from it) from T::dispatchTable().
// T still implements IUnknown's members.
template <class T, class Interface = IDispatch>
class DispatchImpl : public Interface {
  public:
    Status getIdsOfNames(std::string_view name, DispId* id) override {
        return T::dispatchTable().idOfName(name, id);
    }
    Status invoke(DispId id, InvokeKind kind, DispatchArgs args, Variant* result) override {
        return T::dispatchTable().invoke(static_cast<T&>(*this), id, kind, args, result);
    }

  protected:
    ~DispatchImpl() = default;
};

}  // namespace zw
