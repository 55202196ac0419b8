/*
 * Serves classes from inside a component library: it counts module locks, finds the library's own
 * file, writes and removes its classes' registry entries, and hands out class objects from a table
 * of ClassEntry. serverRegister registers every entry under the library's canonical path and stops
 * at the first failure. serverUnregister removes all of them, leaving a ProgID alone if it now
 * names another class.
 */
#include "zw/component_server.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

#include "zw/registry.h"

namespace zw {

namespace {

// serverCanUnloadNow answers S_OK only while this count is zero.
std::atomic<long> gModuleLocks{0};

// Its address lies in whichever module this copy of the library is linked into.
const char gModuleAnchor = 0;

// A backslash would act as a key separator in the registry path.
bool validProgId(const std::string& id) {
    return id.find('\\') == std::string::npos;
}

}  // namespace

void moduleAddRef() {
    gModuleLocks.fetch_add(1, std::memory_order_relaxed);
}
void moduleRelease() {
    gModuleLocks.fetch_sub(1, std::memory_order_acq_rel);
}
long moduleLockCount() {
    return gModuleLocks.load(std::memory_order_acquire);
}

std::filesystem::path thisModulePath() {
    Dl_info info{};
    std::filesystem::path path;
    // dladdr on a variable of this library reports the file of the module containing it.
    if (::dladdr(&gModuleAnchor, &info) && info.dli_fname && *info.dli_fname)
        path = info.dli_fname;
    else
        path = "/proc/self/exe";  // the main program reports no name
    std::error_code ec;
    auto canonical = std::filesystem::canonical(path, ec);
    if (!ec) return canonical;
    std::fprintf(stderr, "zugwerk components: cannot resolve module path %s: %s\n", path.c_str(),
                 ec.message().c_str());
    // If canonical fails, the error is logged and an absolute path is returned instead.
    return std::filesystem::absolute(path, ec);
}

Status registerClass(const ClassRegistration& reg, const std::filesystem::path& serverPath) {
    // A null class id, an empty server path or a ProgID holding a backslash is refused before
    // anything is written.
    if (reg.clsid.isNull() || serverPath.empty() || !validProgId(reg.progId) ||
        !validProgId(reg.versionIndependentProgId))
        return E_INVALIDARG;
    const std::string id = reg.clsid.toString();
    return classesRoot().edit([&](RegNode& root) {
        root.remove("CLSID\\" + id);  // stale subkeys of an earlier registration go
        RegNode& cls = root.ensure("CLSID\\" + id);
        cls.setValue("", reg.name);
        RegNode& inproc = cls.ensure("InprocServer32");
        inproc.setValue("", serverPath.string());
        inproc.setValue("ThreadingModel", reg.threadingModel);
        if (!reg.progId.empty()) {
            cls.ensure("ProgID").setValue("", reg.progId);
            RegNode& prog = root.ensure(reg.progId);
            prog.setValue("", reg.name);
            prog.ensure("CLSID").setValue("", id);
        }
        if (!reg.versionIndependentProgId.empty()) {
            cls.ensure("VersionIndependentProgID").setValue("", reg.versionIndependentProgId);
            RegNode& prog = root.ensure(reg.versionIndependentProgId);
            prog.setValue("", reg.name);
            prog.ensure("CLSID").setValue("", id);
            // CurVer is written only when both ProgIDs are given, pointing the version-independent
            // one at the versioned one.
            if (!reg.progId.empty()) prog.ensure("CurVer").setValue("", reg.progId);
        }
        for (const Guid& cat : reg.categories)
            cls.ensure("Implemented Categories\\" + cat.toString());
        return S_OK;
    });
}

Status unregisterClass(const ClassRegistration& reg) {
    const std::string id = reg.clsid.toString();
    return classesRoot().edit([&](RegNode& root) {
        root.remove("CLSID\\" + id);
        // A ProgID taken over by another class since belongs to that class now.
        for (const std::string* progId : {&reg.progId, &reg.versionIndependentProgId}) {
            if (progId->empty() || !validProgId(*progId)) continue;
            const RegNode* clsidKey = root.find(*progId + "\\CLSID");
            const RegValue* v = clsidKey ? clsidKey->value("") : nullptr;
            const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
            if (text && Guid::parse(*text) == reg.clsid) root.remove(*progId);
        }
        return S_OK;
    });
}

Status serverGetClassObject(std::span<const ClassEntry> classes, const Clsid& clsid, const Iid& iid,
                            void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (const auto& entry : classes)
        if (entry.registration.clsid == clsid) return entry.classObject(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

Status serverCanUnloadNow() {
    return moduleLockCount() == 0 ? S_OK : S_FALSE;
}

Status serverRegister(std::span<const ClassEntry> classes) {
    const auto path = thisModulePath();
    for (const auto& entry : classes)
        if (Status s = registerClass(entry.registration, path); failed(s)) return s;
    return S_OK;
}

Status serverUnregister(std::span<const ClassEntry> classes) {
    Status result = S_OK;
    // Every entry is tried even after a failure; the last failing status is returned.
    for (const auto& entry : classes)
        if (Status s = unregisterClass(entry.registration); failed(s)) result = s;
    return result;
}

}  // namespace zw
