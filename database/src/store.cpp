/*
 * Keeps games in an SQLite file, one row per game: the record, deflated where that makes it
 * smaller and flagged as such, plus case-folded white, black, event and opening keys and year,
 * month and day, all indexed for search. Store opens or creates the file, checks its application
 * id, user_version and meta format row, and upgrades version 1 files by adding the packed column.
 * Writes run in a Transaction or a batch opened by begin. Each add, update and removal also
 * updates meta 'changed', and a removal also updates 'deleted'. Prepared statements are cached by
 * their SQL text and reset by a Reset guard after each use.
 */
#include "store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fold_case.h"
#include "zw/tavxbase/record_fields.h"

namespace zw::tavx {
namespace {

// The five indexes back the searches buildSearchSql emits; AUTOINCREMENT keeps the id of a deleted
// game from being given to a later one.
constexpr const char* kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE games(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  record BLOB NOT NULL,
  packed INTEGER NOT NULL DEFAULT 0,
  white_key TEXT NOT NULL,
  black_key TEXT NOT NULL,
  event_key TEXT NOT NULL,
  opening_key TEXT NOT NULL,
  year INTEGER NOT NULL,
  month INTEGER NOT NULL,
  day INTEGER NOT NULL);
CREATE INDEX games_white ON games(white_key);
CREATE INDEX games_black ON games(black_key);
CREATE INDEX games_event ON games(event_key);
CREATE INDEX games_opening ON games(opening_key);
CREATE INDEX games_date ON games(year, month, day);
)sql";

// Stored as meta 'format'; open refuses a file whose row differs.
constexpr const char* kFormatName = "zugwerk-games";

struct Keys {
    std::string white, black, event, opening;
    int year = 0, month = 0, day = 0;
};

// The keys are the record's fields case-folded by foldCase; false only when readRecordFields finds
// the record malformed, and keys is then left untouched.
bool keysOf(std::span<const std::uint8_t> record, Keys& keys) {
    RecordFields f;
    if (!readRecordFields(record, f)) return false;
    keys.white = foldCase(f.white);
    keys.black = foldCase(f.black);
    keys.event = foldCase(f.event);
    keys.opening = foldCase(f.opening);
    keys.year = f.year;
    keys.month = f.month;
    keys.day = f.day;
    return true;
}

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go before the statement runs.
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Binds the keys to parameters first..first+6.
void bindKeys(sqlite3_stmt* s, int first, const Keys& k) {
    bindText(s, first, k.white);
    bindText(s, first + 1, k.black);
    bindText(s, first + 2, k.event);
    bindText(s, first + 3, k.opening);
    sqlite3_bind_int(s, first + 4, k.year);
    sqlite3_bind_int(s, first + 5, k.month);
    sqlite3_bind_int(s, first + 6, k.day);
}

// Resets a cached statement and clears its bindings when the scope ends, so its next user starts
// clean even after an early return.
class Reset {
  public:
    explicit Reset(sqlite3_stmt* s) : s_(s) {}
    ~Reset() {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }

