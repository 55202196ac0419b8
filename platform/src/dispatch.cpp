/*
 * Late binding by name: DispatchTableBase keeps members by name, dispatch id and kind (method,
 * property get, property put). Names are matched ignoring ASCII case, one id per name, and a get
 * and a put may share an id. invoke picks the member for an id and kind, checks the argument
 * count, runs it and turns exceptions into statuses. invokeByName does the name lookup and the
 * call together.
 */
#include "zw/dispatch.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "zw/ascii_text.h"

namespace zw {

Status invokeByName(IDispatch& target, std::string_view name, InvokeKind kind, DispatchArgs args,
                    Variant* result) {
    DispId id = DISPID_UNKNOWN;
    if (Status s = target.getIdsOfNames(name, &id); failed(s)) return s;
    return target.invoke(id, kind, args, result);
}

// Without an explicit id, a known name reuses its id and a new name gets slots_ + 1. Example: a
// get for Count gets id 1, and a later put for count reuses id 1.
void DispatchTableBase::addMember(std::optional<DispId> id, std::string name, InvokeKind kind,
                                  int minArgs, int maxArgs, RawInvoker fn) {
    const std::string key = asciiLowered(name);
    const auto known = idsByName_.find(key);
    DispId dispId = 0;
    if (id) {
        dispId = *id;
        if (known != idsByName_.end() && known->second != dispId)
            throw std::logic_error("dispatch member " + name + " declared with two ids");
    } else {
        dispId = known != idsByName_.end() ? known->second : slots_ + 1;
    }
    // An id may be shared only by one name with different kinds; another name, or the same kind
    // twice, throws.
    if (auto same = byId_.find(dispId); same != byId_.end()) {
        for (std::size_t i : same->second) {
            if (!equalsIgnoreCase(members_[i].name, name))
                throw std::logic_error("dispatch id " + std::to_string(dispId) + " used by " +
                                       members_[i].name + " and " + name);
            if (members_[i].kind == kind)
                throw std::logic_error("dispatch member " + name + " declared twice");
        }
    } else {
        ++slots_;
    }
    idsByName_.emplace(key, dispId);
    byId_[dispId].push_back(members_.size());
    members_.push_back(Member{std::move(name), dispId, kind, minArgs, maxArgs, std::move(fn)});
}

Status DispatchTableBase::idOfName(std::string_view name, DispId* id) const {
    if (!id) return E_POINTER;
    const auto it = idsByName_.find(asciiLowered(name));
    if (it == idsByName_.end()) {
        *id = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    *id = it->second;
    return S_OK;
}

Status DispatchTableBase::invoke(void* self, DispId id, InvokeKind kind, DispatchArgs args,
                                 Variant* result) const {
    const auto it = byId_.find(id);
    if (it == byId_.end()) return DISP_E_MEMBERNOTFOUND;
    // A call that may be a method or a read prefers the method.
    const Member* member = nullptr;
    // When kind allows several, a method wins over a get, and a get over a put.
    for (InvokeKind k : {InvokeKind::Method, InvokeKind::PropertyGet, InvokeKind::PropertyPut}) {
        if (!includes(kind, k)) continue;
        for (std::size_t i : it->second)
            if (members_[i].kind == k) member = &members_[i];
        if (member) break;
    }
    if (!member) return DISP_E_MEMBERNOTFOUND;
    const auto n = static_cast<std::ptrdiff_t>(args.size());
    // Cast to a signed type so the count compares with the int limits.
    if (n < member->minArgs || n > member->maxArgs) return DISP_E_BADPARAMCOUNT;

    Variant value;
    Status status = S_OK;
    try {
        status = member->fn(self, args, value);
    } catch (const StatusError& e) {
        return e.status();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dispatch: member %s (id %d) failed: %s\n", member->name.c_str(), id,
                     e.what());
        return DISP_E_EXCEPTION;
    } catch (...) {
        std::fprintf(stderr, "dispatch: member %s (id %d) failed with an unknown exception\n",
                     member->name.c_str(), id);
        return DISP_E_EXCEPTION;
    }
    // The result is written only on success, so a failing call leaves the caller's Variant
    // untouched.
    if (result && succeeded(status)) *result = std::move(value);
    return status;
}

}  // namespace zw
