#pragma once
// The level library: the shipped and the custom folder trees merged into one,
// and the file operations of the level dialog, each kept inside its root.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zw::levels {

struct LevelNode {
    std::string name;  // a level's file name without ".ini"
    std::filesystem::path path;
    std::filesystem::path root;      // the root the node lies under
    std::filesystem::path relative;  // its path below that root
    bool folder = false;
    bool custom = false;
    std::vector<LevelNode> children;
};

// The current engine, for folders carrying "_engineinfo.ini".
struct EngineFilter {
    std::string clsid;    // "{...}", compared without case
    std::string profile;  // the engine's profile name
};

// The level root, then the custom root merged into it: a folder of the same name
// is reused, a level of the same name is taken from the custom root. Names
// starting with '.' or '_' are left out; every level of the tree is sorted by
// name, numbers by their value ("5 seconds" before "10 seconds").
std::vector<LevelNode> scanLevelTree(const std::filesystem::path& levelRoot,
                                     const std::filesystem::path& customRoot,
                                     const EngineFilter& engine);
// The node whose path is `path` (compared as normalised paths), or nullptr.
const LevelNode* findLevelNode(const std::vector<LevelNode>& tree,
                               const std::filesystem::path& path);

// A name the user gives a level or folder: not empty, no '/', '\\', control
// characters, not "." or "..", not hidden ('.' or '_' first).
bool validLevelName(std::string_view name, std::string& error);
// True when `path` lies strictly below `root` after normalisation.
bool insideRoot(const std::filesystem::path& path, const std::filesystem::path& root);

// "New level.ini", "New level2.ini", ... in `folder` (inside `root`), holding
// fixed depth 5. The path of the new file, or nullopt with a message.
std::optional<std::filesystem::path> createNewLevel(const std::filesystem::path& folder,
                                                    const std::filesystem::path& root,
                                                    std::string& error);

enum class RenameResult { Renamed, Exists, Failed };
// Renames a level file (keeping ".ini") or a folder to `newName` in the same
// folder. An existing level is replaced only with `overwrite`; an existing folder
// never. Exists asks the caller to confirm and call again.
RenameResult renameLevelItem(const std::filesystem::path& from, std::string_view newName,
                             const std::filesystem::path& root, bool overwrite, std::string& error,
                             std::filesystem::path* renamed = nullptr);

// Deletes a level file below `root`; never a folder.
bool deleteLevelFile(const std::filesystem::path& path, const std::filesystem::path& root,
                     std::string& error);

}  // namespace zw::levels
