#pragma once
// CDefaultDirectories: the one table of folders that all four programs share, so
// that they find the same books, levels, engines, logs and learning files.
// Entries are asked for by number (their position) or by key; each path can be
// overridden in section "Settings" of the registry root (or of a companion
// program's own profile) under its key.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "zw/settings/settings_root.h"

namespace zw {

class ProfileFile;

// The six base folders. Linux stand-ins: the executable's folder; per-user data
// $XDG_DATA_HOME/<company>/<application>; all-users data /var/lib/<company>/
// <application> when writable, else the per-user folder; documents
// $XDG_DOCUMENTS_DIR (or ~/Documents)/<company>; /usr/share for the Windows
// folder and /usr/bin for the system folder.
struct BaseFolders {
    std::filesystem::path program;
    std::filesystem::path userData;
    std::filesystem::path allUsersData;
    std::filesystem::path documents;
    std::filesystem::path windows;
    std::filesystem::path system;

    // Finds (and creates) the folders for a company and application; a folder that
    // cannot be found or created is replaced by the program folder. systemBase
    // stands for /var/lib.
    static BaseFolders locate(std::string_view company, std::string_view application,
                              const std::filesystem::path& systemBase = "/var/lib");
};

class CDefaultDirectories {
  public:
    enum Entry : int {
        BitmapPath = 0,
        SoundPath,
        LevelRoot,
        LayoutPath,
        DbasePath,
        BookPath,
        FicPath,
        TbsPath,
        LogPath,
        DevicesPath,
        EnginesPath,
        LearningPath,
        TimesealDir,
        CustomLevelRoot,
        CustomLayoutPath,
        Count
    };

    // The defaults of the table over these bases, without reading any settings;
    // creates the missing default folders outside the program folder.
    explicit CDefaultDirectories(BaseFolders bases);
    // Locates the bases for company and application, then reads every entry from
    // section "Settings" of the registry root.
    CDefaultDirectories(std::string_view company, std::string_view application);

    // Each entry from `section` under its key, the default when missing; clears
    // the modified flags.
    void read(const SettingsRoot& root);
    void read(const ProfileFile& profile, std::string_view section = SETTINGS_SECTION);

    // The path of an entry, optionally with a trailing '/'; the program folder for
    // a number out of range.
    std::string directory(int number, bool trailingSlash = false) const;
    // By key, compared without case; an unknown key gives the program folder.
    std::string directory(std::string_view key, bool trailingSlash = false) const;
    std::filesystem::path path(int number) const { return directory(number); }

    // Fails for a fixed entry and an unknown key; else stores and marks modified.
    bool setDirectory(std::string_view key, std::string_view path);
    // Writes every modified, not fixed entry to section "Settings"; true when all
    // were written.
    bool save(const SettingsRoot& root);

    static const char* key(int number);
    static bool isFixed(int number);
    bool isModified(int number) const;
    std::string defaultDirectory(int number) const;
    const BaseFolders& bases() const { return bases_; }
    // The per-user data folder with a trailing '/': the main program's data folder
    // (last game, relayon.ini).
    std::string dataDirectory() const;

  private:
    struct Item {
        std::string path;
        bool modified = false;
    };
    int find(std::string_view key) const;

    BaseFolders bases_;
    std::array<Item, Count> items_;
};

}  // namespace zw
