/*
 * Pairs a handle to a hive store with a backslash-separated key path, and runs each key operation
 * as one callback through the store's read or modify. Inside every callback the node is looked up
 * again from the root, so a RegKey holds no node pointer and reports REG_E_NOTFOUND once its key
 * is gone. The free functions choose the configuration directory and build the hive file paths
 * that currentUser and classesRoot open.
 */
#include "zw/registry.h"

#include <cstdlib>

#include "hive_store.h"

namespace zw {

RegKey RegKey::hiveRoot(const std::filesystem::path& file) {
    return RegKey(HiveStore::forFile(file), "");
}

// splitKeyPath drops empty segments, so 'Software' joined with "\X\\Y\" gives 'Software\X\Y'.
std::string RegKey::join(std::string_view subPath) const {
    std::string out = path_;
    for (const auto& seg : splitKeyPath(subPath)) {
        if (!out.empty()) out += '\\';
        out += seg;
    }
    return out;
}

std::string RegKey::path() const {
    return path_;
}

// True only when a store is present and the path resolves to a node.
bool RegKey::exists() const {
    return isValid() && succeeded(read([](const RegNode&) { return S_OK; }));
}

// Without a store this returns E_UNEXPECTED; when the node is missing the reader is never called.
Status RegKey::read(const std::function<Status(const RegNode& key)>& reader) const {
    if (!store_) return E_UNEXPECTED;
    return store_->read([&](const RegNode& root) {
        const RegNode* node = root.find(path_);
        return node ? reader(*node) : REG_E_NOTFOUND;
    });
}

Status RegKey::edit(const std::function<Status(RegNode& key)>& change) const {
    if (!store_) return E_UNEXPECTED;
    return store_->modify([&](RegNode& root) {
        RegNode* node = root.find(path_);
        return node ? change(*node) : REG_E_NOTFOUND;
    });
}

// out is assigned only on success.
Status RegKey::openKey(std::string_view subPath, RegKey& out) const {
    RegKey key(store_, join(subPath));
    if (!key.exists()) return isValid() ? REG_E_NOTFOUND : E_UNEXPECTED;
    out = std::move(key);
    return S_OK;
}

// Creates any missing segments, then walks the tree again to rebuild the path from stored names.
// Existing nodes keep their first spelling, so asking for 'software\App' when 'Software' exists
// returns the path 'Software\App'.
Status RegKey::createKey(std::string_view subPath, RegKey& out) const {
    if (!store_) return E_UNEXPECTED;
    RegKey key(store_, join(subPath));
    Status s = store_->modify([&](RegNode& root) {
        root.ensure(key.path_);
        return S_OK;
    });
    if (failed(s)) return s;
    // Report the key with the case it already had.
    s = store_->read([&](const RegNode& root) {
        std::string path;
        const RegNode* node = &root;
        for (const auto& seg : splitKeyPath(key.path_)) {
            node = node->find(seg);
            if (!node) return REG_E_NOTFOUND;
            if (!path.empty()) path += '\\';
            path += node->name();
        }
        key.path_ = std::move(path);
        return S_OK;
    });
    if (succeeded(s)) out = std::move(key);
    return s;
}

// An empty or separator-only subpath is refused instead of meaning this key itself. Removing the
// child drops its whole subtree.
Status RegKey::deleteKey(std::string_view subPath) const {
    if (splitKeyPath(subPath).empty()) return E_INVALIDARG;
    return edit([&](RegNode& key) { return key.remove(subPath) ? S_OK : REG_E_NOTFOUND; });
}

Status RegKey::setValue(std::string_view name, RegValue value) const {
    return edit([&](RegNode& key) {
        key.setValue(name, std::move(value));
        return S_OK;
    });
}

Status RegKey::setString(std::string_view name, std::string_view value) const {
    return setValue(name, std::string(value));
}

Status RegKey::setDword(std::string_view name, std::uint32_t value) const {
    return setValue(name, value);
}

Status RegKey::setBinary(std::string_view name, std::span<const std::uint8_t> value) const {
    return setValue(name, Bytes(value.begin(), value.end()));
}

Status RegKey::getValue(std::string_view name, RegValue& out) const {
    return read([&](const RegNode& key) {
        const RegValue* v = key.value(name);
        if (!v) return REG_E_NOTFOUND;
        out = *v;
        return S_OK;
    });
}

namespace {
// Returns DISP_E_TYPEMISMATCH when the stored variant holds another type; otherwise it passes on
// the lookup's status.
template <class T>
Status getTyped(const RegKey& key, std::string_view name, T& out) {
    RegValue v;
    Status s = key.getValue(name, v);
    if (failed(s)) return s;
    auto* p = std::get_if<T>(&v);
    if (!p) return DISP_E_TYPEMISMATCH;
    out = std::move(*p);
    return S_OK;
}
}  // namespace

Status RegKey::getString(std::string_view name, std::string& out) const {
    return getTyped(*this, name, out);
}
Status RegKey::getDword(std::string_view name, std::uint32_t& out) const {
    return getTyped(*this, name, out);
}
Status RegKey::getBinary(std::string_view name, Bytes& out) const {
    return getTyped(*this, name, out);
}

Status RegKey::deleteValue(std::string_view name) const {
    return edit([&](RegNode& key) { return key.removeValue(name) ? S_OK : REG_E_NOTFOUND; });
}

Status RegKey::subkeyNames(std::vector<std::string>& out) const {
    return read([&](const RegNode& key) {
        out.clear();
        // Reports each child's stored spelling, not the folded map key.
        for (const auto& [folded, child] : key.children()) out.push_back(child.name());
        return S_OK;
    });
}

Status RegKey::valueNames(std::vector<std::string>& out) const {
    return read([&](const RegNode& key) {
        out.clear();
        for (const auto& [folded, nv] : key.values()) out.push_back(nv.name);
        return S_OK;
    });
}

// Order of precedence: ZW_REGISTRY_DIR if set and nonempty; then XDG_CONFIG_HOME, only when it is
// an absolute path; then HOME/.config; and /tmp/.config when HOME is unset or empty.
std::filesystem::path registryDir() {
    if (const char* d = std::getenv("ZW_REGISTRY_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".config";
}

// Sets the variable for the whole process, so later registryDir calls, including those made by
// currentUser and classesRoot, use this directory.
void setRegistryDir(const std::filesystem::path& dir) {
    ::setenv("ZW_REGISTRY_DIR", dir.c_str(), 1);
}

std::filesystem::path userHiveFile(const std::filesystem::path& configDir, const AppIdentity& id) {
    return configDir / id.company / id.application / "registry.reg";
}

// The classes hive sits at company level, shared by all of that company's applications, while the
// user hive is per application.
std::filesystem::path classesHiveFile(const std::filesystem::path& configDir,
                                      const AppIdentity& id) {
    return configDir / id.company / "classes.reg";
}

RegKey currentUser() {
    return RegKey::hiveRoot(userHiveFile(registryDir(), appIdentity()));
}
RegKey classesRoot() {
    return RegKey::hiveRoot(classesHiveFile(registryDir(), appIdentity()));
}

}  // namespace zw
