// The C entry points: handles, the last error, and the current game of each handle.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "key_query.h"
#include "open_files.h"
#include "store.h"
#include "zw/tavxbase/converter.h"
#include "zw/tavxbase/record_fields.h"
#include "zw/tavxbase/tavxbase.h"

namespace zw::tavx {
namespace {

// Per-handle state: the store, the shared open file, the access mode and the current game pointer.
// It also holds two result caches that stay valid only while the store's localVersion() matches
// the version saved with them.
struct Database {
    std::unique_ptr<Store> store;
    OpenFile* file = nullptr;  // none for a converted collection held in memory
    bool readOnly = true;
    // Set when this handle holds the writer lock on its file. It is passed back to gFiles.release
    // so the lock is dropped on close.
    bool writer = false;
    bool busy = false;  // inside a long operation whose progress function may call back
    // The game that read, size, update and delete act on. Zero means none yet, and those calls
    // answer TAVX_E_POINTER.
    std::uint32_t current = 0;
    // The last key-list search, so that FindNextGame is a lookup, not a new query.
    std::vector<std::uint8_t> searchKey;
    std::uint64_t searchVersion = 0;
    std::vector<std::uint32_t> searchIds;
    bool searchValid = false;
    // Every id, for listing pages of the whole collection after the first one.
    std::vector<std::uint32_t> allIds;
    std::uint64_t allVersion = 0;
    bool allValid = false;
};

// One loaded converter module. Its 1-based position in gConverters is the format id that
// RegisterDataFormat hands out.
struct Converter {
    std::string path;
    void* module = nullptr;
    const TAVXCONVERTER* api = nullptr;
};

// The API may be re-entered from a progress function on the same thread.
std::recursive_mutex gMutex;
// Counts InitDataBase calls not yet matched by ExitDataBase. Only the first call initialises
// SQLite, and only the last exit closes everything.
int gUsers = 0;
// The map's ascending key order is what lets insertHandle find the lowest free handle.
std::map<TAVXHANDLE, std::unique_ptr<Database>> gHandles;
OpenFiles gFiles;
std::vector<Converter> gConverters;
TavxProgressFn gProgress = nullptr;
// Kept per thread: the function number in the high 32 bits and the code in the low 32 bits.
thread_local std::int64_t tLastError = 0;

// Records every code other than TAVX_OK, including end-of-index and not-found, and returns the
// code so callers can write "return result(...)". Success leaves the previous record untouched.
// For example, function 7 with code -2 is stored as 0x00000007FFFFFFFE.
int result(int function, int code) {
    if (code != TAVX_OK)
        tLastError = static_cast<std::int64_t>(static_cast<std::uint64_t>(function) << 32 |
                                               static_cast<std::uint32_t>(code));
    return code;
}

// Used after lookup or writable fails, so the entry point returns the very code it just recorded.
int lastCode() {
    return TavxErrorOf(tLastError);
}

// Handle 0 is the failure value of the handle-returning entry points; no real handle is ever 0.
TAVXHANDLE failHandle(int function, int code) {
    result(function, code);
    return 0;
}

// Every entry point that checks this refuses to work while no InitDataBase is outstanding, and
// logs the function number to stderr.
bool initialised(int function) {
    if (gUsers > 0) return true;
    std::fprintf(stderr, "tavxbase: function %d called before InitDataBase\n", function);
    result(function, TAVX_E_UNKNOWN);
    return false;
}

// The handle's database, or null with TAVX_E_HANDLE (or TAVX_E_IN_USE while busy) recorded.
Database* lookup(TAVXHANDLE handle, int function) {
    const auto it = gHandles.find(handle);
    if (it == gHandles.end()) {
        result(function, TAVX_E_HANDLE);
        return nullptr;
    }
    if (it->second->busy) {
        result(function, TAVX_E_IN_USE);
        return nullptr;
    }
    return it->second.get();
}

// Converted collections always land here as read-only, since readOnly defaults to true and only
// OpenDataBase and CreateDataBase clear it.
Database* writable(TAVXHANDLE handle, int function) {
    Database* db = lookup(handle, function);
    if (db && db->readOnly) {
        result(function, TAVX_E_ACCESS);
        return nullptr;
    }
    return db;
}

// Walks the sorted keys up to the first gap. With handles {1,2,4}, h goes 1, 2, 3, stops at key 4
// and gives 3. Starting from 1 keeps 0 free as the failure value.
TAVXHANDLE insertHandle(std::unique_ptr<Database> db) {
    TAVXHANDLE h = 1;
    for (const auto& [key, value] : gHandles) {
        if (key != h) break;
        ++h;
    }
    gHandles.emplace(h, std::move(db));
    return h;
}

// Checked before any file is touched, so handles stay within 1..0xFFFF.
bool hasHandleRoom() {
    return gHandles.size() < 0xFFFF;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so "é" (C3 A9) counts as
// one. The description limit is therefore in characters, not bytes.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A foreign file that a registered converter reads becomes a read-only collection in memory.
int openConverted(const std::string& path, bool readWrite, std::unique_ptr<Database>& out) {
    // The first registered converter whose accepts() agrees reads the file, so registration order
    // decides. If none accepts, the result is TAVX_E_INVALID_DATA.
    for (const auto& conv : gConverters) {
        if (!conv.api->accepts(path.c_str())) continue;
        if (readWrite) return TAVX_E_ACCESS;  // the caller falls back to read-only
        auto db = std::make_unique<Database>();
        if (const int rc = Store::createInMemory(conv.api->name ? conv.api->name : "", db->store);
            rc != TAVX_OK)
            return rc;
        // The callback is a capture-free lambda so it converts to a plain function pointer; the
        // store and the first failure reach it through the context pointer.
        struct Sink {
            Store* store;
            int rc = TAVX_OK;
        } sink{db->store.get()};
        // Returns nonzero to go on and 0 to stop the converter. An empty, null or oversized record
        // stops the read as TAVX_E_RECORD_FORMAT.
        auto add = [](void* context, const void* record, std::uint32_t length) -> int {
            auto* s = static_cast<Sink*>(context);
            if (!record || length == 0 || length > TAVX_MAX_RECORD) {
                s->rc = TAVX_E_RECORD_FORMAT;
                return 0;
            }
            std::uint32_t id = 0;
            s->rc = s->store->add({static_cast<const std::uint8_t*>(record), length}, id);
            return s->rc == TAVX_OK;
        };
        // All games go in inside one transaction. On any failure it is rolled back, db is dropped
        // and out stays untouched.
        if (db->store->begin() != TAVX_OK) return TAVX_E_MEMORY;
        const int rc = conv.api->readGames(path.c_str(), add, &sink);
        if (rc != TAVX_OK || sink.rc != TAVX_OK) {
            db->store->rollback();
            // The converter's own error wins over the one the sink recorded.
            return rc != TAVX_OK ? rc : sink.rc;
        }
        if (db->store->commit() != TAVX_OK) return TAVX_E_MEMORY;
        out = std::move(db);
        return TAVX_OK;
    }
    return TAVX_E_INVALID_DATA;
}

// A missing or unreadable file fails stat, so OpenDataBase reports TAVX_E_ACCESS for it.
bool writePermitted(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // A file without any write permission bit counts as read-only even for root,
    // who would otherwise pass access(); so "read only" always means read only.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::access(path.c_str(), W_OK) == 0;
}

// Without a key list, this walks every game in store order. With one, it reuses the cached result
// list or runs the search again. The upper_bound steps rely on searchIds being in ascending order.
int find(Database& db, const void* keyList, bool first, int function) {
    if (!keyList) {
        std::uint32_t id = 0;
        // next(0) yields the first game; next(current) yields the one after current.
        const int rc = db.store->next(first ? 0 : db.current, id);
        if (rc != TAVX_OK) return result(function, rc);
        db.current = id;
        return TAVX_OK;
    }
    // FindNextGame with the same key list walks the result of FindFirstGame, redone only
    // after this handle changed the games; other processes' commits are seen from the
    // next FindFirstGame on (a pointer they deleted meanwhile reads as -14).
    if (!first && db.searchValid && db.searchVersion == db.store->localVersion() &&
        std::memcmp(keyList, db.searchKey.data(), db.searchKey.size()) == 0) {
        const auto& ids = db.searchIds;
        // Takes the first id greater than current, so a current game that was deleted meanwhile
        // still has a successor. With ids {3,8,12}, current 8 gives 12, and current 12 gives
        // TAVX_END_OF_INDEX.
        const auto it = std::upper_bound(ids.begin(), ids.end(), db.current);
        if (it == ids.end()) return result(function, TAVX_END_OF_INDEX);
        db.current = *it;
        return TAVX_OK;
    }
    KeyQuery query;
    std::vector<std::uint8_t> key;
    if (const int rc = parseKeyList(keyList, query, key); rc != TAVX_OK)
        return result(function, rc);
    const std::uint64_t version = db.store->localVersion();
    // The parsed key decides here. The search runs again for FindFirstGame, for a changed key
    // list, or when this handle changed the store since.
    if (first || !db.searchValid || key != db.searchKey || version != db.searchVersion) {
        // Cleared before searching, so a failed search leaves no stale list for the next call to
        // trust.
        db.searchValid = false;
        if (const int rc = db.store->search(buildSearchSql(query), db.searchIds); rc != TAVX_OK)
            return result(function, rc);
        db.searchKey = std::move(key);
        db.searchVersion = version;
        db.searchValid = true;
    }
    const auto& ids = db.searchIds;
    const auto it = first ? ids.begin() : std::upper_bound(ids.begin(), ids.end(), db.current);
    // An empty result on the first call is TAVX_RECORD_NOT_FOUND, and running past the end later
    // is TAVX_END_OF_INDEX.
    if (it == ids.end()) return result(function, first ? TAVX_RECORD_NOT_FOUND : TAVX_END_OF_INDEX);
    db.current = *it;
    return TAVX_OK;
}

// A rebuild of one database must not stop every other handle, possibly used by
// other threads, for its whole length: the handle is marked busy (its own calls,
// closing included, answer TAVX_E_IN_USE) and the API lock is let go meanwhile.
template <class Op>
int longOperation(TAVXHANDLE handle, int fn, Op op) {
    Database* db = nullptr;
    TavxProgressFn progress = nullptr;
    {
        // The lock is held only to look up the handle and set the flag. CloseDataBase goes through
        // lookup, so it refuses this handle while busy.
        std::lock_guard lock(gMutex);
        db = writable(handle, fn);
        if (!db) return lastCode();
        db->busy = true;
        // Read under the lock, so a later SetProgressFunction does not change the function this
        // run calls.
        progress = gProgress;
    }
    const int rc = op(*db->store, progress);
    // The lock is taken again before clearing busy, so other threads see the flag change under the
    // lock.
    std::lock_guard lock(gMutex);
    db->busy = false;
    return rc == TAVX_OK ? TAVX_OK : result(fn, rc);
}

void closeDatabase(std::map<TAVXHANDLE, std::unique_ptr<Database>>::iterator it) {
    Database& db = *it->second;
    db.store.reset();  // SQLite lets go of the file before our descriptor may close
    // Passing writer lets release drop the writer lock that this handle took.
    gFiles.release(db.file, db.writer);
    gHandles.erase(it);
}

}  // namespace
}  // namespace zw::tavx

using namespace zw::tavx;

extern "C" {

// Both arguments are ignored. Calls are counted, and SQLite is initialised only by the first; if
// that fails, the count stays 0.
int InitDataBase(int, int) {
    std::lock_guard lock(gMutex);
    if (gUsers == 0 && sqlite3_initialize() != SQLITE_OK)
        return result(TAVX_FN_INIT, TAVX_E_UNKNOWN);
    ++gUsers;
    return TAVX_OK;
}

void ExitDataBase(void) {
    std::lock_guard lock(gMutex);
    // An unmatched exit is ignored. The last exit closes every handle, unloads every converter and
    // forgets the progress function.
    if (gUsers == 0 || --gUsers > 0) return;
    while (!gHandles.empty()) closeDatabase(gHandles.begin());
    for (auto& conv : gConverters) dlclose(conv.module);
    gConverters.clear();
    gProgress = nullptr;
}

int RegisterDataFormat(const char* modulePath, std::uint32_t* formatId) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_REGISTER;
    if (!initialised(fn)) return TAVX_E_UNKNOWN;
    if (!modulePath || !*modulePath) return result(fn, TAVX_E_PARAMETER);
    for (std::size_t i = 0; i < gConverters.size(); ++i) {
        // The same path string registered again returns its existing id without loading the module
        // a second time.
        if (gConverters[i].path == modulePath) {
            if (formatId) *formatId = static_cast<std::uint32_t>(i + 1);
            return TAVX_OK;
        }
    }
    // RTLD_NOW resolves all symbols at load, so a module with an unresolved one fails here.
    // RTLD_LOCAL keeps its symbols away from later loads.
    void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "tavxbase: converter not registered: %s\n", dlerror());
        return result(fn, TAVX_E_NOT_FOUND);
    }
    auto entry = reinterpret_cast<TavxGetConverterFn>(dlsym(module, TAVX_CONVERTER_ENTRY));
    const TAVXCONVERTER* api = entry ? entry() : nullptr;
    // accepts and readGames are required because openConverted calls both without checking; name
    // may be null.
    if (!api || api->version != TAVX_CONVERTER_VERSION || !api->accepts || !api->readGames) {
        std::fprintf(stderr, "tavxbase: %s is not a converter module\n", modulePath);
        dlclose(module);
        return result(fn, TAVX_E_FUNCTION);
    }
    gConverters.push_back({modulePath, module, api});
    if (formatId) *formatId = static_cast<std::uint32_t>(gConverters.size());
    return TAVX_OK;
}