  private:
    sqlite3_stmt* s_;
};

// A transaction that rolls back unless committed.
class Transaction {
  public:
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here, after the busy
    // timeout, rather than partway through the writes.
    explicit Transaction(sqlite3* db) : db_(db) {
        rc_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~Transaction() {
        // Only a transaction that began and was never passed to commit is rolled back here; commit
        // does its own rollback on failure.
        if (rc_ == SQLITE_OK && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    int started() const { return rc_; }
    // SQLITE_OK, or the failed commit's code, reported before the rollback
    // replaces the connection's last error (a full disk must not read as unknown).
    int commit() {
        done_ = true;
        const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return rc;
        const int code = sqlite3_extended_errcode(db_);
        std::fprintf(stderr, "tavxbase: commit: %s (%d)\n", sqlite3_errmsg(db_), code);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return code;
    }

  private:
    sqlite3* db_;
    int rc_;
    bool done_ = false;
};

// rc & 0xFF reduces an extended result code to its primary code, so SQLITE_IOERR_WRITE maps as
// SQLITE_IOERR; writing only decides how an I/O error is reported.
int codeFor(int rc, bool writing) {
    switch (rc & 0xFF) {
        case SQLITE_NOMEM:
            return TAVX_E_MEMORY;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return TAVX_E_ACCESS;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return TAVX_E_IN_USE;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return TAVX_E_INVALID_DATA;
        case SQLITE_INTERRUPT:
            return TAVX_E_INTERRUPTED;
        case SQLITE_FULL:
            return TAVX_E_WRITE;
        case SQLITE_IOERR:
            return writing ? TAVX_E_WRITE : TAVX_E_READ;
        case SQLITE_CANTOPEN:
            return TAVX_E_NOT_FOUND;
        default:
            return TAVX_E_UNKNOWN;
    }
}

// Packs a time into 16 bits: hour in the top 5, minute in the next 6, seconds halved in the low 5.
// Example: 13:45:30 gives 13 shifted by 11, 45 shifted by 5 and 15, together 28079.
std::uint16_t packTime(const std::tm& t) {
    return static_cast<std::uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

// Shared by the long operations and, in compress, by SQLite's progress callback; ticks and
// estimate are used only there.
struct ProgressState {
    TavxProgressFn fn = nullptr;
    std::int64_t ticks = 0, estimate = 1;
    int last = -1;
    bool stopped = false;
    bool report(int percent) {
        // Without a callback it only says whether an earlier callback asked to stop; once one
        // returns 0, every later report returns false without calling it again.
        if (!fn || stopped) return !stopped;
        if (fn(std::clamp(percent, 0, 100)) == 0) stopped = true;
        return !stopped;
    }
};

}  // namespace

bool isOurHeader(std::span<const std::uint8_t> h) {
    static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    if (h.size() < 100 || std::memcmp(h.data(), kMagic, 16) != 0) return false;
    // Bytes 68 to 71 of an SQLite header hold the application id, big-endian; a valid SQLite file
    // with another id is not ours.
    const std::uint32_t appId = static_cast<std::uint32_t>(h[68]) << 24 |
                                static_cast<std::uint32_t>(h[69]) << 16 |
                                static_cast<std::uint32_t>(h[70]) << 8 | h[71];
    return appId == kApplicationId;
}

Store::~Store() {
    // Statements are finalized first; sqlite3_close_v2 would otherwise keep the connection alive
    // until they were.
    for (auto& [sql, s] : statements_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
    if (tidyPath_.empty()) return;
    // Only a writer may remove the log files; as the last connection it does so on closing.
    sqlite3* writer = nullptr;
    // One statement is run so that the connection has read the database before its close.
    if (sqlite3_open_v2(tidyPath_.c_str(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK)
        sqlite3_exec(writer, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    sqlite3_close_v2(writer);
}

namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Examples: "games/a.db" gives "games", "/a.db" gives "/", and "a.db" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// "file:" URI of a path: the characters a URI gives meaning to are escaped.
std::string fileUri(const std::string& path) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        // Example: a path containing ? gets %3F there, so SQLite does not take the rest as URI
        // parameters.
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

}  // namespace

// Logs the connection's latest extended code and message under what, and maps the code as a
// write's.
int Store::error(const char* what) {
    const int rc = sqlite3_extended_errcode(db_);
    std::fprintf(stderr, "tavxbase: %s: %s (%d)\n", what, sqlite3_errmsg(db_), rc);
    return codeFor(rc, true);
}

int Store::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? TAVX_OK : error(sql);
}

// Looks the SQL up by its characters, not its pointer; a new statement is prepared as persistent
// and kept until the Store is destroyed. A failed prepare is logged, not cached, and gives null,
// which the callers check.
sqlite3_stmt* Store::statement(const char* sql) {
    for (auto& [text, s] : statements_)
        if (text == sql) return s;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        error(sql);
        return nullptr;
    }
    statements_.emplace_back(sql, s);
    return s;
}

// The log is copied into the file once it holds about 16 MB, whatever the page size.
int Store::limitLog() {
    int pageSize = 4096;
    if (sqlite3_stmt* s = statement("PRAGMA page_size")) {
        // A failed read keeps 4096, and a page size below 512 is never used as the divisor.
        if (sqlite3_step(s) == SQLITE_ROW) pageSize = std::max(512, sqlite3_column_int(s, 0));
        sqlite3_reset(s);
    }
    char pragma[64];
    // Example: 4096-byte pages give 16777216 / 4096 = 4096 pages; the 32768-byte pages of a
    // created file give 512.
    std::snprintf(pragma, sizeof pragma, "PRAGMA wal_autocheckpoint=%d", (16 << 20) / pageSize);
    return exec(pragma);
}

int Store::setUp(bool readWrite) {
    // Extended codes let codeFor and the logs see the full error; the 5000 ms busy timeout makes a
    // locked database wait before failing with SQLITE_BUSY.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    // WAL: readers never block the one writer. NORMAL: a commit is durable once it is in
    // the log, which a killed process cannot undo; only a power loss may cost the last
    // commits, never consistency. The writer's cache holds the five key indexes of a
    // large import, whose inserts land all over them.
    if (!readWrite) return TAVX_OK;
    // A negative cache_size counts KiB, so the writer's cache is 65536 KiB.
    const int rc = exec("PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536");
    return rc == TAVX_OK ? limitLog() : rc;
}

int Store::open(const std::string& path, bool readWrite, std::unique_ptr<Store>& out) {
    sqlite3* db = nullptr;
    // PRIVATECACHE gives each Store its own page cache even when another connection in the process
    // opens the same file.
    int flags = (readWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                SQLITE_OPEN_PRIVATECACHE;
    std::string name = path;
    bool tidy = false;
    if (!readWrite && !fileExists(path + "-wal")) {
        // No writer is at work (it would hold the log open). Where the log files cannot
        // be made (read-only folder or medium) the file is read as it stands; where they
        // can, they are removed again on closing, so a reader leaves no trace.
        if (::access(path.c_str(), W_OK) != 0 || ::access(folderOf(path).c_str(), W_OK) != 0) {
            // immutable=1 tells SQLite the file cannot change, so it reads with no locks and no
            // log files.
            name = fileUri(path) + "?immutable=1";
            flags |= SQLITE_OPEN_URI;
        } else {
            // The log files are removed on closing only when neither existed before this open.
            tidy = !fileExists(path + "-shm");
        }
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    // The Store is made even when the open failed, so its destructor closes the handle
    // sqlite3_open_v2 can return along with an error.
    std::unique_ptr<Store> store(new Store(db));
    // tidyPath_ is set before any check, so the destructor tidies after a failed open as well.
    if (tidy) store->tidyPath_ = path;
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "tavxbase: cannot open %s: %s\n", path.c_str(), sqlite3_errmsg(db));
        return codeFor(rc, false);
    }
    if (const int r = store->setUp(readWrite); r != TAVX_OK) return r;
    // Our header said so; the schema must agree before anything is written.
    sqlite3_stmt* s = nullptr;
    int version = -1;
    bool hasFormat = false;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key='format'", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(s, 0);
        hasFormat = text && std::strcmp(reinterpret_cast<const char*>(text), kFormatName) == 0;
    }
    sqlite3_finalize(s);
    // Only version 1 and kSchemaVersion pass, and only with the meta format row naming this
    // format; a missing meta table leaves hasFormat false.
    if ((version != 1 && version != kSchemaVersion) || !hasFormat) {
        std::fprintf(stderr, "tavxbase: %s: unknown schema (version %d)\n", path.c_str(), version);
        return TAVX_E_INVALID_DATA;
    }
    // A version 1 file opened read-only is read with a constant 0 in place of the packed column;
    // opened for writing, it is upgraded first.
    if (version == 1) {
        if (!readWrite)
            store->packedColumn_ = false;
        else if (const int r = store->upgrade(); r != TAVX_OK)
            return r;
    }
    out = std::move(store);
    return TAVX_OK;
}

// Version 1 kept every record as it came; the column says that of its rows.
int Store::upgrade() {
    // The new column and the version bump commit together; on a failure the Transaction rolls both
    // back and the file stays at version 1.
    Transaction t(db_);
    if (t.started() != SQLITE_OK) return error("begin");
    if (exec("ALTER TABLE games ADD COLUMN packed INTEGER NOT NULL DEFAULT 0") != TAVX_OK ||
        exec("PRAGMA user_version=2") != TAVX_OK)
        return TAVX_E_WRITE;
    if (const int rc = t.commit(); rc != SQLITE_OK) return codeFor(rc, true);
    return TAVX_OK;
}

void Store::bindRecord(sqlite3_stmt* s, int index, std::span<const std::uint8_t> record,
                       const std::vector<std::uint8_t>* packedBefore) {
    // A record packed beforehand by packAll is used as given; otherwise packer_ packs it now, and
    // since SQLITE_STATIC binds without copying, those bytes must outlive the step. An empty
    // packing keeps the record raw with flag 0.
    const std::span<const std::uint8_t> packed =
        packedBefore ? std::span<const std::uint8_t>(*packedBefore) : packer_.pack(record);
    const auto& kept = packed.empty() ? record : packed;
    sqlite3_bind_blob(s, index, kept.data(), static_cast<int>(kept.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, index + 1, packed.empty() ? 0 : 1);
}

bool Store::recordOf(sqlite3_stmt* s, int column, std::vector<std::uint8_t>& record) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, column));
    // A NULL blob gives an empty span; the flag is read from the column after the blob.
    const std::span<const std::uint8_t> bytes(data, data ? sqlite3_column_bytes(s, column) : 0);
    if (sqlite3_column_int(s, column + 1) == 0) {
        record.assign(bytes.begin(), bytes.end());
        return true;
    }
    return packer_.unpack(bytes, record);
}

int Store::createSchema(const std::string& description) {
    {
        Transaction t(db_);
        if (t.started() != SQLITE_OK) return error("begin");
        char pragma[64];
        std::snprintf(pragma, sizeof pragma, "PRAGMA application_id=%d",
                      static_cast<int>(kApplicationId));
        if (exec(pragma) != TAVX_OK || exec("PRAGMA user_version=2") != TAVX_OK ||
            exec(kSchema) != TAVX_OK)
            return TAVX_E_CREATE;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "INSERT INTO meta(key, value) VALUES(?, ?)", -1, &s, nullptr) !=
            SQLITE_OK)
            return error("meta");
        const auto now = static_cast<sqlite3_int64>(std::time(nullptr));
        // put binds an int64 as a number and anything else as copied text; the statement is reset
        // after each row so it can be stepped again.
        auto put = [&](const char* key, auto value) {
            sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
            if constexpr (std::is_same_v<decltype(value), sqlite3_int64>)
                sqlite3_bind_int64(s, 2, value);
            else
                sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT);
            const bool ok = sqlite3_step(s) == SQLITE_DONE;
            sqlite3_reset(s);
            return ok;
        };
        // && stops at the first failed row; created and changed start at the same time, deleted at
        // 0.
        const bool ok = put("format", std::string(kFormatName)) &&
                        put("description", description) && put("created", now) &&
                        put("changed", now) && put("deleted", sqlite3_int64{0});
        sqlite3_finalize(s);
        if (!ok) return error("meta");
        if (const int rc = t.commit(); rc != SQLITE_OK) return codeFor(rc, true);
    }
    return TAVX_OK;
}

