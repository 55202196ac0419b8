/*
 * Saves a finished game either into an open database document or into a file. For a file, PGN
 * files get the game text appended, EPD files are refused, and any other kind is opened as a
 * database and handed to the database path. Each function returns ok plus a message, and the
 * message names the file in its own errors. appendPgn rewrites the whole file atomically with the
 * new game added.
 */
#include "zw/ics/game_archive.h"

#include <fstream>
#include <sstream>

#include "zw/atomic_file.h"
#include "zw/databases/database_doc.h"
#include "zw/partitur/partitur.h"

namespace zw::ics {

ArchiveResult saveToDatabase(db::DatabaseDoc& doc, CPartitur& game) {
    const std::string name = doc.path().filename().string();
    // Read-only documents and EPD documents are refused before anything is written.
    if (doc.readOnly()) return {false, name + " is open read-only."};
    if (doc.kind() == db::Kind::Epd) return {false, name + " holds positions, not games."};
    const bool hadEdits = doc.modified();
    if (!doc.saveGame(0, game)) return {false, doc.lastError().message()};
    // A PGN document goes to disk at once only when it had no pending edits, so a save does not
    // commit the user's unsaved changes along with the game.
    if (doc.kind() == db::Kind::Pgn && !hadEdits && !doc.save({}))
        return {false, doc.lastError().message()};
    return {true, {}};
}

ArchiveResult saveToFile(const std::filesystem::path& file, CPartitur& game) {
    if (db::kindOfPath(file) == db::Kind::Pgn) {
        std::string pgn;
        if (game.get_PGN(&pgn) != S_OK || pgn.empty()) return {false, "The game has no PGN text."};
        if (!appendPgn(file, pgn)) return {false, "Cannot write " + file.string() + "."};
        return {true, {}};
    }
    if (db::kindOfPath(file) == db::Kind::Epd)
        return {false, file.filename().string() + " holds positions, not games."};
    db::initLibrary();
    db::OpenResult opened = db::openDatabase(file);
    if (!opened.doc) return {false, opened.error.message()};
    return saveToDatabase(*opened.doc, game);
}

// Returns false when an existing file cannot be read, when checking for it fails, or when the
// write fails.
bool appendPgn(const std::filesystem::path& file, const std::string& pgn) {
    std::string old;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        // A file that cannot be read whole is never replaced by the new game alone.
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        std::stringstream ss;
        ss << in.rdbuf();
        if (in.bad()) return false;
        old = ss.str();
    } else if (ec) {
        return false;
    }
    // Games are kept a blank line apart; for example, old text ending "1-0" becomes "1-0\n\n"
    // before the new game.
    if (!old.empty() && old.back() != '\n') old += '\n';
    if (!old.empty()) old += '\n';
    std::string add = pgn;
    if (add.empty() || add.back() != '\n') add += '\n';
    // Errors here are not checked; a missing directory shows up as a failed write below.
    std::filesystem::create_directories(file.parent_path(), ec);
    return writeFileAtomically(file, old + add) == S_OK;
}

}  // namespace zw::ics
