#pragma once
// An open collection of games: a library database (.tdb and any other name), a PGN
// file or an EPD file. Every kind answers the same operations with the library's
// result and error codes, so callers treat them alike.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zw/tavxbase/key_list.h"
#include "zw/tavxbase/tavxbase.h"

namespace zw {
class CPartitur;
}

namespace zw::db {

enum class Kind { Library = 0, Pgn = 1, Epd = 2 };

Kind kindOfPath(const std::filesystem::path& path);

// A failure: the library's function and error codes, and a text for the user.
struct DbError {
    int function = 0;
    int code = 0;
    std::string detail;  // what the codes do not say (a file name, the system's reason)
    bool failed() const { return code < 0 || !detail.empty(); }
    // "Database error:\n<function>\n<error>" and the detail.
    std::string message() const;
};

struct DbInfo {
    std::string description;
    std::uint8_t createdDay = 0, createdMonth = 0, changedDay = 0, changedMonth = 0;
    std::uint16_t createdYear = 0, createdTime = 0, changedYear = 0, changedTime = 0;
    std::uint32_t games = 0x7FFFFFFF;  // 0x7FFFFFFF: not known (yet)
    std::uint32_t deleted = 0x7FFFFFFF;
};

// Progress of long operations: percent (or -1 per game in an export); false stops.
using Progress = std::function<bool(int)>;

class DatabaseDoc {
  public:
    virtual ~DatabaseDoc();

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    std::uint32_t id() const { return id_; }
    bool readOnly() const { return readOnly_; }
    const DbError& lastError() const { return error_; }

    virtual int queryCap(int capability) const = 0;
    // 0 found (now current), 2 end, 3 not found, negative an error.
    virtual int findFirst(bool useFilter) = 0;
    virtual int findNext(bool useFilter) = 0;
    // Up to `max` games after `after` (0: from the first), appended to `out`: what
    // findFirst/findNext would find one by one. 0, 2 at the end, or an error.
    virtual int findMany(bool useFilter, TAVXDBPTR after, std::size_t max,
                         std::vector<TAVXDBPTR>& out);
    virtual int currentPointer(TAVXDBPTR& pointer) = 0;
    virtual int setCurrentPointer(TAVXDBPTR pointer) = 0;
    // pointer 0: the current game.
    virtual bool loadGame(TAVXDBPTR pointer, CPartitur& game) = 0;
    // pointer 0 adds; lastSavedPointer() then names the game written.
    virtual bool saveGame(TAVXDBPTR pointer, CPartitur& game) = 0;
    virtual int deleteGame(TAVXDBPTR pointer) = 0;
    virtual bool info(DbInfo& out) = 0;

    // Text kinds: unsaved changes, writing them, and whether the file changed on disk.
    virtual bool modified() const { return false; }
    virtual bool save(const Progress& /*progress*/) { return true; }
    virtual bool changedOnDisk() const { return false; }
    // Re-reads the file (text kinds) or reopens the database; unsaved edits are dropped.
    virtual bool reload() { return true; }
    // Where a pointer from before the last save() now points (text kinds move games).
    virtual TAVXDBPTR pointerAfterSave(TAVXDBPTR old) const { return old; }
    // Library maintenance; the text kinds answer their capability's code.
    virtual bool reindex(const Progress& progress);
    virtual bool compress(const Progress& progress);
    // Lines of an EPD file that are neither positions nor comments.
    virtual std::size_t skippedRecords() const { return 0; }
    // The number of games when known without a search (-1: still counting).
    virtual long long countHint() const { return -1; }

    // Held around each call while a worker thread uses the document too: the
    // window's thread then reads rows between the worker's steps.
    std::mutex& access() const { return access_; }

    bool matchesPosition();
    TAVXDBPTR lastSavedPointer() const { return lastSaved_; }
    void setFilter(const tavx::GamesFilter& filter);
    const tavx::GamesFilter& filter() const { return filter_; }
    // Empty: no position filter.
    void setPositionFilter(std::string fen) { positionFen_ = std::move(fen); }
    const std::string& positionFilter() const { return positionFen_; }

  protected:
    DatabaseDoc(Kind kind, std::filesystem::path path);
    virtual void filterChanged() {}
    int fail(int function, int code, std::string detail = {});
    void clearError() { error_ = {}; }
    void takeNewId();

    Kind kind_;
    std::filesystem::path path_;
    std::uint32_t id_ = 0;
    bool readOnly_ = false;
    TAVXDBPTR lastSaved_ = 0;
    tavx::GamesFilter filter_;
    tavx::KeyList keyList_{};
    std::string positionFen_;
    DbError error_;

  private:
    std::unique_ptr<CPartitur> positionGame_;
    mutable std::mutex access_;
};

// True when the game reaches the position `fen` (its start or after a move).
bool reachesPosition(CPartitur& game, const std::string& fen);

struct OpenResult {
    std::unique_ptr<DatabaseDoc> doc;
    DbError error;
    // Opened read-only because another program holds it for writing.
    bool readOnlyFallback = false;
};

// Opens the collection by its extension; a library database held by another
// writer opens read-only.
OpenResult openDatabase(const std::filesystem::path& path);

// A new empty collection at `path` ("New database"); an existing PGN or EPD file
// is refused (-3), a library database is created through the library.
DbError createDatabase(const std::filesystem::path& path, const std::string& description);

// The library is set up once per process, before the first database.
void initLibrary();

}  // namespace zw::db
