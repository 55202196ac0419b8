/*
 * Copies games from an open document into a collection of the kind given by the target's
 * extension. GameWalk pages through the source with findMany and hands out one game at a time,
 * locking the document's access() only around each page search and each load. exportText writes
 * the target's old text, or a new header, and then the games as CRLF text to a temporary file that
 * is renamed over the target. exportLibrary stores each game's record in transactions of up to
 * 1000, building a missing target under a temporary name. createDatabase makes empty collections,
 * and sameFile keeps an export from writing into its own source.
 */
#include "zw/databases/export.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "zw/file_io.h"
#include "zw/partitur/partitur.h"

namespace zw::db {
namespace {

// The function code for errors raised by the export itself rather than by one library call.
constexpr int kFn = TAVX_FN_NONE;

// Every CR is dropped and each LF becomes CRLF, so "a\r\nb\n" turns into "a\r\nb\r\n"; the reserve
// leaves room for one added CR per 32 bytes.
std::string lineEndsCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string epdRecord(CPartitur& game) {
    std::string fen, comment;
    game.get_Position(&fen);
    game.get_Comment(&comment);
    std::size_t i = 0;
    // Advances past the first four space-separated fields of the FEN, so the move counters that
    // follow are dropped.
    for (int field = 0; field < 4; ++field) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        while (i < fen.size() && fen[i] != ' ') ++i;
    }
    std::string raw = fen.substr(0, i) + " " + comment;
    // Trailing line ends and spaces of the comment are trimmed, so a game without a comment ends
    // at the fourth field.
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r' || raw.back() == ' '))
        raw.pop_back();
    std::string out;
    for (char c : raw) {
        if (c == '\r') continue;
        // Inner line breaks become ';' so the record stays on one line.
        out += c == '\n' ? ';' : c;
    }
    return out + "\r\n";
}

// Today's local date as YYYY.MM.DD; in EPD the "; " lead makes both header lines comments.
std::string headerLines(Kind kind, const std::string& description) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[32];
    std::snprintf(date, sizeof date, "%4d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const std::string lead = kind == Kind::Epd ? "; " : "";
    return lead + "%DESC: " + description + "\r\n" + lead + "%DATE: " + date + "\r\n";
}

// The games a search finds, in pages, holding the document for one step at a
// time: the window's thread reads its rows in between.
class GameWalk {
  public:
    GameWalk(DatabaseDoc& doc, bool useFilter) : doc_(doc), useFilter_(useFilter) {}
    // 0 with the next game in `game`, 2 at the end, negative an error (error()).
    int next(CPartitur& game) {
        // When the page is used up, the next 256 pointers after the last game are fetched; last_
        // starts at 0, so the first page starts with findFirst.
        if (at_ == page_.size()) {
            page_.clear();
            at_ = 0;
            std::lock_guard lock(doc_.access());
            const int rc = doc_.findMany(useFilter_, last_, 256, page_);
            if (rc < 0) {
                error_ = {kFn, rc, doc_.lastError().detail};
                return rc;
            }
            // An empty page ends the walk with TAVX_END_OF_INDEX.
            if (page_.empty()) return TAVX_END_OF_INDEX;
        }
        last_ = page_[at_++];
        // The lock is released between the page search and each load, so the window's thread can
        // use the document in between.
        std::lock_guard lock(doc_.access());
        if (!doc_.loadGame(last_, game)) {
            error_ = {kFn, TAVX_E_READ, doc_.lastError().detail};
            return TAVX_E_READ;
        }
        return TAVX_OK;
    }
    const DbError& error() const { return error_; }

