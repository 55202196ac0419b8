/*
 * Finds and creates component classes through the registry's class tree. A class id leads to
 * CLSID\<id>\InprocServer32, whose default value names a shared library; that library is loaded
 * once and its DllGetClassObject export supplies the class object. createInstance asks that
 * object, as a class factory, for the instance, and a ProgID is first turned into a class id,
 * following CurVer one step. classInfo and classesOfCategory copy registry entries into ClassInfo,
 * and registerServer and unregisterServer call a library's own registration exports.
 */
#include "zw/component.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "zw/registry.h"

namespace zw {

namespace {

void logError(const std::string& text) {
    std::fprintf(stderr, "zugwerk components: %s\n", text.c_str());
}

// A null node, a missing value or a non-string value all give nullptr; the empty name selects the
// key's default value.
const std::string* stringValue(const RegNode* node, std::string_view name = "") {
    if (!node) return nullptr;
    const RegValue* v = node->value(name);
    return v ? std::get_if<std::string>(v) : nullptr;
}

std::string clsidKey(const Clsid& clsid) {
    return "CLSID\\" + clsid.toString();
}

// Loaded once per process and kept: objects and factories may outlive any caller's interest.
Status loadLibrary(const std::filesystem::path& path, void*& handle) {
    // Keyed by the path string; handles are never closed, so function pointers taken from them
    // stay valid.
    static std::mutex mutex;
    static std::unordered_map<std::string, void*> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(path.string()); it != loaded.end()) {
        handle = it->second;
        return S_OK;
    }
    if (path.empty()) return CO_E_DLLNOTFOUND;  // dlopen("") would hand out the program itself
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        logError("cannot load component server " + path.string() + ": " + (why ? why : "?"));
        return CO_E_DLLNOTFOUND;
    }
    loaded.emplace(path.string(), handle);
    return S_OK;
}

template <class Fn>
Status entryPoint(const std::filesystem::path& path, const char* name, Fn& fn) {
    void* handle = nullptr;
    if (Status s = loadLibrary(path, handle); failed(s)) return s;
    void* sym = ::dlsym(handle, name);
    if (!sym) {
        logError("component server " + path.string() + " has no entry point " + name);
        return CO_E_ERRORINDLL;
    }
    // dlsym returns void*, so the symbol is cast to the caller's function pointer type.
    fn = reinterpret_cast<Fn>(sym);
    return S_OK;
}

void fillInfo(const Clsid& clsid, const RegNode& cls, ClassInfo& info) {
    info.clsid = clsid;
    auto text = [](const RegNode* node, std::string_view name = "") {
        const std::string* s = stringValue(node, name);
        return s ? *s : std::string();
    };
    info.name = text(&cls);
    info.progId = text(cls.find("ProgID"));
    info.versionIndependentProgId = text(cls.find("VersionIndependentProgID"));
    info.threadingModel = text(cls.find("InprocServer32"), "ThreadingModel");
    info.server = text(cls.find("InprocServer32"));
}

Status callServerExport(const std::filesystem::path& library, const char* name) {
    std::error_code ec;
    // A relative name without a slash would make dlopen search the library paths; the absolute
    // path loads the file meant, and falls back to the given path if it cannot be formed.
    auto path = std::filesystem::absolute(library, ec);
    if (ec) path = library;
    Status (*fn)() = nullptr;
    if (Status s = entryPoint(path, name, fn); failed(s)) return s;
    const Status s = fn();
    if (failed(s)) logError(path.string() + ": " + name + " failed: " + statusText(s));
    return s;
}

}  // namespace

Status getClassObject(const Clsid& clsid, const Iid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::filesystem::path server;
    Status s = classesRoot().read([&](const RegNode& root) {
        const std::string* path = stringValue(root.find(clsidKey(clsid) + "\\InprocServer32"));
        // An empty server path counts as not registered.
        if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
        server = *path;
        return S_OK;
    });
    // A missing class tree reads as the class not being registered.
    if (s == REG_E_NOTFOUND) s = REGDB_E_CLASSNOTREG;
    if (failed(s)) return s;
    DllGetClassObjectFn fn = nullptr;
    if (s = entryPoint(server, "DllGetClassObject", fn); failed(s)) return s;
    return fn(clsid, iid, out);
}

Status createInstance(const Clsid& clsid, const Iid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<IClassFactory> factory;
    Status s = getClassObject(clsid, IClassFactory::IID, factory.putVoid());
    if (failed(s)) return s;
    // A server can report success yet return no object, which is turned into E_UNEXPECTED.
    if (!factory) {
        logError("server of " + clsid.toString() + " returned no class factory");
        return E_UNEXPECTED;
    }
    return factory->createInstance(nullptr, iid, out);
}

Status clsidFromProgId(std::string_view progId, Clsid& out) {
    // A backslash would let find descend into subkeys, so such names are rejected before any
    // lookup.
    if (progId.empty() || progId.find('\\') != std::string_view::npos) return REGDB_E_CLASSNOTREG;
    Status s = classesRoot().read([&](const RegNode& root) {
        const RegNode* key = root.find(progId);
        if (!key) return REGDB_E_CLASSNOTREG;
        const std::string* text = nullptr;
        // A version-independent ProgID names the current version; follow it one step.
        if (const std::string* cur = stringValue(key->find("CurVer"));
            cur && !cur->empty() && cur->find('\\') == std::string::npos)
            text = stringValue(root.find(*cur + "\\CLSID"));
        if (!text) text = stringValue(key->find("CLSID"));
        if (!text) return REGDB_E_CLASSNOTREG;
        auto guid = Guid::parse(*text);
        if (!guid) {
            logError("ProgID " + std::string(progId) + " names a malformed class id " + *text);
            return REGDB_E_CLASSNOTREG;
        }
        out = *guid;
        return S_OK;
    });
    return s == REG_E_NOTFOUND ? REGDB_E_CLASSNOTREG : s;
}

Status createInstance(std::string_view progId, const Iid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Clsid clsid;
    if (Status s = clsidFromProgId(progId, clsid); failed(s)) return s;
    return createInstance(clsid, iid, out);
}

Status classInfo(const Clsid& clsid, ClassInfo& out) {
    Status s = classesRoot().read([&](const RegNode& root) {
        const RegNode* cls = root.find(clsidKey(clsid));
        if (!cls) return REGDB_E_CLASSNOTREG;
        fillInfo(clsid, *cls, out);
        return S_OK;
    });
    return s == REG_E_NOTFOUND ? REGDB_E_CLASSNOTREG : s;
}

Status classesOfCategory(const Guid& catid, std::vector<ClassInfo>& out) {
    out.clear();
    const std::string category = "Implemented Categories\\" + catid.toString();
    Status s = classesRoot().read([&](const RegNode& root) {
        const RegNode* all = root.find("CLSID");
        if (!all) return S_OK;
        // Keys under CLSID whose names do not parse as class ids are skipped.
        for (const auto& [folded, cls] : all->children()) {
            auto clsid = Guid::parse(cls.name());
            if (!clsid || !cls.find(category)) continue;
            fillInfo(*clsid, cls, out.emplace_back());
        }
        return S_OK;
    });
    // A missing class tree gives an empty list and success.
    return s == REG_E_NOTFOUND ? S_OK : s;
}

Status registerServer(const std::filesystem::path& library) {
    return callServerExport(library, "DllRegisterServer");
}

Status unregisterServer(const std::filesystem::path& library) {
    return callServerExport(library, "DllUnregisterServer");
}

}  // namespace zw
