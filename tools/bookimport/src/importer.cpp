/*
 * Drives an import into one open book. run opens the book and hands each source to a reader chosen
 * by its extension. A reader loads each game into the game object, calls nextGame between games
 * and calls addGame, which writes the line as book text and passes it to AddBookMoves. handle_,
 * running_, stop_ and games_ are shared by run, those callbacks and totals() while an import runs.
 * The free helpers build the line comments, map failures to messages and create empty books.
 */
#include "zw/transfol/importer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "zw/ascii_text.h"
#include "zw/folianto/folianto.h"
#include "zw/transfol/messages.h"
#include "zw/transfol/readers.h"

namespace zw::transfol {

namespace {

// Book manager flags for the destination: read and write access, memory mode.
constexpr std::int32_t kOpenForImport = static_cast<std::int32_t>(0xC0000001u);
constexpr Status kAddInvalidParameter = static_cast<Status>(0x8004000Fu);
constexpr Status kAddNoUserBook = static_cast<Status>(0x80040010u);
// Unforced progress is reported at most every 100 ms.
constexpr std::int64_t kRefreshNs = 100'000'000;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A failing query, or a value with no leading digits, counts as 0.
std::uint64_t infoNumber(folianto::IZWFolianto* books, int handle, const char* key) {
    std::string v;
    if (failed(books->GetBookInfo(handle, key, &v))) return 0;
    return std::strtoull(v.c_str(), nullptr, 10);
}

}  // namespace

// Example: play=1, colorize=2, overwrite=true gives "Play=1 priority=5 overwrite=1"; the priority
// is 3 + colorize.
std::string lineComment(const ImportOptions& o) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Play=%d priority=%d overwrite=%d", o.play, 3 + o.colorize,
                  o.overwrite ? 1 : 0);
    return buf;
}

// Known statuses get their own text; any other status is printed in hex.
std::string addFailureText(Status s) {
    if (s == kAddInvalidParameter) return text::kInvalidParameter;
    if (s == kAddNoUserBook) return text::kNoUserBook;
    if (s == folianto::FOLIANTO_E_BOOKFULL) return text::kBookFull;
    if (s == folianto::FOLIANTO_E_NOHANDLE) return text::kTooManyBooks;
    char buf[64];
    std::snprintf(buf, sizeof buf, text::kUnknownError, static_cast<unsigned>(s));
    return buf;
}

// Only the last extension of the file name counts, compared case-insensitively. "Games.PGN" gives
// Pgn, while a name with no dot, such as "dir.v1/games", or an unknown extension falls back to
// Database.
SourceKind sourceKindOf(const std::string& path) {
    const auto name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return SourceKind::Database;
    const std::string ext = asciiLowered(name.substr(dot + 1));
    if (ext == "mvs") return SourceKind::MoveTree;
    if (ext == "rbm") return SourceKind::MoveList;
    if (ext == "pgn") return SourceKind::Pgn;
    if (ext == "epd") return SourceKind::Epd;
    if (ext == "bin") return SourceKind::Polyglot;
    return SourceKind::Database;
}

Importer::Importer(folianto::IZWFolianto* books, ImportGame* game) : books_(books), game_(game) {
    // Defaults are set so that both comments exist before any run.
    setOptions(ImportOptions{});
}

// The bad-move comment carries no priority, as explained in addGame.
void Importer::setOptions(const ImportOptions& options) {
    options_ = options;
    comment_ = lineComment(options_);
    char buf[48];
    std::snprintf(buf, sizeof buf, "Play=%d overwrite=%d", options_.play,
                  options_.overwrite ? 1 : 0);
    commentForBadMoves_ = buf;
}

// Returns false so that callers can write "return fail(...)".
bool Importer::fail(std::string message) {
    message_ = std::move(message);
    return false;
}

bool Importer::run(const std::string& book, const std::vector<std::string>& sources) {
    // A nested run is refused with an empty message.
    if (running_) return fail("");
    message_.clear();
    // Checked before the book is opened, so that no handle is left open.
    if (sources.empty()) return fail(text::kNoSources);
    {
        std::error_code ec;
        // The book must already exist; createBook is what makes new ones.
        if (!std::filesystem::is_regular_file(book, ec)) return fail(text::kBookOpenFailed);
    }
    int handle = -1;
    const Status opened = books_->OpenBook(book, kOpenForImport, &handle);
    if (failed(opened)) {
        std::cerr << "transfol: OpenBook " << book << ": " << statusText(opened) << '\n';
        // E_FAIL from OpenBook is reported as an unknown book format.
        return fail(opened == E_FAIL ? text::kUnknownFormat : text::kBookOpenFailed);
    }
    handle_ = handle;
    running_ = true;
    stop_ = false;
    stoppedEarly_ = false;
    games_ = 0;
    lastProgressNs_ = 0;
    // Forced so the display resets at once.
    progress(true);

    bool ok = true;
    for (const auto& source : sources) {
        // A stop is checked between sources here; within a source, readers see it through
        // nextGame.
        if (stop_) break;
        if (onSource) onSource(source);
        ok = readSource(source);
        progress(true);
        if (!ok) break;
    }
    stoppedEarly_ = stop_;
    // An empty name tells the listener that no source is being read any more.
    if (onSource) onSource("");
    const Status closed = books_->CloseBook(handle_);
    if (failed(closed)) {
        std::cerr << "transfol: CloseBook " << book << ": " << statusText(closed) << '\n';
        // A close failure becomes the message only when nothing failed before it.
        if (ok) ok = fail(addFailureText(closed));
    }
    // Reset so that totals() stops querying the closed book.
    handle_ = -1;
    running_ = false;
    return ok;
}