  private:
    DatabaseDoc& doc_;
    bool useFilter_;
    std::vector<TAVXDBPTR> page_;
    std::size_t at_ = 0;
    TAVXDBPTR last_ = 0;
    DbError error_;
};

void removeLibraryFiles(const std::string& path) {
    // Deletes the library file and the files with these suffixes beside it; unlink errors are
    // ignored, so missing ones do not matter.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

// A text target: its old bytes (or a new header) and the exported games go to a
// file beside it that replaces it at the end.
ExportResult exportText(DatabaseDoc& source, const std::filesystem::path& target, Kind kind,
                        bool useFilter, const std::function<bool(std::size_t)>& perGame,
                        const std::function<std::optional<std::string>()>& describe) {
    ExportResult r;
    std::string existing;
    // An existing target is opened to lock and read it; the non-blocking exclusive lock is held
    // until the Closer runs, after the rename.
    int lockFd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd >= 0) {
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFd);
            r.error = {TAVX_FN_OPEN, TAVX_E_IN_USE, target.string()};
            return r;
        }
        if (!readAll(lockFd, existing)) {
            ::close(lockFd);
            r.error = {TAVX_FN_OPEN, TAVX_E_INVALID_DATA, target.string()};
            return r;
        }
    } else {
        // Reached whenever the target cannot be opened; with no callback the description is empty,
        // and nullopt means cancelled, reported as stopped without an error.
        const auto description = describe ? describe() : std::optional<std::string>("");
        if (!description) {
            r.stopped = true;
            return r;
        }
        existing = headerLines(kind, *description);
    }
    // Declared after the early returns, which close the lock themselves; from here it releases the
    // lock on every return.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{lockFd};
    // The first exported game must start on a line of its own.
    if (!existing.empty() && existing.back() != '\n') existing += "\r\n";

    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        r.error = {TAVX_FN_CREATE, TAVX_E_CREATE, target.string() + ": " + std::strerror(errno)};
        return r;
    }
    ::fchmod(fd, 0644);
    bool ok = writeAll(fd, existing.data(), existing.size());
    CPartitur game;
    GameWalk walk(source, useFilter);
    // A failed header write skips the walk; ok is already false.
    int rc = ok ? walk.next(game) : -1;
    while (ok && rc == TAVX_OK) {
        std::string text;
        if (kind == Kind::Pgn) {
            std::string pgn;
            game.get_PGN(&pgn);
            text = lineEndsCrLf(pgn);
            // Pads until the game ends in a blank line: "1-0" gains CRLF twice, becoming
            // "1-0\r\n\r\n".
            while (text.size() < 4 || text.compare(text.size() - 4, 4, "\r\n\r\n") != 0)
                text += "\r\n";
        } else {
            text = epdRecord(game);
        }
        if (!writeAll(fd, text.data(), text.size())) {
            r.error = {kFn, TAVX_E_WRITE, std::strerror(errno)};
            ok = false;
            break;
        }
        ++r.games;
        // A stop discards the temporary file below, so the target keeps its old bytes.
        if (perGame && !perGame(r.games)) {
            r.stopped = true;
            ok = false;
            break;
        }
        rc = walk.next(game);
    }
    // A negative result is a walk error; TAVX_END_OF_INDEX is a normal end.
    if (ok && rc < 0) {
        r.error = walk.error();
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        r.error = {kFn, TAVX_E_WRITE, std::strerror(errno)};
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        r.error = {kFn, TAVX_E_WRITE, std::strerror(errno)};
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        r.error = {kFn, TAVX_E_WRITE, std::strerror(errno)};
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return r;
}