// Steps run in order: take the shared file, divert foreign files to the converters, take the
// writer lock for read-write, then open the store. Each failure gives back what was already taken.
TAVXHANDLE OpenDataBase(const char* path, int mode) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_OPEN;
    if (!initialised(fn)) return 0;
    if (!path || !*path || (mode != TAVX_OPEN_READWRITE && mode != TAVX_OPEN_READONLY))
        return failHandle(fn, TAVX_E_PARAMETER);
    if (!hasHandleRoom()) return failHandle(fn, TAVX_E_HANDLES);
    const bool readWrite = mode == TAVX_OPEN_READWRITE;
    auto db = std::make_unique<Database>();
    bool foreign = false;
    int rc = gFiles.acquire(path, db->file, foreign);
    // Only a file that acquire calls foreign goes to the converters. Asking for read-write there
    // answers TAVX_E_ACCESS.
    if (rc == TAVX_E_INVALID_DATA && foreign) {
        rc = openConverted(path, readWrite, db);
        if (rc != TAVX_OK) return failHandle(fn, rc);
        return insertHandle(std::move(db));
    }
    if (rc != TAVX_OK) return failHandle(fn, rc);
    if (readWrite) {
        // The writer lock is tried only when permission bits and access() allow writing.
        rc = writePermitted(path) ? gFiles.lockWriter(*db->file) : TAVX_E_ACCESS;
        if (rc != TAVX_OK) {
            // false, since the writer lock was not taken.
            gFiles.release(db->file, false);
            return failHandle(fn, rc);
        }
        db->writer = true;
    }
    rc = Store::open(path, readWrite, db->store);
    if (rc != TAVX_OK) {
        // The store is closed before the file is released, in the same order as closeDatabase.
        db->store.reset();
        gFiles.release(db->file, db->writer);
        return failHandle(fn, rc);
    }
    db->readOnly = !readWrite;
    return insertHandle(std::move(db));
}