bool Importer::readSource(const std::string& source) {
    switch (sourceKindOf(source)) {
        case SourceKind::MoveTree:
            return readMoveTree(*this, source);
        case SourceKind::MoveList:
            return readMoveList(*this, source);
        case SourceKind::Pgn:
            return readPgn(*this, source);
        case SourceKind::Epd:
            return readEpd(*this, source);
        case SourceKind::Polyglot:
            return readPolyglot(*this, source);
        case SourceKind::Database:
            break;
    }
    return readDatabase(*this, source);
}

bool Importer::addGame() {
    // options_.moves is counted in full moves, so it is doubled to give the ply limit.
    const int n = game_->plyCount(2 * options_.moves);
    if (n > 0) {
        std::string gameText;
        Status made = game_->bookText(n, comment_, &gameText);
        // The book lets an explicit priority override the gray a bad mark asks
        // for, so lines with bad moves go in at the book's own priorities.
        if (succeeded(made) && gameText.find("{??}") != std::string::npos)
            made = game_->bookText(n, commentForBadMoves_, &gameText);
        if (failed(made)) {
            // The game could not be written out; it is passed over like an unreadable one.
            std::cerr << "transfol: game " << games_ + 1 << ": " << statusText(made) << '\n';
        } else {
            // The book manager stops reading once it has played the plies it was
            // allowed, so a bad mark behind the last one would be lost: such a
            // text (which holds no more than n plies) is read one ply further.
            const bool marked = gameText.find("{??}") != std::string::npos;
            const Status added = books_->AddBookMoves(handle_, gameText, marked ? n + 1 : n);
            if (failed(added)) {
                std::cerr << "transfol: AddBookMoves: " << statusText(added) << '\n';
                // A failed add ends the whole import, and the game is not counted.
                return fail(addFailureText(added));
            }
        }
    }
    // Games with no plies or without a writable text still count as read.
    ++games_;
    progress(false);
    return true;
}

bool Importer::nextGame() {
    // pump gives the caller a chance to process events between games; a stop set meanwhile ends
    // the reader's loop.
    if (pump) pump();
    return !stop_;
}

void Importer::progress(bool force) {
    if (!onProgress) return;
    bool due = force;
    if (!due) {
        const auto now = nowNs();
        // run sets lastProgressNs_ to 0, so the first unforced call is always due. Forced calls do
        // not move the timestamp.
        if (now - lastProgressNs_ >= kRefreshNs) {
            lastProgressNs_ = now;
            due = true;
        }
    }
    // onProgress is called every time; its flag says whether a refresh is due.
    onProgress(due);
}

// Positions and moves are only queried while a book is open; otherwise they stay zero.
ImportTotals Importer::totals() {
    ImportTotals t;
    t.games = games_;
    if (handle_ >= 0) {
        t.positions = infoNumber(books_, handle_, "NumberOfPositions");
        t.moves = infoNumber(books_, handle_, "NumberOfMoves");
    }
    return t;
}

std::string createBook(folianto::IZWFolianto* books, const std::string& file,
                       const std::string& format, const std::string& description,
                       bool scoreByMoveOrder) {
    int handle = -1;
    // Returns an empty string on success. The book is closed even when writing its info failed,
    // and either failure yields kCreateFailed.
    const Status created = books->CreateBook(file, format, &handle);
    if (failed(created)) {
        std::cerr << "transfol: CreateBook " << file << " " << format << ": " << statusText(created)
                  << '\n';
        return text::kCreateFailed;
    }
    Status s = books->PutBookInfo(handle, "Description", description);
    // ScoreByMoveOrder is only written when asked for and when the description was stored.
    if (succeeded(s) && scoreByMoveOrder) s = books->PutBookInfo(handle, "ScoreByMoveOrder", "1");
    const Status closed = books->CloseBook(handle);
    if (failed(s) || failed(closed)) {
        std::cerr << "transfol: new book " << file << ": " << statusText(failed(s) ? s : closed)
                  << '\n';
        return text::kCreateFailed;
    }
    return {};
}

}  // namespace zw::transfol
