/*
 * Base behaviour shared by every document kind: a process-wide id counter, error text built from
 * library codes, a one-time library start, and a generic paged search built on the subclass's
 * findFirst/findNext. setFilter rebuilds the key list before calling the subclass's
 * filterChanged(), so overrides see the new filter. Reindex and compress fail unless a subclass
 * overrides them. Position matching loads a game into a reused game object and asks it for the
 * stored FEN.
 */
#include "zw/databases/database_doc.h"

#include <atomic>
#include <mutex>

#include "zw/partitur/partitur.h"

namespace zw::db {
namespace {

// Shared by all documents and starting at 1; fetch_add gives each document a distinct id even when
// several are made on different threads.
std::atomic<std::uint32_t> gNextId{1};

// ASCII-only lowercasing: bytes outside A–Z pass unchanged, so ".PGN" becomes ".pgn".
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

Kind kindOfPath(const std::filesystem::path& path) {
    const std::string ext = lower(path.extension().string());
    // Any other extension, including none, counts as a library; case is ignored, so "games.EPD" is
    // Epd.
    return ext == ".pgn" ? Kind::Pgn : ext == ".epd" ? Kind::Epd : Kind::Library;
}

std::string DbError::message() const {
    std::string text = "Database error:\n";
    // A function number outside the known range is printed as a number rather than passed to
    // TavxFunctionText.
    text += function >= 0 && function <= TAVX_FN_EXT_MASKS
                ? TavxFunctionText(function)
                : "Unknown function (" + std::to_string(function) + ")";
    text += "\n";
    // The code line is written when there is a code or no detail; with code 0 and a detail, only
    // the detail follows, with no line break before it.
    if (code != 0 || detail.empty()) {
        text += code >= TAVX_E_FULL && code <= 0 ? TavxErrorText(code)
                                                 : "Error code (" + std::to_string(code) + ")";
    }
    if (!detail.empty()) text += (code != 0 ? "\n" : "") + detail;
    return text;
}

void initLibrary() {
    static std::once_flag once;
    // call_once keeps InitDataBase to a single call even when documents are opened from several
    // threads at once.
    std::call_once(once, [] { InitDataBase(0, 0); });
}

DatabaseDoc::DatabaseDoc(Kind kind, std::filesystem::path path)
    : kind_(kind), path_(std::move(path)) {
    takeNewId();
    keyList_ = tavx::buildKeyList(filter_);
}

DatabaseDoc::~DatabaseDoc() = default;

void DatabaseDoc::takeNewId() {
    id_ = gNextId.fetch_add(1);
}

int DatabaseDoc::fail(int function, int code, std::string detail) {
    error_ = {function, code, std::move(detail)};
    return code;
}

void DatabaseDoc::setFilter(const tavx::GamesFilter& filter) {
    filter_ = filter;
    keyList_ = tavx::buildKeyList(filter_);
    filterChanged();
}

int DatabaseDoc::findMany(bool useFilter, TAVXDBPTR after, std::size_t max,
                          std::vector<TAVXDBPTR>& out) {
    // With `after`, the search is placed on that game and then steps once, so a page starts behind
    // `after`, never at it.
    int rc = after ? setCurrentPointer(after) : findFirst(useFilter);
    if (after && rc == TAVX_OK) rc = findNext(useFilter);
    std::size_t found = 0;
    while (rc == TAVX_OK) {
        TAVXDBPTR p = 0;
        currentPointer(p);
        out.push_back(p);
        // With max 0, ++found never equals it, so the page runs to the end of the search.
        if (++found == max) break;
        rc = findNext(useFilter);
    }
    // A page with at least one game is OK even if the search then ended; an empty page passes on
    // the first failing result, such as end of index.
    return found ? TAVX_OK : rc;
}

bool DatabaseDoc::reindex(const Progress&) {
    fail(TAVX_FN_REINDEX, TAVX_E_FUNCTION);
    return false;
}

bool DatabaseDoc::compress(const Progress&) {
    fail(TAVX_FN_COMPRESS, TAVX_E_FUNCTION);
    return false;
}

bool DatabaseDoc::matchesPosition() {
    // No FEN set means no position condition, so every game passes; the game object is made once
    // and reused.
    if (positionFen_.empty()) return true;
    if (!positionGame_) positionGame_ = std::make_unique<CPartitur>();
    return loadGame(0, *positionGame_) && reachesPosition(*positionGame_, positionFen_);
}

bool reachesPosition(CPartitur& game, const std::string& fen) {
    std::int32_t index = -2;
    return game.FindPosition(-1, fen, &index) == S_OK;
}

}  // namespace zw::db