TAVXHANDLE CreateDataBase(const char* path, const char* description, int) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_CREATE;
    if (!initialised(fn)) return 0;
    const std::string desc = description ? description : "";
    // The third argument is ignored. A null description counts as empty.
    if (!path || !*path || characterCount(desc) > TAVX_MAX_DESCRIPTION)
        return failHandle(fn, TAVX_E_PARAMETER);
    if (!hasHandleRoom()) return failHandle(fn, TAVX_E_HANDLES);
    // O_EXCL refuses an existing file instead of overwriting it. The process umask still applies
    // to 0666.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return failHandle(fn, TAVX_E_EXISTS);
        std::fprintf(stderr, "tavxbase: cannot create %s: %s\n", path, std::strerror(errno));
        // Permission-like errors map to TAVX_E_ACCESS, and anything else to TAVX_E_CREATE.
        return failHandle(fn, errno == EACCES || errno == EPERM || errno == EROFS ? TAVX_E_ACCESS
                                                                                  : TAVX_E_CREATE);
    }
    auto db = std::make_unique<Database>();
    // The new descriptor joins gFiles, so later opens of the same path share it.
    db->file = gFiles.adopt(fd);
    gFiles.lockWriter(*db->file);  // a new file: nobody else can hold it yet
    db->writer = true;
    const int rc = Store::create(path, desc, db->store);
    if (rc != TAVX_OK) {
        db->store.reset();
        gFiles.release(db->file, true);
        ::unlink(path);
        return failHandle(fn, rc);
    }
    db->readOnly = false;
    return insertHandle(std::move(db));
}

