/*
 * Builds the directory table from ENTRIES: each default is a base folder (program, per-user data
 * or documents) plus an optional subfolder, and read() replaces each path with the registry or
 * profile value when there is one. BaseFolders::locate finds the base folders for a company and
 * application, moving them under those names when they differ from the process's identity.
 * setDirectory marks entries modified, and save writes only modified entries that are not fixed.
 * Lookups by a bad number or an unknown key give the program folder.
 */
#include "zw/settings/default_directories.h"

#include <unistd.h>

#include <cstdio>

#include "zw/ascii_text.h"
#include "zw/known_folders.h"
#include "zw/profile_file.h"

namespace zw {

namespace fs = std::filesystem;

namespace {

// The BaseFolders member an entry's default hangs off; no entry uses allUsersData, windows or
// system.
enum class Base { Program, UserData, Documents };

struct EntryDef {
    const char* key;
    Base base;
    const char* sub;  // empty: the base folder itself
    bool fixed;
};

// Indexed by CDefaultDirectories::Entry, so its order must match the enum; key(), isFixed() and
// find() rely on it. A fixed entry is refused by setDirectory and skipped by save.
constexpr EntryDef ENTRIES[CDefaultDirectories::Count] = {
    {"BitmapPath", Base::Program, "bitmaps", true},
    {"SoundPath", Base::Program, "sounds", true},
    {"LevelRoot", Base::Program, "levels", true},
    {"LayoutPath", Base::Program, "layouts", true},
    {"DbasePath", Base::Documents, "dbases", false},
    {"BookPath", Base::Documents, "books", false},
    {"FicPath", Base::Documents, "", false},
    {"TbsPath", Base::Documents, "", false},
    {"LogPath", Base::Documents, "logs", false},
    {"DevicesPath", Base::Program, "devices", true},
    {"EnginesPath", Base::Program, "engines", false},
    {"LearningPath", Base::UserData, "learning", false},
    {"TimesealDir", Base::Program, "timeseal", true},
    {"CustomLevelRoot", Base::Documents, "levels", false},
    {"CustomLayoutPath", Base::Documents, "layouts", false},
};

// Strips '/' and '\\' at the end but keeps a single character, so "LEVELROOT/" becomes "LEVELROOT"
// and "/" stays "/".
std::string_view withoutTrailingSlash(std::string_view s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.remove_suffix(1);
    return s;
}

std::string withSlash(std::string path, bool slash) {
    // Appends '/' only when it is missing; an empty path becomes "/".
    if (slash && (path.empty() || path.back() != '/')) path += '/';
    return path;
}

// A base folder of the process's identity moved to another company/application:
// <base>/<company>/<application> -> <base>/<company'>/<application'>.
fs::path rebased(const fs::path& found, int depth, std::string_view company,
                 std::string_view application) {
    // depth is the number of components dropped: 2 for <base>/<company>/<application>, 1 for
    // <base>/<company>. For example, .../share/A/B with depth 2 and "C", "D" gives .../share/C/D;
    // only depth 2 appends the application.
    fs::path base = found;
    for (int i = 0; i < depth; ++i) base = base.parent_path();
    base /= std::string(company);
    if (depth == 2) base /= std::string(application);
    return base;
}

}  // namespace

BaseFolders BaseFolders::locate(std::string_view company, std::string_view application,
                                const fs::path& systemBase) {
    BaseFolders b;
    b.program = programFolder();
    // An empty program folder becomes ".", so its defaults are relative to the working directory.
    if (b.program.empty()) b.program = ".";
    const AppIdentity id = appIdentity();
    // With the process's own identity the found folders are used as they are; otherwise they are
    // rebased and created.
    const bool same = id.company == company && id.application == application;

    auto located = [&](Status s, const fs::path& found, int depth) -> fs::path {
        // A lookup failure, an empty result or a failed creation each gives the program folder.
        if (failed(s) || found.empty()) return b.program;
        if (same) return found;
        const fs::path dir = rebased(found, depth, company, application);
        return succeeded(createDirectories(dir)) ? dir : b.program;
    };
    fs::path found;
    Status s = userDataFolder(found);
    // The per-user data folder carries company and application (depth 2), the documents folder
    // only the company (depth 1).
    b.userData = located(s, found, 2);
    found.clear();
    s = documentsFolder(found);
    b.documents = located(s, found, 1);
    // The all-users folder falls back to the per-user one, which is then rebased too.
    const fs::path system = systemBase / std::string(company) / std::string(application);
    std::error_code ec;
    // The folder must both be creatable and writable; otherwise the per-user folder, already
    // rebased, is used.
    if (succeeded(createDirectories(system)) && ::access(system.c_str(), W_OK) == 0)
        b.allUsersData = system;
    else
        b.allUsersData = b.userData;
    b.windows = "/usr/share";
    b.system = "/usr/bin";
    return b;
}

CDefaultDirectories::CDefaultDirectories(BaseFolders bases) : bases_(std::move(bases)) {
    for (int i = 0; i < Count; ++i) {
        // The table starts from the defaults only; the constructor that takes names reads the
        // settings afterwards.
        items_[i].path = defaultDirectory(i);
        // The program folder's contents ship with the program; the rest is the user's.
        if (ENTRIES[i].base != Base::Program) createDirectories(items_[i].path);
    }
}

CDefaultDirectories::CDefaultDirectories(std::string_view company, std::string_view application)
    : CDefaultDirectories(BaseFolders::locate(company, application)) {
    // Runs after the delegated constructor, so stored values replace the defaults it set up.
    read(SettingsRoot(currentUser(), company, application));
}

std::string CDefaultDirectories::defaultDirectory(int number) const {
    if (number < 0 || number >= Count) return bases_.program.string();
    const EntryDef& e = ENTRIES[number];
    const fs::path& base = e.base == Base::Program    ? bases_.program
                           : e.base == Base::UserData ? bases_.userData
                                                      : bases_.documents;
    // An empty sub names the base folder itself, as for FicPath and TbsPath.
    return (*e.sub ? base / e.sub : base).string();
}

void CDefaultDirectories::read(const SettingsRoot& root) {
    for (int i = 0; i < Count; ++i) {
        std::string value;
        // Any failed read, a missing value included, gives the default; a stored path is taken
        // without checking that it exists.
        items_[i].path = succeeded(root.readString(SETTINGS_SECTION, ENTRIES[i].key, value))
                             ? value
                             : defaultDirectory(i);
        // Freshly read entries are not modified, so save() writes nothing until setDirectory() is
        // called.
        items_[i].modified = false;
    }
}

void CDefaultDirectories::read(const ProfileFile& profile, std::string_view section) {
    for (int i = 0; i < Count; ++i) {
        // The profile supplies the default itself when the key is missing.
        items_[i].path = profile.getString(section, ENTRIES[i].key, defaultDirectory(i));
        items_[i].modified = false;
    }
}

int CDefaultDirectories::find(std::string_view key) const {
    // Trailing separators are ignored and the comparison ignores case, so "learningpath" and
    // "LearningPath/" find the same entry.
    key = withoutTrailingSlash(key);
    for (int i = 0; i < Count; ++i)
        if (equalsIgnoreCase(key, ENTRIES[i].key)) return i;
    return -1;
}

std::string CDefaultDirectories::directory(int number, bool trailingSlash) const {
    // Covers the -1 that find() returns for an unknown key.
    if (number < 0 || number >= Count) return withSlash(bases_.program.string(), trailingSlash);
    return withSlash(items_[number].path, trailingSlash);
}

std::string CDefaultDirectories::directory(std::string_view key, bool trailingSlash) const {
    return directory(find(key), trailingSlash);
}

bool CDefaultDirectories::setDirectory(std::string_view key, std::string_view path) {
    const int i = find(key);
    // Fixed entries are refused here, but read() can still take their value from the settings.
    if (i < 0 || ENTRIES[i].fixed) return false;
    items_[i].path = std::string(path);
    items_[i].modified = true;
    return true;
}

bool CDefaultDirectories::save(const SettingsRoot& root) {
    bool all = true;
    for (int i = 0; i < Count; ++i) {
        // Entries whose write fails stay modified and make the result false, so the next save()
        // tries them again.
        if (!items_[i].modified || ENTRIES[i].fixed) continue;
        if (succeeded(root.writeString(SETTINGS_SECTION, ENTRIES[i].key, items_[i].path)))
            items_[i].modified = false;
        else
            all = false;
    }
    return all;
}

const char* CDefaultDirectories::key(int number) {
    // An out-of-range number gives an empty key.
    return number >= 0 && number < Count ? ENTRIES[number].key : "";
}

bool CDefaultDirectories::isFixed(int number) {
    return number >= 0 && number < Count && ENTRIES[number].fixed;
}

bool CDefaultDirectories::isModified(int number) const {
    return number >= 0 && number < Count && items_[number].modified;
}

std::string CDefaultDirectories::dataDirectory() const {
    return withSlash(bases_.userData.string(), true);
}

}  // namespace zw
