/*
 * Gives automation clients access to a game database and keeps one such object per open database
 * file. DatabaseAutomation wraps a DatabaseDoc that it either owns or borrows from a window. It
 * forwards searches, loads, saves and deletions by game pointer, and keeps the text of its last
 * failure in error_. DatabaseRegistry::open turns an absolute file name into a DatabaseAutomation,
 * reusing one already made for the same file or document, and signals opened for each new one.
 */
#include "zw/automation/database_automation.h"

#include <system_error>

#include "zw/databases/export.h"
#include "zw/partitur/partitur.h"

namespace zw {

// The owning form: own_ holds the document, doc_ refers to it, and parent becomes the Qt parent.
DatabaseAutomation::DatabaseAutomation(std::unique_ptr<db::DatabaseDoc> doc, QObject* parent)
    : QObject(parent), own_(std::move(doc)), doc_(*own_) {}

// The borrowing form: the document belongs to someone else, and owner becomes the Qt parent, so
// this object is deleted along with it.
DatabaseAutomation::DatabaseAutomation(db::DatabaseDoc& doc, QObject* owner)
    : QObject(owner), doc_(doc) {}

DatabaseAutomation::~DatabaseAutomation() = default;

Status DatabaseAutomation::failWith(Status s, std::string text) {
    error_ = std::move(text);
    return s;
}

// Uses the document's own message when it flags an error, otherwise a generic text.
Status DatabaseAutomation::docFailure(Status s) {
    const db::DbError& e = doc_.lastError();
    return failWith(s, e.failed() ? e.message() : "The database refused the operation.");
}

Status DatabaseAutomation::findFirst(std::uint32_t& pointer) {
    pointer = 0;
    // A negative result is an error, and any positive one means the search found no game. S_OK is
    // then returned with pointer 0, which a client reads as the end.
    const int r = doc_.findFirst(true);
    if (r < 0) return docFailure(E_FAIL);
    if (r != 0) return S_OK;  // no game
    TAVXDBPTR p = 0;
    if (doc_.currentPointer(p) < 0) return docFailure(E_FAIL);
    pointer = p;
    return S_OK;
}

Status DatabaseAutomation::findNext(std::uint32_t after, std::uint32_t& pointer) {
    pointer = 0;
    // 0 is the end marker from findFirst, so it cannot be a starting point. A client walks the
    // file by calling findFirst, then findNext on each pointer until 0 comes back.
    if (after == 0 || doc_.setCurrentPointer(after) < 0)
        return failWith(E_INVALIDARG, "No game at pointer " + std::to_string(after) + ".");
    const int r = doc_.findNext(true);
    if (r < 0) return docFailure(E_FAIL);
    if (r != 0) return S_OK;
    TAVXDBPTR p = 0;
    if (doc_.currentPointer(p) < 0) return docFailure(E_FAIL);
    pointer = p;
    return S_OK;
}

Status DatabaseAutomation::loadGame(std::uint32_t pointer, std::string& pgn) {
    CPartitur game;
    if (!doc_.loadGame(pointer, game))
        return failWith(E_INVALIDARG,
                        "No game can be loaded from pointer " + std::to_string(pointer) + ".");
    // The status of the PGN conversion becomes the call's status.
    return game.get_PGN(&pgn);
}

Status DatabaseAutomation::saveGame(std::uint32_t pointer, const std::string& pgn,
                                    std::uint32_t& written) {
    written = 0;
    if (doc_.readOnly()) return failWith(E_ACCESSDENIED, "The database is open read-only.");
    // The reader takes almost any text; one without a printable character is
    // surely a client's mistake, not a game to store.
    if (pgn.find_first_not_of(" \t\r\n") == std::string::npos)
        return failWith(E_INVALIDARG, "The game text is empty.");
    CPartitur game;
    // The text is read before anything is written, so text that does not read leaves the database
    // untouched.
    if (failed(game.put_PGN(pgn))) return failWith(E_INVALIDARG, "The game text does not read.");
    if (!doc_.saveGame(pointer, game)) return docFailure(E_FAIL);
    // written comes from the document's last saved pointer rather than echoing the pointer passed
    // in.
    written = doc_.lastSavedPointer();
    return S_OK;
}

Status DatabaseAutomation::deleteGame(std::uint32_t pointer) {
    if (doc_.readOnly()) return failWith(E_ACCESSDENIED, "The database is open read-only.");
    // Pointer 0 would mean "the current game": a client names the game it means.
    if (pointer == 0) return failWith(E_INVALIDARG, "No game at pointer 0.");
    if (doc_.deleteGame(pointer) < 0) return docFailure(E_FAIL);
    return S_OK;
}

Status DatabaseAutomation::save() {
    // An unmodified database is not rewritten, and the call returns S_OK.
    if (!doc_.modified()) return S_OK;
    if (!doc_.save({})) return docFailure(E_FAIL);
    return S_OK;
}

long long DatabaseAutomation::gameCount() {
    const long long hint = doc_.countHint();
    // The hint is tried first, then the info record. An info count of 0x7FFFFFFF is not passed on,
    // so -1 tells the client the count is unknown.
    if (hint >= 0) return hint;
    db::DbInfo info;
    if (doc_.info(info) && info.games != 0x7FFFFFFF) return info.games;
    return -1;
}

DatabaseRegistry::DatabaseRegistry(QObject* parent) : QObject(parent) {}

DatabaseRegistry::~DatabaseRegistry() = default;

std::vector<DatabaseAutomation*> DatabaseRegistry::databases() const {
    std::vector<DatabaseAutomation*> out;
    // Entries whose object has since been deleted, for example along with its window, are skipped.
    for (const auto& d : open_)
        if (d) out.push_back(d.data());
    return out;
}

DatabaseAutomation* DatabaseRegistry::open(const std::string& path, Status& status,
                                           std::string& error) {
    // Errors in the name give E_INVALIDARG, and failures to open give the E_FAIL set below.
    status = E_INVALIDARG;
    const std::filesystem::path file(path);
    std::error_code ec;
    // The program's working folder means nothing to a client: names are absolute.
    if (path.empty() || !file.is_absolute()) {
        error = "The database name must be an absolute path.";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "No such database file: " + path;
        return nullptr;
    }
    // A file already open returns its existing object when sameFile matches it, and opened is not
    // signalled again.
    for (DatabaseAutomation* d : databases())
        if (db::sameFile(d->doc().path(), file)) {
            status = S_OK;
            return d;
        }
    status = E_FAIL;
    DatabaseAutomation* made = nullptr;
    if (opener_) {
        // The opener asks for a document and its owner, and both must be present.
        const LentDatabase lent = opener_(file, error);
        if (!lent.doc || !lent.owner) {
            if (error.empty()) error = "The database could not be opened: " + path;
            return nullptr;
        }
        // The window may have been open before: one object per document.
        for (DatabaseAutomation* d : databases())
            if (&d->doc() == lent.doc) {
                status = S_OK;
                return d;
            }
        // Borrowed: the lent owner becomes this object's parent.
        made = new DatabaseAutomation(*lent.doc, lent.owner);
    } else {
        db::OpenResult r = db::openDatabase(file);
        if (!r.doc) {
            error = r.error.message();
            return nullptr;
        }
        // Opened privately: this object owns the document and the registry is its parent.
        made = new DatabaseAutomation(std::move(r.doc), this);
    }
    open_.emplace_back(made);
    status = S_OK;
    // Signalled only for newly made objects, so the bus registration listening to it runs once per
    // object.
    emit opened(made);
    return made;
}

}  // namespace zw