int CloseDataBase(TAVXHANDLE handle) {
    std::lock_guard lock(gMutex);
    // lookup refuses a busy handle, so a handle in a long operation cannot be closed from under
    // it.
    if (!lookup(handle, TAVX_FN_CLOSE)) return lastCode();
    closeDatabase(gHandles.find(handle));
    return TAVX_OK;
}

// Needs no lock, since the value belongs to the calling thread. It is not cleared by successful
// calls.
std::int64_t GetErrorCode(void) {
    return tLastError;
}

int QueryCap(TAVXHANDLE handle, int capability) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_QUERY_CAP;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    // TAVX_OK means supported. Only unknown numbers are recorded as errors.
    switch (capability) {
        case TAVX_FN_ADD:
        case TAVX_FN_COMPRESS:
        case TAVX_FN_DELETE:
        case TAVX_FN_DELETE_ABS:
        case TAVX_FN_REINDEX:
        case TAVX_FN_UPDATE:
            // Asked before offering to save: a read-only handle cannot.
            return db->readOnly ? result(fn, TAVX_E_ACCESS) : TAVX_OK;
        case TAVX_FN_CLOSE:
        case TAVX_FN_CREATE:
        case TAVX_FN_EXIT:
        case TAVX_FN_FIND_FIRST:
        case TAVX_FN_FIND_NEXT:
        case TAVX_FN_GET_POINTER:
        case TAVX_FN_INFO:
        case TAVX_FN_ERROR_CODE:
        case TAVX_FN_GAME_SIZE:
        case TAVX_FN_INIT:
        case TAVX_FN_OPEN:
        case TAVX_FN_READ:
        case TAVX_FN_SET_POINTER:
        case TAVX_FN_PROGRESS:
        case TAVX_FN_REGISTER:
        case TAVX_FN_QUERY_CAP:
            return TAVX_OK;
        case TAVX_CAP_POSITIONS:
            // Returned without recording, so the last error stays as it was.
            return TAVX_RECORD_NOT_FOUND;  // games, not positions
        default:
            return result(fn, TAVX_E_FUNCTION);
    }
}

