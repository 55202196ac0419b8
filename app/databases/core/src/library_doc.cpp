// Library databases: every operation forwards to tavxbase with the document's handle.
#include <cstring>
#include <vector>

#include "docs.h"
#include "zw/partitur/partitur.h"

namespace zw::db {
namespace {

// The library takes a plain function and calls it on the thread running the
// operation; each thread's operation reaches its caller's progress through this.
thread_local const Progress* gProgress = nullptr;

// Returns 0, which stops the library's operation, only when this thread has a set, non-empty
// Progress and it returns false. Otherwise it returns 1 to go on.
int progressTrampoline(int percent) {
    return (gProgress && *gProgress && !(*gProgress)(percent)) ? 0 : 1;
}

// Installs the trampoline for one long library call and removes it on every way out of the scope.
// A later operation therefore never calls a Progress that has gone.
struct ProgressScope {
    explicit ProgressScope(const Progress& p) {
        gProgress = &p;
        SetProgressFunction(progressTrampoline);
    }
    ~ProgressScope() {
        SetProgressFunction(nullptr);
        gProgress = nullptr;
    }
};

}  // namespace

LibraryDoc::LibraryDoc(std::filesystem::path path, TAVXHANDLE handle, bool readOnly)
    : DatabaseDoc(Kind::Library, std::move(path)), handle_(handle) {
    // readOnly_ belongs to the base document, so it is set here rather than in the initializer
    // list.
    readOnly_ = readOnly;
}

// A zero handle is never closed.
LibraryDoc::~LibraryDoc() {
    if (handle_) CloseDataBase(handle_);
}

// Splits the library's last error code into a function and an error number for fail(), and passes
// rc through so callers can return it directly.
int LibraryDoc::libraryFailure(int rc) {
    const std::int64_t code = GetErrorCode();
    fail(::TavxFunctionOf(code), ::TavxErrorOf(code));
    return rc;
}

int LibraryDoc::queryCap(int capability) const {
    return QueryCap(handle_, capability);
}

int LibraryDoc::search(int rc) {
    if (rc < 0) return libraryFailure(rc);
    clearError();
    return rc;
}

int LibraryDoc::findFirst(bool useFilter) {
    return search(
        FindFirstGame(handle_, useFilter && !filter_.empty() ? keyList_.data() : nullptr));
}

int LibraryDoc::findNext(bool useFilter) {
    return search(FindNextGame(handle_, useFilter && !filter_.empty() ? keyList_.data() : nullptr));
}

int LibraryDoc::findMany(bool useFilter, TAVXDBPTR after, std::size_t max,
                         std::vector<TAVXDBPTR>& out) {
    // Appends after the entries already in out: out is grown by max for the library to write into,
    // then cut back to the count it reports.
    const std::size_t start = out.size();
    out.resize(start + max);
    std::uint32_t count = 0;
    const int rc =
        TavxFindGames(handle_, useFilter && !filter_.empty() ? keyList_.data() : nullptr, after,
                      out.data() + start, static_cast<std::uint32_t>(max), &count);
    out.resize(start + count);
    return search(rc);
}

int LibraryDoc::currentPointer(TAVXDBPTR& pointer) {
    const int rc = GetCurrentDBPTR(handle_, &pointer);
    return rc == TAVX_OK ? rc : libraryFailure(rc);
}

int LibraryDoc::setCurrentPointer(TAVXDBPTR pointer) {
    const int rc = SetCurrentDBPTR(handle_, pointer);
    return rc == TAVX_OK ? rc : libraryFailure(rc);
}

bool LibraryDoc::readRecord(TAVXDBPTR pointer, std::string& record) {
    // A zero pointer reads the current game without moving.
    if (pointer && setCurrentPointer(pointer) != TAVX_OK) return false;
    std::uint16_t size = 0;
    // The comma expression records the library's error and yields false.
    if (GetGameSize(handle_, &size) != TAVX_OK) return libraryFailure(0), false;
    record.resize(size);
    std::uint16_t length = 0;
    // The buffer is sized from GetGameSize, and the record is then cut to the length actually
    // read.
    if (ReadGame(handle_, 0, 0, record.data(), size, &length) != TAVX_OK)
        return libraryFailure(0), false;
    record.resize(length);
    return true;
}

bool LibraryDoc::loadGame(TAVXDBPTR pointer, CPartitur& game) {
    std::string record;
    if (!readRecord(pointer, record)) return false;
    if (game.loadRecord(record) != S_OK) {
        fail(TAVX_FN_READ, TAVX_E_RECORD_FORMAT);
        return false;
    }
    return true;
}

bool LibraryDoc::saveGame(TAVXDBPTR pointer, CPartitur& game) {
    if (readOnly_) {
        // A zero pointer means add and any other value means update; the reported function code
        // follows that choice.
        fail(pointer ? TAVX_FN_UPDATE : TAVX_FN_ADD, TAVX_E_ACCESS);
        return false;
    }
    std::string record;
    // A record longer than TAVX_MAX_RECORD is refused before anything is written.
    if (game.saveRecord(&record) != S_OK || record.size() > TAVX_MAX_RECORD) {
        fail(pointer ? TAVX_FN_UPDATE : TAVX_FN_ADD, TAVX_E_RECORD_FORMAT,
             record.size() > TAVX_MAX_RECORD ? "The game is longer than 65535 bytes" : "");
        return false;
    }
    int rc;
    if (pointer) {
        if (setCurrentPointer(pointer) != TAVX_OK) return false;
        rc = UpdateGame(handle_, 0, 0, record.data(), static_cast<std::uint32_t>(record.size()));
    } else {
        rc = AddGame(handle_, record.data(), static_cast<std::uint32_t>(record.size()));
    }
    if (rc != TAVX_OK) return libraryFailure(rc), false;
    TAVXDBPTR written = 0;
    // The library's current pointer after the write is taken as where the game went, and kept in
    // lastSaved_.
    if (currentPointer(written) != TAVX_OK) return false;
    lastSaved_ = written;
    return true;
}

int LibraryDoc::deleteGame(TAVXDBPTR pointer) {
    const int rc = pointer ? DeleteGameAbs(handle_, pointer) : DeleteGame(handle_);
    return rc == TAVX_OK ? rc : libraryFailure(rc);
}

bool LibraryDoc::info(DbInfo& out) {
    TAVXDBINFO raw{};
    if (GetDataBaseInfo(handle_, &raw, TAVX_INFO_SIZE) != TAVX_OK) return libraryFailure(0), false;
    out.description = raw.description;
    out.createdDay = raw.createdDay;
    out.createdMonth = raw.createdMonth;
    out.createdYear = raw.createdYear;
    out.createdTime = raw.createdTime;
    out.changedDay = raw.changedDay;
    out.changedMonth = raw.changedMonth;
    out.changedYear = raw.changedYear;
    out.changedTime = raw.changedTime;
    out.games = raw.games;
    out.deleted = raw.deletedGames;
    return true;
}

long long LibraryDoc::countHint() const {
    TAVXDBINFO raw{};
    // A count of 0x7FFFFFFF is treated as unknown, the same as a failed query, and reported as -1.
    if (GetDataBaseInfo(handle_, &raw, TAVX_INFO_SIZE) != TAVX_OK || raw.games == 0x7FFFFFFF)
        return -1;
    return raw.games;
}

bool LibraryDoc::reindex(const Progress& progress) {
    ProgressScope scope(progress);
    // On failure the comma expression records the error and the || yields false.
    return ReIndexDataBase(handle_) == TAVX_OK || (libraryFailure(0), false);
}

bool LibraryDoc::compress(const Progress& progress) {
    ProgressScope scope(progress);
    return CompressDataBase(handle_) == TAVX_OK || (libraryFailure(0), false);
}

bool LibraryDoc::reload() {
    // The new handle is opened before the old one is closed, so a failed reopen leaves the
    // document on its old, working handle.
    const TAVXHANDLE h =
        OpenDataBase(path_.c_str(), readOnly_ ? TAVX_OPEN_READONLY : TAVX_OPEN_READWRITE);
    if (!h) return libraryFailure(0), false;
    CloseDataBase(handle_);
    handle_ = h;
    return true;
}

OpenResult openLibrary(const std::filesystem::path& path) {
    initLibrary();
    OpenResult r;
    // Read-write is tried first. Only an access or in-use error falls back to read-only, and
    // readOnlyFallback tells the caller this happened.
    TAVXHANDLE h = OpenDataBase(path.c_str(), TAVX_OPEN_READWRITE);
    bool readOnly = false;
    if (!h) {
        const int code = ::TavxErrorOf(GetErrorCode());
        if (code == TAVX_E_ACCESS || code == TAVX_E_IN_USE) {
            h = OpenDataBase(path.c_str(), TAVX_OPEN_READONLY);
            readOnly = h != 0;
        }
    }
    if (!h) {
        // The error is read again here so that it describes the last attempt made.
        const std::int64_t code = GetErrorCode();
        r.error = {::TavxFunctionOf(code), ::TavxErrorOf(code), path.string()};
        return r;
    }
    r.readOnlyFallback = readOnly;
    r.doc = std::make_unique<LibraryDoc>(path, h, readOnly);
    return r;
}

}  // namespace zw::db
