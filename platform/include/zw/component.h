#pragma once
// Creating components: class factories, the exports of a component server and
// the look-up of registered classes under the registry's classes root.
//
// A registered class (see zw/component_server.h) is:
//   CLSID\{clsid}                      default: class name
//     InprocServer32                   default: absolute server path; ThreadingModel
//     ProgID                           default: versioned ProgID ("Vendor.Class.6")
//     VersionIndependentProgID         default: "Vendor.Class"
//     Implemented Categories\{catid}   one empty key per category
//   Vendor.Class.6                     default: class name; CLSID default: {clsid}
//   Vendor.Class                       default: class name; CLSID; CurVer default: "Vendor.Class.6"
//
// Server libraries are loaded with dlopen(RTLD_NOW | RTLD_LOCAL) once per
// process and never unloaded.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zw/unknown.h"

namespace zw {

struct IClassFactory : IUnknown {
    static constexpr Iid IID = makeGuid("{00000001-0000-0000-C000-000000000046}");
    // outer is for aggregation, which our classes refuse (CLASS_E_NOAGGREGATION).
    virtual Status createInstance(IUnknown* outer, const Iid& iid, void** out) = 0;
    virtual Status lockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

// The four exports of a component server, declared extern "C" with exactly
// these names: DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer.
extern "C" {
using DllGetClassObjectFn = Status (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFn = Status (*)();
using DllRegisterServerFn = Status (*)();
using DllUnregisterServerFn = Status (*)();
}

// REGDB_E_CLASSNOTREG: the class (or ProgID) is not registered;
// CO_E_DLLNOTFOUND: its server cannot be loaded (the loader's message is logged);
// CO_E_ERRORINDLL: the server lacks DllGetClassObject.
Status getClassObject(const Clsid& clsid, const Iid& iid, void** out);
Status createInstance(const Clsid& clsid, const Iid& iid, void** out);
// A version-independent ProgID is resolved through its CurVer.
Status createInstance(std::string_view progId, const Iid& iid, void** out);
Status clsidFromProgId(std::string_view progId, Clsid& out);

template <class T>
Status createInstance(const Clsid& clsid, ComPtr<T>& out) {
    return createInstance(clsid, T::IID, out.putVoid());
}
template <class T>
Status createInstance(std::string_view progId, ComPtr<T>& out) {
    return createInstance(progId, T::IID, out.putVoid());
}

struct ClassInfo {
    Clsid clsid;
    std::string name;
    std::string progId;
    std::string versionIndependentProgId;
    std::string threadingModel;
    std::filesystem::path server;
};
Status classInfo(const Clsid& clsid, ClassInfo& out);  // REGDB_E_CLASSNOTREG when unknown
// The registered classes implementing catid, ordered by class identifier.
Status classesOfCategory(const Guid& catid, std::vector<ClassInfo>& out);

// Load a server library and call its DllRegisterServer / DllUnregisterServer.
Status registerServer(const std::filesystem::path& library);
Status unregisterServer(const std::filesystem::path& library);

}  // namespace zw