int GetDataBaseInfo(TAVXHANDLE handle, void* buffer, int bufferSize) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_INFO;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    // The buffer must hold at least TAVX_INFO_SIZE bytes; sizeof info bytes are copied.
    if (!buffer || bufferSize < TAVX_INFO_SIZE) return result(fn, TAVX_E_PARAMETER);
    TAVXDBINFO info;
    if (const int rc = db->store->info(info); rc != TAVX_OK) return result(fn, rc);
    std::memcpy(buffer, &info, sizeof info);
    return TAVX_OK;
}

int FindFirstGame(TAVXHANDLE handle, const void* keyList) {
    std::lock_guard lock(gMutex);
    Database* db = lookup(handle, TAVX_FN_FIND_FIRST);
    // A null key list walks every game instead of searching.
    return db ? find(*db, keyList, true, TAVX_FN_FIND_FIRST) : lastCode();
}

int FindNextGame(TAVXHANDLE handle, const void* keyList) {
    std::lock_guard lock(gMutex);
    Database* db = lookup(handle, TAVX_FN_FIND_NEXT);
    return db ? find(*db, keyList, false, TAVX_FN_FIND_NEXT) : lastCode();
}

// Returns the next page of up to max pointers behind after, with 0 meaning the first page. It
// moves current to the last one returned, so FindNextGame can continue from there.
int TavxFindGames(TAVXHANDLE handle, const void* keyList, TAVXDBPTR after, TAVXDBPTR* pointers,
                  std::uint32_t max, std::uint32_t* count) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_FIND_NEXT;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    if (!pointers || !count || max == 0) return result(fn, TAVX_E_PARAMETER);
    *count = 0;
    std::vector<std::uint32_t> ids;
    if (!keyList && after == 0) {
        // The first page: a short walk of the table, without reading every id.
        db->allValid = false;
        if (const int rc = db->store->nextMany(after, max, ids); rc != TAVX_OK)
            return result(fn, rc);
    } else if (!keyList) {
        // Later pages: one list of all ids, kept until this handle changes the games;
        // other processes' commits are seen from the next first page on.
        const std::uint64_t version = db->store->localVersion();
        if (!db->allValid || db->allVersion != version) {
            if (const int rc = db->store->allIds(db->allIds); rc != TAVX_OK) return result(fn, rc);
            db->allVersion = version;
            db->allValid = true;
        }
        const auto& all = db->allIds;
        // Takes the ids greater than after. With all {2,5,9,14}, after 5 and max 2, the page is
        // {9,14}.
        for (auto it = std::upper_bound(all.begin(), all.end(), after);
             it != all.end() && ids.size() < max; ++it)
            ids.push_back(*it);
    } else {
        // One step as FindNextGame takes it leaves the search's result list valid.
        db->current = after;
        if (const int rc = find(*db, keyList, after == 0, fn); rc != TAVX_OK) return rc;
        const auto& all = db->searchIds;
        // lower_bound, because find already moved current onto the first match, which must be
        // included. With searchIds {4,7,10} and after 4, current becomes 7 and the page is {7,10}.
        auto it = std::lower_bound(all.begin(), all.end(), db->current);
        for (; it != all.end() && ids.size() < max; ++it) ids.push_back(*it);
    }
    // Even an empty first page answers TAVX_END_OF_INDEX, with *count left at 0.
    if (ids.empty()) return result(fn, TAVX_END_OF_INDEX);
    std::copy(ids.begin(), ids.end(), pointers);
    *count = static_cast<std::uint32_t>(ids.size());
    db->current = ids.back();
    return TAVX_OK;
}

