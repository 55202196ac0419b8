#pragma once
// What a component server library needs: its class table, registration under
// the classes root, and the four exports.
//
//   const zw::ClassEntry kClasses[] = {
//       {{kClsid, "Zugwerk Game", "Zugwerk.Partitur.6", "Zugwerk.Partitur", "Apartment", {}},
//        &zw::classFactoryOf<CPartitur>},
//   };
//   ZW_COMPONENT_SERVER(kClasses)
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "zw/com_object.h"

namespace zw {

struct ClassRegistration {
    Clsid clsid;
    std::string name;
    std::string progId;                    // versioned, may be empty
    std::string versionIndependentProgId;  // may be empty
    std::string threadingModel = "Apartment";
    std::vector<Guid> categories;
};

// Writes the class as zw/component.h describes, replacing an earlier
// registration of the same class, in one atomic registry write.
Status registerClass(const ClassRegistration& reg, const std::filesystem::path& serverPath);
// Removes the class key, and the ProgID keys that still name this class.
Status unregisterClass(const ClassRegistration& reg);

// The absolute path of the module (program or shared library) this code is
// linked into: a server's own path.
std::filesystem::path thisModulePath();

struct ClassEntry {
    ClassRegistration registration;
    Status (*classObject)(const Iid& iid, void** out);
};

template <class T>
Status classFactoryOf(const Iid& iid, void** out) {
    auto factory = makeObject<ClassFactory<T>>();
    return factory->queryInterface(iid, out);
}

// The bodies of the four exports for a class table.
Status serverGetClassObject(std::span<const ClassEntry> classes, const Clsid& clsid, const Iid& iid,
                            void** out);
Status serverCanUnloadNow();
Status serverRegister(std::span<const ClassEntry> classes);
Status serverUnregister(std::span<const ClassEntry> classes);

}  // namespace zw

#define ZW_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

// Defines DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer for a class table.
#define ZW_COMPONENT_SERVER(classes)                                                          \
    ZW_SERVER_EXPORT zw::Status DllGetClassObject(const zw::Guid& clsid, const zw::Guid& iid, \
                                                  void** out) {                               \
        return zw::serverGetClassObject(classes, clsid, iid, out);                            \
    }                                                                                         \
    ZW_SERVER_EXPORT zw::Status DllCanUnloadNow() {                                           \
        return zw::serverCanUnloadNow();                                                      \
    }                                                                                         \
    ZW_SERVER_EXPORT zw::Status DllRegisterServer() {                                         \
        return zw::serverRegister(classes);                                                   \
    }                                                                                         \
    ZW_SERVER_EXPORT zw::Status DllUnregisterServer() {                                       \
        return zw::serverUnregister(classes);                                                 \
    }