ExportResult exportLibrary(DatabaseDoc& source, const std::filesystem::path& target, bool useFilter,
                           const std::function<bool(std::size_t)>& perGame,
                           const std::function<std::optional<std::string>()>& describe) {
    ExportResult r;
    initLibrary();
    // An existing library is opened first; only a failure leads to creating one.
    TAVXHANDLE h = OpenDataBase(target.c_str(), TAVX_OPEN_READWRITE);
    // A new target is built under a name of its own and takes the target's name at
    // the end, so a stopped or failed export leaves no half-filled database behind.
    std::string building;
    if (!h) {
        const int code = TavxErrorOf(GetErrorCode());
        // Only an absent target is created: one in use, denied, or present but not opening as a
        // library is an error.
        if (code == TAVX_E_IN_USE || code == TAVX_E_ACCESS || std::filesystem::exists(target)) {
            r.error = {TAVX_FN_OPEN, code, target.string()};
            return r;
        }
        const auto description = describe ? describe() : std::optional<std::string>("");
        if (!description) {
            r.stopped = true;
            return r;
        }
        // mkostemp only reserves a unique name; the file is closed and removed so the library can
        // be created there. Its six-character random extension is neither .pgn nor .epd, so
        // createDatabase makes a library.
        building = target.string() + ".XXXXXX";
        const int fd = ::mkostemp(building.data(), O_CLOEXEC);
        if (fd < 0) {
            r.error = {TAVX_FN_CREATE, TAVX_E_CREATE,
                       target.string() + ": " + std::strerror(errno)};
            return r;
        }
        ::close(fd);
        ::unlink(building.c_str());
        if (const DbError e = createDatabase(building, *description); e.failed()) {
            r.error = e;
            // The message names the target the user chose, not the temporary name.
            r.error.detail = target.string();
            return r;
        }
        h = OpenDataBase(building.c_str(), TAVX_OPEN_READWRITE);
        if (!h) {
            const std::int64_t code2 = GetErrorCode();
            r.error = {TavxFunctionOf(code2), TavxErrorOf(code2), target.string()};
            removeLibraryFiles(building);
            return r;
        }
    }
    CPartitur game;
    std::vector<std::string> batch;
    // Batches of one transaction each: a stop keeps whole batches only.
    auto flush = [&] {
        if (batch.empty()) return true;
        std::vector<const void*> records;
        std::vector<std::uint32_t> lengths;
        for (const auto& b : batch) {
            records.push_back(b.data());
            lengths.push_back(static_cast<std::uint32_t>(b.size()));
        }
        const int rc = TavxAddGames(h, records.data(), lengths.data(),
                                    static_cast<std::uint32_t>(batch.size()), nullptr);
        batch.clear();
        if (rc != TAVX_OK) r.error = {kFn, TAVX_E_WRITE, target.string()};
        return rc == TAVX_OK;
    };
    bool ok = true;
    std::size_t pending = 0;
    GameWalk walk(source, useFilter);
    int rc = walk.next(game);
    while (rc == TAVX_OK) {
        std::string record;
        if (game.saveRecord(&record) != S_OK) {
            r.error = {kFn, TAVX_E_READ, "a game could not be stored"};
            ok = false;
            break;
        }
        // A record over TAVX_MAX_RECORD stops the export with an error.
        if (record.size() > TAVX_MAX_RECORD) {
            r.error = {kFn, TAVX_E_WRITE, "a game is longer than 65535 bytes"};
            ok = false;
            break;
        }
        batch.push_back(std::move(record));
        ++pending;
        // The count passed on includes queued games, not only committed ones; a stop breaks before
        // flushing.
        if (perGame && !perGame(r.games + pending)) {
            r.stopped = true;
            break;
        }
        // Each 1000 games are committed, and only then added to r.games.
        if (batch.size() >= 1000) {
            if (!(ok = flush())) break;
            r.games += pending;
            pending = 0;
        }
        rc = walk.next(game);
    }
    if (ok && !r.stopped && rc < 0) {
        r.error = walk.error();
        ok = false;
    }
    // The last partial batch is committed only on a clean finish; after a stop or error it is
    // dropped, so an existing target keeps just the earlier batches.
    if (ok && !r.stopped && flush()) {
        r.games += pending;
    } else {
        batch.clear();
    }
    // The handle is closed before the rename, so the finished library takes the target's name.
    CloseDataBase(h);
    if (!building.empty()) {
        if (ok && !r.stopped && !r.error.failed() &&
            std::rename(building.c_str(), target.c_str()) != 0)
            r.error = {kFn, TAVX_E_WRITE, target.string() + ": " + std::strerror(errno)};
        if (r.stopped || r.error.failed()) {
            removeLibraryFiles(building);
            // Nothing of a new target is kept, so the count returns to 0.
            r.games = 0;
        }
    }
    return r;
}

}  // namespace

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {
    }, sb{};
    // stat follows links; a path that cannot be stat'ed, such as a target not yet made, gives
    // false.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

ExportResult exportTo(DatabaseDoc& source, const std::filesystem::path& target, bool useFilter,
                      const std::function<bool(std::size_t)>& perGame,
                      const std::function<std::optional<std::string>()>& describe) {
    // The export reads the source while replacing the target, so one file cannot be both.
    if (sameFile(source.path(), target)) {
        ExportResult r;
        r.error = {TAVX_FN_OPEN, TAVX_E_PARAMETER,
                   "The games cannot be exported into their own database"};
        return r;
    }
    // The target's extension alone decides the format, whatever the source's kind.
    const Kind kind = kindOfPath(target);
    return kind == Kind::Library ? exportLibrary(source, target, useFilter, perGame, describe)
                                 : exportText(source, target, kind, useFilter, perGame, describe);
}

DbError createDatabase(const std::filesystem::path& path, const std::string& description) {
    const Kind kind = kindOfPath(path);
    // Both kinds take the description cut to TAVX_MAX_DESCRIPTION.
    const std::string text = description.substr(0, TAVX_MAX_DESCRIPTION);
    if (kind == Kind::Library) {
        initLibrary();
        const TAVXHANDLE h = CreateDataBase(path.c_str(), text.c_str(), 0);
        if (!h) {
            const std::int64_t code = GetErrorCode();
            return {TavxFunctionOf(code), TavxErrorOf(code), path.string()};
        }
        CloseDataBase(h);
        return {};
    }
    // O_EXCL: an existing text file is never overwritten; EEXIST maps to TAVX_E_EXISTS.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int code = errno == EEXIST   ? TAVX_E_EXISTS
                         : errno == EACCES ? TAVX_E_ACCESS
                                           : TAVX_E_CREATE;
        return {TAVX_FN_CREATE, code, path.string() + ": " + std::strerror(errno)};
    }
    const std::string head = headerLines(kind, text);
    const bool ok = writeAll(fd, head.data(), head.size()) && ::fsync(fd) == 0;
    // If the header write, sync or close fails, the partial file is removed.
    if (::close(fd) != 0 || !ok) {
        ::unlink(path.c_str());
        return {TAVX_FN_CREATE, TAVX_E_WRITE, path.string()};
    }
    return {};
}

}  // namespace zw::db