int GetCurrentDBPTR(TAVXHANDLE handle, TAVXDBPTR* pointer) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_GET_POINTER;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    if (!pointer) return result(fn, TAVX_E_PARAMETER);
    *pointer = db->current;
    return db->current ? TAVX_OK : result(fn, TAVX_E_POINTER);
}

int SetCurrentDBPTR(TAVXHANDLE handle, TAVXDBPTR pointer) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_SET_POINTER;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    if (pointer == 0) return result(fn, TAVX_E_POINTER);
    // The pointer must name a stored game. If not, current stays as it was.
    if (const int rc = db->store->exists(pointer); rc != TAVX_OK) return result(fn, rc);
    db->current = pointer;
    return TAVX_OK;
}

int GetGameSize(TAVXHANDLE handle, std::uint16_t* size) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_GAME_SIZE;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    if (!size) return result(fn, TAVX_E_PARAMETER);
    if (db->current == 0) return result(fn, TAVX_E_POINTER);
    std::vector<std::uint8_t> record;
    // The whole record is read just to measure it.
    if (const int rc = db->store->read(db->current, record); rc != TAVX_OK) return result(fn, rc);
    *size = static_cast<std::uint16_t>(record.size());
    return TAVX_OK;
}

int ReadGame(TAVXHANDLE handle, int, int, void* buffer, std::uint32_t bufferSize,
             std::uint16_t* length) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_READ;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    // The two int arguments are ignored.
    if (!buffer || !length) return result(fn, TAVX_E_PARAMETER);
    if (db->current == 0) return result(fn, TAVX_E_POINTER);
    std::vector<std::uint8_t> record;
    if (const int rc = db->store->read(db->current, record); rc != TAVX_OK) return result(fn, rc);
    // A buffer that is too small fails before anything is copied.
    if (record.size() > bufferSize) return result(fn, TAVX_E_PARAMETER);
    std::memcpy(buffer, record.data(), record.size());
    *length = static_cast<std::uint16_t>(record.size());
    return TAVX_OK;
}

int AddGame(TAVXHANDLE handle, const void* record, std::uint32_t length) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_ADD;
    Database* db = writable(handle, fn);
    if (!db) return lastCode();
    if (!record || length == 0 || length > TAVX_MAX_RECORD) return result(fn, TAVX_E_PARAMETER);
    std::uint32_t id = 0;
    const int rc = db->store->add({static_cast<const std::uint8_t*>(record), length}, id);
    if (rc != TAVX_OK) return result(fn, rc);
    // The added game becomes the current one.
    db->current = id;
    return TAVX_OK;
}