int Store::create(const std::string& path, const std::string& description,
                  std::unique_ptr<Store>& out) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE,
        nullptr);
    std::unique_ptr<Store> store(new Store(db));
    if (rc != SQLITE_OK) return TAVX_E_CREATE;
    // Large pages: an import writes (and copies from the log) a third fewer pages'
    // worth of system calls; searches stay index lookups.
    if (store->setUp(true) != TAVX_OK || store->exec("PRAGMA page_size=32768") != TAVX_OK ||
        store->limitLog() != TAVX_OK || store->createSchema(description) != TAVX_OK ||
        store->exec("PRAGMA journal_mode=WAL") != TAVX_OK)
        return TAVX_E_CREATE;
    out = std::move(store);
    return TAVX_OK;
}

int Store::createInMemory(const std::string& description, std::unique_ptr<Store>& out) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<Store> store(new Store(db));
    if (rc != SQLITE_OK || store->createSchema(description) != TAVX_OK) return TAVX_E_MEMORY;
    out = std::move(store);
    return TAVX_OK;
}

// Sets meta 'changed' to now and, for a deletion, adds one to 'deleted'; it runs inside the
// caller's transaction and counts the change in localChanges_.
int Store::touch(bool deleted) {
    sqlite3_stmt* s = statement("UPDATE meta SET value=? WHERE key='changed'");
    if (!s) return TAVX_E_WRITE;
    {
        // The inner scope resets the first statement before the second runs.
        Reset r(s);
        sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(std::time(nullptr)));
        if (sqlite3_step(s) != SQLITE_DONE) return error("change date");
    }
    if (deleted) {
        sqlite3_stmt* d = statement("UPDATE meta SET value=value+1 WHERE key='deleted'");
        if (!d) return TAVX_E_WRITE;
        Reset r(d);
        if (sqlite3_step(d) != SQLITE_DONE) return error("deleted count");
    }
    ++localChanges_;
    return TAVX_OK;
}

