/*
 * Builds and edits the tree of level files shown to the user. scanLevelTree walks a stock root and
 * an optional custom root into LevelNode vectors. It merges folders with the same name
 * case-insensitively, lets a level from the custom root replace a stock one of the same name, and
 * skips names beginning with '.' or '_' as well as folders whose _engineinfo.ini names another
 * engine. It then sorts every level naturally. findLevelNode looks a path up in that tree, while
 * createNewLevel, renameLevelItem and deleteLevelFile change files only under the custom root, as
 * checked by insideRoot.
 */
#include "zw/levels/level_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zw/engine/engine_records.h"
#include "zw/levels/level_file.h"
#include "zw/levels/level_strings.h"
#include "zw/profile_file.h"

namespace zw::levels {

namespace fs = std::filesystem;

namespace {

// Besides dot-files, this hides every '_'-prefixed name, including the _engineinfo.ini files that
// folderShownFor reads.
bool hiddenName(const std::string& name) {
    return name.empty() || name.front() == '.' || name.front() == '_';
}

// Characters are cast to unsigned char because std::tolower on a negative char value is undefined.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Requiring more than four characters means a bare ".ini" has no stem and is not a level; the
// extension match ignores case.
bool hasIniExtension(std::string_view name) {
    return name.size() > 4 && iequals(name.substr(name.size() - 4), ".ini");
}

// Case-insensitive, with runs of digits compared by their value.
bool naturalLess(const std::string& a, const std::string& b) {
    // Example: "Level 9" sorts before "Level 10", because the digit runs "9" and "10" differ in
    // length after leading zeros are stripped.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Leading zeros are removed but one digit is always kept, so "007" equals "7" and "0"
            // still compares as "0".
            std::string_view da(a.data() + i, ei - i), db(b.data() + j, ej - j);
            while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
            while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
            // With no leading zeros, a shorter run is a smaller number; runs of equal length
            // compare digit by digit.
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb;
        ++i;
        ++j;
    }
    // One name is used up here; the one with fewer characters left is smaller, and equal names
    // give false as the sort requires.
    return a.size() - i < b.size() - j;
}

// A folder without an info file is shown for every engine, while an info file that fails to load
// hides the folder. The Engine value must match the filter's clsid ignoring case, and an empty
// SubEngine accepts any profile.
bool folderShownFor(const fs::path& folder, const EngineFilter& engine) {
    std::error_code ec;
    const fs::path info = folder / "_engineinfo.ini";
    if (!fs::exists(info, ec)) return true;
    ProfileFile file(info);
    if (failed(file.load())) return false;
    const std::string clsid = file.getString("Settings", "Engine");
    const std::string profile = file.getString("Settings", "SubEngine");
    if (!iequals(clsid, engine.clsid)) return false;
    return profile.empty() || iequals(profile, engine.profile);
}

// Sorts each level of the tree separately, recursing into every folder's children.
void sortTree(std::vector<LevelNode>& nodes) {
    std::sort(nodes.begin(), nodes.end(),
              [](const LevelNode& a, const LevelNode& b) { return naturalLess(a.name, b.name); });
    for (auto& n : nodes) sortTree(n.children);
}

// The folder flag must match too, so a folder and a level with the same name can sit side by side.
LevelNode* findByName(std::vector<LevelNode>& nodes, const std::string& name, bool folder) {
    for (auto& n : nodes)
        if (n.folder == folder && iequals(n.name, name)) return &n;
    return nullptr;
}

void scanInto(std::vector<LevelNode>& nodes, const fs::path& dir, const fs::path& root, bool custom,
              const EngineFilter& engine) {
    std::error_code ec;
    // Any iterator error ends the scan of this directory quietly, so an unreadable directory just
    // contributes nothing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        const std::string file = p.filename().string();
        if (hiddenName(file)) continue;
        std::error_code sec;
        // If the entry's type cannot be read, both type tests fail and the entry is skipped.
        if (it->is_directory(sec)) {
            if (!folderShownFor(p, engine)) continue;
            // A folder already present from the first root is reused, so the second root's
            // contents merge into it; the merged node keeps the root and custom flag of the first
            // root.
            LevelNode* node = findByName(nodes, file, true);
            if (!node) {
                nodes.push_back({file, p, root, p.lexically_relative(root), true, custom, {}});
                // This pointer is used only by the recursive call below, which appends to the
                // node's children and not to nodes.
                node = &nodes.back();
            }
            scanInto(node->children, p, root, custom, engine);
        } else if (it->is_regular_file(sec) && hasIniExtension(file)) {
            // Drops the four-character extension whatever its case, so "Blitz.INI" is listed as
            // "Blitz".
            const std::string name = file.substr(0, file.size() - 4);
            LevelNode leaf{name, p, root, p.lexically_relative(root), false, custom, {}};
            // A level found again in a later-scanned root replaces the earlier entry completely,
            // including its path and custom flag.
            if (LevelNode* old = findByName(nodes, name, false))
                *old = std::move(leaf);
            else
                nodes.push_back(std::move(leaf));
        }
    }
}