int TavxAddGames(TAVXHANDLE handle, const void* const* records, const std::uint32_t* lengths,
                 std::uint32_t count, TAVXDBPTR* pointers) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_ADD;
    Database* db = writable(handle, fn);
    if (!db) return lastCode();
    if (!records || !lengths || count == 0) return result(fn, TAVX_E_PARAMETER);
    std::vector<std::span<const std::uint8_t>> spans(count);
    // Every record is checked before any is stored, so one bad record stores none.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!records[i] || lengths[i] == 0 || lengths[i] > TAVX_MAX_RECORD)
            return result(fn, TAVX_E_PARAMETER);
        spans[i] = {static_cast<const std::uint8_t*>(records[i]), lengths[i]};
    }
    std::vector<std::uint32_t> ids;
    if (const int rc = db->store->addAll(spans, ids); rc != TAVX_OK) return result(fn, rc);
    // pointers is optional; when given, it must hold count entries.
    if (pointers) std::copy(ids.begin(), ids.end(), pointers);
    db->current = ids.back();
    return TAVX_OK;
}

int UpdateGame(TAVXHANDLE handle, int, int, const void* record, std::uint32_t length) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_UPDATE;
    Database* db = writable(handle, fn);
    if (!db) return lastCode();
    if (!record || length == 0 || length > TAVX_MAX_RECORD) return result(fn, TAVX_E_PARAMETER);
    // The two int arguments are ignored.
    if (db->current == 0) return result(fn, TAVX_E_POINTER);
    // Replaced in place: the game keeps its pointer.
    const int rc =
        db->store->update(db->current, {static_cast<const std::uint8_t*>(record), length});
    return rc == TAVX_OK ? TAVX_OK : result(fn, rc);
}

int DeleteGame(TAVXHANDLE handle) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_DELETE;
    Database* db = writable(handle, fn);
    if (!db) return lastCode();
    // current is not cleared after the delete.
    if (db->current == 0) return result(fn, TAVX_E_POINTER);
    // The pointer stays as the search position: FindNextGame goes on behind it.
    const int rc = db->store->remove(db->current);
    return rc == TAVX_OK ? TAVX_OK : result(fn, rc);
}

int DeleteGameAbs(TAVXHANDLE handle, TAVXDBPTR pointer) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_DELETE_ABS;
    Database* db = writable(handle, fn);
    if (!db) return lastCode();
    if (pointer == 0) return result(fn, TAVX_E_POINTER);
    // current is left as it was, even if it names the deleted game.
    const int rc = db->store->remove(pointer);
    return rc == TAVX_OK ? TAVX_OK : result(fn, rc);
}

int SetProgressFunction(TavxProgressFn progress) {
    std::lock_guard lock(gMutex);
    // Needs no InitDataBase and accepts null. Each long operation reads it once when it starts.
    gProgress = progress;
    return TAVX_OK;
}

int CompressDataBase(TAVXHANDLE handle) {
    // Runs through longOperation: only writable handles, with the API lock released during the
    // work.
    return longOperation(handle, TAVX_FN_COMPRESS,
                         [](Store& s, TavxProgressFn p) { return s.compress(p); });
}

int ReIndexDataBase(TAVXHANDLE handle) {
    return longOperation(handle, TAVX_FN_REINDEX,
                         [](Store& s, TavxProgressFn p) { return s.reindex(p); });
}

int TavxCheckDataBase(TAVXHANDLE handle, TavxReportFn report, void* context) {
    std::lock_guard lock(gMutex);
    constexpr int fn = TAVX_FN_VALIDATE;
    Database* db = lookup(handle, fn);
    if (!db) return lastCode();
    db->busy = true;
    // Unlike longOperation, the lock is held throughout. The busy flag makes a progress or report
    // callback that re-enters on the same thread get TAVX_E_IN_USE for this handle. lookup, not
    // writable, lets read-only handles be checked.
    const int rc = db->store->check(gProgress, report, context);
    db->busy = false;
    return rc == TAVX_OK ? TAVX_OK : result(fn, rc);
}

}  // extern "C"