// Opens a batch: until commit or rollback, add inserts straight into this transaction instead of
// opening one of its own.
int Store::begin() {
    if (exec("BEGIN IMMEDIATE") != TAVX_OK) return TAVX_E_WRITE;
    inBatch_ = true;
    return TAVX_OK;
}

int Store::commit() {
    // inBatch_ is cleared first, so even a failed commit ends batch mode.
    inBatch_ = false;
    const int rc = exec("COMMIT");  // the code is read before the rollback
    if (rc == TAVX_OK) return TAVX_OK;
    rollback();
    return rc;
}

void Store::rollback() {
    inBatch_ = false;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// One row, inside the caller's transaction.
int Store::insert(std::span<const std::uint8_t> record, std::uint32_t& id,
                  const std::vector<std::uint8_t>* packed) {
    Keys keys;
    if (!keysOf(record, keys)) return TAVX_E_RECORD_FORMAT;
    sqlite3_stmt* s = statement(
        "INSERT INTO games(record, packed, white_key, black_key, event_key, opening_key, year, "
        "month, day) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!s) return TAVX_E_WRITE;
    Reset r(s);
    bindRecord(s, 1, record, packed);
    bindKeys(s, 3, keys);
    if (sqlite3_step(s) != SQLITE_DONE) return error("add game");
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db_);
    if (rowid <= 0 || rowid > 0xFFFFFFFFll) return TAVX_E_FULL;  // a pointer must fit 32 bits
    id = static_cast<std::uint32_t>(rowid);
    return TAVX_OK;
}

int Store::add(std::span<const std::uint8_t> record, std::uint32_t& id) {
    if (inBatch_) {
        std::uint32_t added = 0;
        if (const int rc = insert(record, added); rc != TAVX_OK) {
            // A full id space rolls back the whole batch and ends it; other errors leave the batch
            // open for the caller.
            if (rc == TAVX_E_FULL) rollback();
            return rc;
        }
        if (const int rc = touch(false); rc != TAVX_OK) return rc;
        id = added;
        return TAVX_OK;
    }
    std::vector<std::uint32_t> ids;
    // Outside a batch, a single record goes through addAll, so it is packed and written in a
    // transaction of its own.
    const std::span<const std::uint8_t> one[] = {record};
    if (const int rc = addAll(one, ids); rc != TAVX_OK) return rc;
    id = ids[0];
    return TAVX_OK;
}

int Store::addAll(std::span<const std::span<const std::uint8_t>> records,
                  std::vector<std::uint32_t>& ids) {
    ids.clear();
    // Packed before the write lock is taken.
    const auto packed = packAll(records);
    Transaction t(db_);
    if (t.started() != SQLITE_OK) return error("begin");
    // Ids are collected aside and handed out only after the commit; on any error ids stays empty
    // and the Transaction rolls every insert back.
    std::vector<std::uint32_t> added(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (const int rc = insert(records[i], added[i], &packed[i]); rc != TAVX_OK)
            return rc;  // rolls back
    if (const int rc = touch(false); rc != TAVX_OK) return rc;
    if (const int rc = t.commit(); rc != SQLITE_OK) return codeFor(rc, true);
    ids = std::move(added);
    return TAVX_OK;
}

int Store::update(std::uint32_t id, std::span<const std::uint8_t> record) {
    Keys keys;
    if (!keysOf(record, keys)) return TAVX_E_RECORD_FORMAT;
    sqlite3_stmt* s = statement(
        "UPDATE games SET record=?, packed=?, white_key=?, black_key=?, event_key=?, "
        "opening_key=?, year=?, month=?, day=? WHERE id=?");
    if (!s) return TAVX_E_WRITE;
    // The statement is fetched before the transaction begins; Reset is declared after the
    // Transaction, so on an early return the statement is reset before the rollback.
    Transaction t(db_);
    if (t.started() != SQLITE_OK) return error("begin");
    Reset r(s);
    bindRecord(s, 1, record);
    bindKeys(s, 3, keys);
    sqlite3_bind_int64(s, 10, id);
    if (sqlite3_step(s) != SQLITE_DONE) return error("update game");
    // No row with that id changed: TAVX_E_POINTER, and the Transaction rolls back.
    if (sqlite3_changes(db_) != 1) return TAVX_E_POINTER;
    if (const int rc = touch(false); rc != TAVX_OK) return rc;
    if (const int rc = t.commit(); rc != SQLITE_OK) return codeFor(rc, true);
    return TAVX_OK;
}

int Store::remove(std::uint32_t id) {
    sqlite3_stmt* s = statement("DELETE FROM games WHERE id=?");
    if (!s) return TAVX_E_WRITE;
    Transaction t(db_);
    if (t.started() != SQLITE_OK) return error("begin");
    Reset r(s);
    sqlite3_bind_int64(s, 1, id);
    if (sqlite3_step(s) != SQLITE_DONE) return error("delete game");
    if (sqlite3_changes(db_) != 1) return TAVX_E_POINTER;
    // touch(true) counts the removal in meta 'deleted', which compress sets back to 0.
    if (const int rc = touch(true); rc != TAVX_OK) return rc;
    if (const int rc = t.commit(); rc != SQLITE_OK) return codeFor(rc, true);
    return TAVX_OK;
}

int Store::read(std::uint32_t id, std::vector<std::uint8_t>& record) {
    // Files still at version 1 select a constant 0, so recordOf treats every record as raw; the
    // two texts are two separate cached statements.
    sqlite3_stmt* s = statement(packedColumn_ ? "SELECT record, packed FROM games WHERE id=?"
                                              : "SELECT record, 0 FROM games WHERE id=?");
    if (!s) return TAVX_E_READ;
    Reset r(s);
    sqlite3_bind_int64(s, 1, id);
    const int rc = sqlite3_step(s);
    // No row: the id names no game.
    if (rc == SQLITE_DONE) return TAVX_E_POINTER;
    if (rc != SQLITE_ROW) return error("read game");
    if (!recordOf(s, 0, record)) {
        std::fprintf(stderr, "tavxbase: game %u: the stored record does not unpack\n", id);
        return TAVX_E_INVALID_DATA;
    }
    return TAVX_OK;
}

int Store::exists(std::uint32_t id) {
    sqlite3_stmt* s = statement("SELECT 1 FROM games WHERE id=?");
    if (!s) return TAVX_E_READ;
    Reset r(s);
    sqlite3_bind_int64(s, 1, id);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return TAVX_OK;
    return rc == SQLITE_DONE ? TAVX_E_POINTER : error("find game");
}

int Store::next(std::uint32_t after, std::uint32_t& id) {
    sqlite3_stmt* s = statement("SELECT id FROM games WHERE id>? ORDER BY id LIMIT 1");
    if (!s) return TAVX_E_READ;
    Reset r(s);
    sqlite3_bind_int64(s, 1, after);
    const int rc = sqlite3_step(s);
    // TAVX_END_OF_INDEX when no id follows after; ids are walked in ascending order.
    if (rc == SQLITE_DONE) return TAVX_END_OF_INDEX;
    if (rc != SQLITE_ROW) return error("next game");
    id = static_cast<std::uint32_t>(sqlite3_column_int64(s, 0));
    return TAVX_OK;
}

// Appends up to max ids above after, in ascending order, without clearing ids; max 0 yields none.
int Store::nextMany(std::uint32_t after, std::uint32_t max, std::vector<std::uint32_t>& ids) {
    sqlite3_stmt* s = statement("SELECT id FROM games WHERE id>? ORDER BY id LIMIT ?");
    if (!s) return TAVX_E_READ;
    Reset r(s);
    sqlite3_bind_int64(s, 1, after);
    sqlite3_bind_int64(s, 2, max);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        ids.push_back(static_cast<std::uint32_t>(sqlite3_column_int64(s, 0)));
    return rc == SQLITE_DONE ? TAVX_OK : error("next games");
}

int Store::allIds(std::vector<std::uint32_t>& ids) {
    // Without an order the planner scans the smallest covering index; walking the
    // games table itself would read every record.
    return search(SqlQuery{"SELECT id FROM games", {}}, ids);
}

int Store::search(const SqlQuery& query, std::vector<std::uint32_t>& ids) {
    ids.clear();
    sqlite3_stmt* s = nullptr;
    // Each search is prepared anew, since its text varies with the query, and finalized after its
    // rows.
    if (sqlite3_prepare_v2(db_, query.sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return error("search");
    // binds[i] goes to parameter i + 1, as text or integer according to what it holds.
    for (std::size_t i = 0; i < query.binds.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        if (const auto* text = std::get_if<std::string>(&query.binds[i]))
            bindText(s, index, *text);
        else
            sqlite3_bind_int64(s, index, std::get<std::int64_t>(query.binds[i]));
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        ids.push_back(static_cast<std::uint32_t>(sqlite3_column_int64(s, 0)));
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return error("search");
    // The planner may walk an index; searches report games in database order.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return TAVX_OK;
}

int Store::info(TAVXDBINFO& info) {
    // Zeroing first leaves at 0 every field whose meta row is absent, and gives the description
    // its terminating NUL.
    std::memset(&info, 0, sizeof info);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM meta", -1, &s, nullptr) != SQLITE_OK)
        return error("info");
    auto setDate = [](sqlite3_int64 when, std::uint8_t& day, std::uint8_t& month,
                      std::uint16_t& year, std::uint16_t& time) {
        const std::time_t t = static_cast<std::time_t>(when);
        std::tm tm{};
        // A time localtime_r cannot convert leaves that date at 0.
        if (!localtime_r(&t, &tm)) return;
        day = static_cast<std::uint8_t>(tm.tm_mday);
        month = static_cast<std::uint8_t>(tm.tm_mon + 1);
        year = static_cast<std::uint16_t>(tm.tm_year + 1900);
        time = packTime(tm);
    };
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (key == "created") {
            setDate(sqlite3_column_int64(s, 1), info.createdDay, info.createdMonth,
                    info.createdYear, info.createdTime);
        } else if (key == "changed") {
            setDate(sqlite3_column_int64(s, 1), info.changedDay, info.changedMonth,
                    info.changedYear, info.changedTime);
        } else if (key == "deleted") {
            info.deletedGames = static_cast<std::uint32_t>(sqlite3_column_int64(s, 1));
        } else if (key == "description") {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            const std::string_view d = text ? text : "";
            std::size_t n = std::min(d.size(), sizeof info.description - 1);
            while (n > 0 && n < d.size() && (static_cast<unsigned char>(d[n]) & 0xC0) == 0x80) --n;
            std::memcpy(info.description, d.data(), n);
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return error("info");
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM games", -1, &s, nullptr) != SQLITE_OK)
        return error("count");
    // If the count returns no row, games is set to 0x7FFFFFFF rather than 0.
    info.games = sqlite3_step(s) == SQLITE_ROW
                     ? static_cast<std::uint32_t>(sqlite3_column_int64(s, 0))
                     : 0x7FFFFFFFu;
    sqlite3_finalize(s);
    return TAVX_OK;
}

int Store::compress(TavxProgressFn progress) {
    ProgressState state;
    state.fn = progress;
    // Example: 1000 pages give an estimate of 3010 ticks, so 1505 ticks report 50%.
    sqlite3_int64 pages = 1;
    if (sqlite3_stmt* s = statement("PRAGMA page_count")) {
        Reset r(s);
        if (sqlite3_step(s) == SQLITE_ROW)
            pages = std::max<sqlite3_int64>(1, sqlite3_column_int64(s, 0));
    }
    // Roughly the handler calls VACUUM makes per page; the bar need not be exact.
    state.estimate = pages * 3 + 10;
    if (!state.report(0)) return TAVX_E_INTERRUPTED;
    // The handler runs about every 4000 virtual machine instructions and keeps the bar at 99 or
    // below; returning 1 interrupts VACUUM, which then fails with state.stopped set.
    sqlite3_progress_handler(
        db_, 4000,
        [](void* p) -> int {
            auto* st = static_cast<ProgressState*>(p);
            ++st->ticks;
            return st->report(
                       static_cast<int>(std::min<std::int64_t>(99, st->ticks * 100 / st->estimate)))
                       ? 0
                       : 1;
        },
        &state);
    const int rc = sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
    // The handler is removed at once: it points at state, which lives only in this call.
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (state.stopped) return TAVX_E_INTERRUPTED;
        return error("compress");
    }
    // VACUUM has rewritten the file without the space deleted games held, so the count starts
    // again at 0.
    if (exec("UPDATE meta SET value=0 WHERE key='deleted'") != TAVX_OK) return TAVX_E_WRITE;
    // TRUNCATE copies the log into the file and cuts the log to zero bytes.
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    ++localChanges_;
    state.report(100);
    return TAVX_OK;
}

int Store::reindex(TavxProgressFn progress) {
    ProgressState state;
    state.fn = progress;
    if (!state.report(0)) return TAVX_E_INTERRUPTED;
    // Everything below is one transaction: an interruption or error returns, and the Transaction
    // rolls back every key written so far.
    Transaction t(db_);
    if (t.started() != SQLITE_OK) return error("begin");
    std::vector<std::uint32_t> ids;
    if (const int rc = search(SqlQuery{"SELECT id FROM games", {}}, ids); rc != TAVX_OK) return rc;
    sqlite3_stmt* s = statement(
        "UPDATE games SET white_key=?, black_key=?, event_key=?, opening_key=?, year=?, "
        "month=?, day=? WHERE id=?");
    if (!s) return TAVX_E_INDEX_WRITE;
    std::vector<std::uint8_t> record;
    int lastPercent = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (const int rc = read(ids[i], record); rc != TAVX_OK) return rc;
        Keys keys;
        keysOf(record, keys);  // records were checked when they were stored
        Reset r(s);
        bindKeys(s, 1, keys);
        sqlite3_bind_int64(s, 8, ids[i]);
        if (sqlite3_step(s) != SQLITE_DONE) return error("re-index");
        // The rows take the bar from 0 to 95, and report is called only when the percentage
        // changes. Example: with 200 games the third row gives 3 * 95 / 200 = 1.
        const int percent = static_cast<int>((i + 1) * 95 / ids.size());
        if (percent != lastPercent) {
            lastPercent = percent;
            if (!state.report(percent)) return TAVX_E_INTERRUPTED;  // rolls back
        }
    }
    // REINDEX rebuilds every index and ANALYZE refreshes the planner's statistics, both before the
    // commit.
    if (exec("REINDEX") != TAVX_OK || exec("ANALYZE") != TAVX_OK) return TAVX_E_INDEX_WRITE;
    if (!state.report(99)) return TAVX_E_INTERRUPTED;
    if (const int rc = t.commit(); rc != SQLITE_OK) return codeFor(rc, true);
    ++localChanges_;
    state.report(100);
    return TAVX_OK;
}

int Store::check(TavxProgressFn progress, TavxReportFn report, void* context) {
    ProgressState state;
    state.fn = progress;
    if (!state.report(0)) return TAVX_E_INTERRUPTED;
    int problems = 0;
    auto problem = [&](const std::string& text) {
        ++problems;
        // Every problem is counted; report, when given, receives its text with context.
        if (report) report(text.c_str(), context);
    };
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK)
        return error("check");
    int rc;
    // integrity_check returns the single row ok for a sound file, otherwise one row per problem.
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (text && std::strcmp(text, "ok") != 0) problem(std::string("storage: ") + text);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        // A file too damaged to walk is a finding, not a failure to check.
        problem(std::string("storage: ") + sqlite3_errmsg(db_));
        return TAVX_E_INVALID_DATA;
    }
    if (!state.report(30)) return TAVX_E_INTERRUPTED;
    std::int64_t games = 1;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM games", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        games = std::max<std::int64_t>(1, sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    // Rows come in id order with their stored keys, so each record can be unpacked, parsed again
    // and its keys compared with the stored ones.
    if (sqlite3_prepare_v2(db_,
                           packedColumn_
                               ? "SELECT id, record, packed, white_key, black_key, event_key, "
                                 "opening_key, year, month, day FROM games ORDER BY id"
                               : "SELECT id, record, 0, white_key, black_key, event_key, "
                                 "opening_key, year, month, day FROM games ORDER BY id",
                           -1, &s, nullptr) != SQLITE_OK)
        return error("check");
    std::vector<std::uint8_t> record;
    std::int64_t seen = 0;
    int lastPercent = 30;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto id = sqlite3_column_int64(s, 0);
        const std::string game = "game " + std::to_string(id) + ": ";
        Keys keys;
        if (!recordOf(s, 1, record)) {
            problem(game + "the stored record does not unpack");
        } else if (record.empty() || record.size() > TAVX_MAX_RECORD || !keysOf(record, keys)) {
            problem(game + "the record is no chunk sequence");
        } else {
            auto text = [&](int column) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
                return std::string(t ? t : "");
            };
            if (text(3) != keys.white || text(4) != keys.black || text(5) != keys.event ||
                text(6) != keys.opening || sqlite3_column_int(s, 7) != keys.year ||
                sqlite3_column_int(s, 8) != keys.month || sqlite3_column_int(s, 9) != keys.day)
                problem(game + "the search keys disagree with the record (zwdb reindex mends it)");
        }
        // The row walk moves the bar from 30 to at most 99: with 690 games, the tenth row gives 30
        // + 10 * 69 / 690 = 31.
        const int percent = 30 + static_cast<int>(++seen * 69 / games);
        if (percent != lastPercent) {
            lastPercent = percent;
            if (!state.report(percent)) {
                // This statement is not cached, so it is finalized before leaving.
                sqlite3_finalize(s);
                return TAVX_E_INTERRUPTED;
            }
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        problem(std::string("storage: ") + sqlite3_errmsg(db_));
        return TAVX_E_INVALID_DATA;
    }
    state.report(100);
    // Any problem found makes the result TAVX_E_INVALID_DATA even though the check ran to its end.
    return problems == 0 ? TAVX_OK : TAVX_E_INVALID_DATA;
}

}  // namespace zw::tavx