// Depth-first search that compares each node's normalised path against an already normalised
// target and returns the first match.
const LevelNode* findIn(const std::vector<LevelNode>& nodes, const fs::path& path) {
    for (const auto& n : nodes) {
        if (n.path.lexically_normal() == path) return &n;
        if (const LevelNode* c = findIn(n.children, path)) return c;
    }
    return nullptr;
}

// weakly_canonical resolves symlinks and dot elements where the path exists; if it fails, a purely
// lexical normalisation is used instead.
fs::path normalised(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

}  // namespace

std::vector<LevelNode> scanLevelTree(const fs::path& levelRoot, const fs::path& customRoot,
                                     const EngineFilter& engine) {
    std::vector<LevelNode> tree;
    if (!levelRoot.empty()) scanInto(tree, levelRoot, levelRoot, false, engine);
    // If the custom root resolves to the level root, it is not scanned again, so the same files
    // are not re-added and marked as custom.
    if (!customRoot.empty() && normalised(customRoot) != normalised(levelRoot))
        scanInto(tree, customRoot, customRoot, true, engine);
    // Sorting runs after both roots are merged, so stock and custom entries interleave by name.
    sortTree(tree);
    return tree;
}

const LevelNode* findLevelNode(const std::vector<LevelNode>& tree, const fs::path& path) {
    // An empty path never matches; the target is normalised once here rather than at every node.
    return path.empty() ? nullptr : findIn(tree, path.lexically_normal());
}

// Checks a name typed by the user before it becomes a file or folder name. It rejects empty names,
// names over 200 bytes, names beginning with '.' or '_' (which the scan would hide), path
// separators, and bytes below 0x20 or equal to 0x7F.
bool validLevelName(std::string_view name, std::string& error) {
    if (name.empty()) {
        error = "The name is empty.";
        return false;
    }
    if (name.size() > 200) {
        error = "The name is too long.";
        return false;
    }
    if (name == "." || name == ".." || name.front() == '.' || name.front() == '_') {
        error = "A name may not begin with '.' or '_'.";
        return false;
    }
    for (char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            error = "A name may not contain '/', '\\' or control characters.";
            return false;
        }
    }
    return true;
}

// True only for paths strictly below root: root's elements must be a prefix of path's, and one
// more non-empty element must follow. Example: with root "/a/b", "/a/b/c.ini" is inside, while
// "/a/b" and "/a/bc" are not, because elements are compared whole.
bool insideRoot(const fs::path& path, const fs::path& root) {
    const fs::path p = normalised(path), r = normalised(root);
    auto pi = p.begin(), ri = r.begin();
    for (; ri != r.end(); ++ri, ++pi) {
        if (ri->empty()) continue;  // the empty element after a trailing '/'
        if (pi == p.end() || *pi != *ri) return false;
    }
    return pi != p.end() && !pi->empty();
}

