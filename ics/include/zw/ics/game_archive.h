#pragma once
// Where finished server games are kept: an open game database, or a database
// file (a PGN file is appended to; any other name is a library database).
#include <filesystem>
#include <string>

namespace zw {
class CPartitur;
namespace db {
class DatabaseDoc;
}
}  // namespace zw

namespace zw::ics {

struct ArchiveResult {
    bool ok = false;
    std::string error;  // for the console when !ok
};

// A library database writes the game at once. A PGN document writes its file
// only when it had no unsaved changes: the user's own edits are never written
// behind their back (the game then waits with them). EPD files hold no games.
ArchiveResult saveToDatabase(db::DatabaseDoc& doc, CPartitur& game);
ArchiveResult saveToFile(const std::filesystem::path& file, CPartitur& game);

// Appends one PGN game to a file through a temporary file and a rename.
bool appendPgn(const std::filesystem::path& file, const std::string& pgn);

}  // namespace zw::ics