std::optional<fs::path> createNewLevel(const fs::path& folder, const fs::path& root,
                                       std::string& error) {
    // The target folder may be the custom root itself or lie anywhere below it.
    if (normalised(folder) != normalised(root) && !insideRoot(folder, root)) {
        error = folder.string() + " lies outside the custom levels.";
        return std::nullopt;
    }
    std::error_code ec;
    // Missing folders are created first, so a new level can be placed in a folder that does not
    // exist yet.
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    const std::string base = levelString(IDS_NEW_LEVEL);
    // The candidate names are "New level.ini", then "New level2.ini", "New level3.ini" and so on,
    // up to a suffix of 9999.
    for (int n = 1; n < 10000; ++n) {
        const fs::path p = folder / (base + (n == 1 ? "" : std::to_string(n)) + ".ini");
        // Claims the name first, so two dialogs never write the same file.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // EEXIST means the name is taken, so the next number is tried; any other error stops the
        // search.
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = p.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        ::close(fd);
        // Every new level starts as a fixed-depth level of 5 plies.
        LEVEL l{};
        l.mode = LEVEL_DEPTH;
        l.depth1 = 5;
        if (!writeLevelFile(p, l, error)) {
            // Removes the claimed file so a failed write leaves no unreadable level behind.
            fs::remove(p, ec);
            return std::nullopt;
        }
        return p;
    }
    error = "No free name for a new level in " + folder.string() + ".";
    return std::nullopt;
}

// Folders take the name as typed, while a level's name has a typed ".ini" removed and then added
// back, so "Blitz" and "Blitz.ini" give the same target. *renamed is set before any disk change,
// even when the rename then fails. RENAME_NOREPLACE makes the kernel refuse an existing target in
// the same call that renames. Only levels can overwrite, and only levels report Exists, so the
// caller can ask and retry with overwrite.
RenameResult renameLevelItem(const fs::path& from, std::string_view newName, const fs::path& root,
                             bool overwrite, std::string& error, fs::path* renamed) {
    if (!insideRoot(from, root)) {
        error = from.string() + " lies outside the custom levels.";
        return RenameResult::Failed;
    }
    std::error_code ec;
    const bool folder = fs::is_directory(from, ec);
    std::string name(newName);
    if (!folder && hasIniExtension(name)) name.resize(name.size() - 4);
    if (!validLevelName(name, error)) return RenameResult::Failed;
    const fs::path to = from.parent_path() / (folder ? name : name + ".ini");
    if (renamed) *renamed = to;
    // Renaming to the identical path is reported as success without touching the disk.
    if (to == from) return RenameResult::Renamed;
    const bool replace = overwrite && !folder;
    const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0)
        return RenameResult::Renamed;
    if (errno == EEXIST) {
        if (folder) {
            error = "A folder named \"" + name + "\" exists already.";
            return RenameResult::Failed;
        }
        error = "A level named \"" + name + "\" exists already.";
        return RenameResult::Exists;
    }
    error = from.string() + ": " + std::strerror(errno);
    return RenameResult::Failed;
}

// Deletes only a regular .ini file strictly inside the custom root, so folders and stock levels
// are refused.
bool deleteLevelFile(const fs::path& path, const fs::path& root, std::string& error) {
    std::error_code ec;
    if (!insideRoot(path, root) || !fs::is_regular_file(path, ec) ||
        !hasIniExtension(path.filename().string())) {
        error = path.string() + " is not a custom level file.";
        return false;
    }
    // remove returns false without an error code when nothing was removed, which is why the
    // message falls back to "not removed".
    if (!fs::remove(path, ec) || ec) {
        error = path.string() + ": " + (ec ? ec.message() : "not removed");
        return false;
    }
    return true;
}

}  // namespace zw::levels
