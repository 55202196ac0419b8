// PGN and EPD files as database documents: the file is read in place through its
// index, changes wait in the edit list until one save rewrites the file.
#include <algorithm>

#include "docs.h"
#include "zw/partitur/partitur.h"

namespace zw::db {
namespace {

std::string_view trimEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Also drops leading spaces, unlike trimEnd.
std::string_view trimStart(std::string_view s) {
    while (!s.empty() && (s.front() == '\n' || s.front() == '\r' || s.front() == ' '))
        s.remove_prefix(1);
    return s;
}

// Where the fourth blank-separated field ends (the text's size when it has fewer).
std::size_t endOfFourthField(std::string_view s) {
    // For "a b c d e" this returns 7, the position of the blank before "e".
    std::size_t i = 0;
    for (int field = 0; field < 4; ++field) {
        while (i < s.size() && s[i] == ' ') ++i;
        while (i < s.size() && s[i] != ' ') ++i;
    }
    return i;
}

}  // namespace

TextDoc::TextDoc(std::filesystem::path path, Kind kind) : DatabaseDoc(kind, std::move(path)) {}

TextDoc::~TextDoc() {
    index_.reset();  // its thread reads file_
}

bool TextDoc::openFile(std::string& error) {
    // The old index goes before file_ is reopened, since its thread reads file_.
    index_.reset();
    if (!file_.open(path_, error)) return false;
    // A file that another program holds is opened read-only instead of failing.
    readOnly_ = file_.lockedByOther();
    // Pending edits are dropped, and the new list is set up against the reopened file's size.
    edits_ = EditList(file_.size());
    current_ = {};
    index_ = std::make_unique<RecordIndex>(file_, textKind());
    return true;
}

// Answers from fixed tables. For PGN: -1 for the listed numbers and for any outside -5..27, 3 for
// a few, 0 for the rest. For EPD: 0 for the listed numbers, 3 otherwise. saveGame asks with its
// function code and needs 0.
int TextDoc::queryCap(int cap) const {
    if (kind_ == Kind::Pgn) {
        switch (cap) {
            case 0:
            case 4:
            case 7:
            case 8:
            case 14:
            case 15:
            case 18:
            case 20:
            case 21:
            case 26:
                return -1;
            case 3:
            case 22:
            case -5:
            case -4:
            case -3:
                return 3;
            default:
                return cap < -5 || cap > 27 ? -1 : 0;
        }
    }
    switch (cap) {
        case 1:
        case 2:
        case 5:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 16:
        case 17:
        case 19:
        case 23:
        case 24:
        case 25:
        case -5:
        case -2:
            return 0;
        default:
            return 3;
    }
}

bool TextDoc::cursorAt(std::uint64_t offset, Cursor& c) {
    c = {};
    // Offsets at or past the file's end exist only as appended edits. Inside the file, the offset
    // must be the exact start of an indexed record.
    if (offset >= file_.size()) {
        if (!edits_.find(offset)) return false;
        c = {true, true, 0, offset, 0};
        return true;
    }
    const auto i = index_->indexOf(offset);
    if (!i) return false;
    const auto e = index_->entry(*i);
    // Cursor fields are given in the order valid, appended, index, offset, length.
    c = {true, false, *i, e->offset, e->length};
    return true;
}

bool TextDoc::gameText(const Cursor& c, std::string& text) {
    // An edit's text is used in place of the file's text. Appended games exist only as edits.
    if (const Edit* e = edits_.find(c.offset)) {
        text = e->text;
        return true;
    }
    std::string error;
    if (!file_.read(c.offset, static_cast<std::size_t>(c.length), text, error)) {
        fail(TAVX_FN_READ, TAVX_E_READ, error);
        return false;
    }
    return true;
}

bool TextDoc::passes(const Cursor& c, bool useFilter) {
    // An edit with empty text marks a deleted game.
    if (const Edit* e = edits_.find(c.offset); e && e->text.empty()) return false;  // deleted
    // EPD records carry no keys, so the filter is not applied to them.
    if (!useFilter || textFilter_.empty() || kind_ == Kind::Epd) return true;
    if (c.appended || edits_.find(c.offset))
        return textFilter_.matches(pgnGameKeys(edits_.find(c.offset)->text));
    return index_->matches(c.index, textFilter_);
}

// Walks indexed records in file order, then appended edits in offset order, until one passes.
// current_ moves only on success.
int TextDoc::step(bool useFilter, bool first) {
    const int fn = first ? TAVX_FN_FIND_FIRST : TAVX_FN_FIND_NEXT;
    Cursor c = first ? Cursor{} : current_;
    const auto firstAppended = [&]() -> bool {
        // Appended edits are keyed at offsets at or beyond the file's size.
        const auto jt = edits_.entries().lower_bound(file_.size());
        if (jt == edits_.entries().end()) return false;
        c = {true, true, 0, jt->first, 0};
        return true;
    };
    for (;;) {
        bool found;
        if (!c.valid) {
            const auto e = index_->entry(0);
            // entry blocks until that record is indexed or the pass has finished.
            found = e ? (c = {true, false, 0, e->offset, e->length}, true) : firstAppended();
        } else if (!c.appended) {
            const auto e = index_->entry(c.index + 1);
            found =
                e ? (c = {true, false, c.index + 1, e->offset, e->length}, true) : firstAppended();
        } else {
            const auto it = edits_.entries().upper_bound(c.offset);
            found = it != edits_.entries().end() && (c = {true, true, 0, it->first, 0}, true);
        }
        if (!found) {
            // An index that stopped early reports its error instead of a plain end.
            if (const std::string why = index_->error(); !why.empty())
                return fail(fn, TAVX_E_READ, why);
            const bool filtered = useFilter && !textFilter_.empty();
            // A filtered first search that finds nothing reports not found; every other miss is
            // the end of the index.
            return fail(fn, first && filtered ? TAVX_RECORD_NOT_FOUND : TAVX_END_OF_INDEX);
        }
        if (passes(c, useFilter)) {
            current_ = c;
            clearError();
            return TAVX_OK;
        }
    }
}

int TextDoc::findFirst(bool useFilter) {
    return step(useFilter, true);
}

int TextDoc::findNext(bool useFilter) {
    return step(useFilter, false);
}

int TextDoc::currentPointer(TAVXDBPTR& pointer) {
    // Pointers are offset + 1, so that 0 can mean none: the game at byte 0 has pointer 1.
    pointer = current_.valid ? static_cast<TAVXDBPTR>(current_.offset + 1) : 0;
    return TAVX_OK;
}

int TextDoc::setCurrentPointer(TAVXDBPTR pointer) {
    constexpr int fn = TAVX_FN_SET_POINTER;
    if (pointer == 0) return fail(fn, TAVX_E_POINTER);
    const std::uint64_t offset = pointer - 1u;
    Cursor c;
    // A pointer that names an edit exactly goes straight to it.
    if (edits_.find(offset) && cursorAt(offset, c)) {
        current_ = c;
        clearError();
        return TAVX_OK;
    }
    if (offset >= file_.size()) return fail(fn, TAVX_E_POINTER);
    // Any other offset: the first game from there on that passes the filter.
    const auto i = index_->firstAtOrAfter(offset);
    // No record starts at or after offset, so the current game is cleared.
    if (!i) {
        current_ = {};
        return fail(fn, TAVX_END_OF_INDEX);
    }
    const auto e = index_->entry(*i);
    c = {true, false, *i, e->offset, e->length};
    if (passes(c, true)) {
        current_ = c;
        clearError();
        return TAVX_OK;
    }
    // Otherwise the search steps forward from that record with the filter, and a failure is
    // reported under this function's code.
    current_ = c;
    const int rc = step(true, false);
    return rc == TAVX_OK ? rc : fail(fn, error_.code, error_.detail);
}

bool TextDoc::loadGame(TAVXDBPTR pointer, CPartitur& game) {
    constexpr int fn = TAVX_FN_READ;
    Cursor c = current_;
    // A zero pointer loads the current game.
    if (pointer && !cursorAt(pointer - 1u, c)) return fail(fn, TAVX_E_POINTER), false;
    if (!c.valid) return fail(fn, TAVX_E_POINTER), false;
    if (const Edit* e = edits_.find(c.offset); e && e->text.empty())
        return fail(fn, TAVX_E_POINTER, "The game was deleted"), false;
    std::string text;
    if (!gameText(c, text)) return false;
    current_ = c;
    if (kind_ == Kind::Pgn) {
        if (game.put_PGN(text) != S_OK) return fail(fn, TAVX_E_RECORD_FORMAT), false;
        // The game is loaded positioned before its first move.
        game.put_CurrentMoveIndex(-1);
        return true;
    }
    // The first four fields form the position. Whatever follows, with leading blanks removed,
    // becomes the comment: "<placement> w - - bm Kb1;" gives the comment "bm Kb1;".
    const std::string_view record = trimStart(trimEnd(text));
    const std::size_t cut = endOfFourthField(record);
    std::string_view comment = record.substr(cut);
    while (!comment.empty() && comment.front() == ' ') comment.remove_prefix(1);
    if (game.Clear() != S_OK) return fail(fn, TAVX_E_RECORD_FORMAT), false;
    if (!comment.empty()) game.put_Comment(comment);
    if (game.put_Position(record.substr(0, cut)) != S_OK)
        return fail(fn, TAVX_E_RECORD_FORMAT, "Not a position: " + std::string(record)), false;
    return true;
}

std::string TextDoc::recordText(CPartitur& game, bool& ok) {
    std::string text;
    ok = true;
    if (kind_ == Kind::Pgn) {
        std::string pgn;
        ok = game.get_PGN(&pgn) == S_OK;
        // Line ends are rewritten as CR LF, whatever the PGN writer produced.
        for (char ch : trimEnd(pgn)) {
            if (ch == '\r') continue;
            if (ch == '\n') text += '\r';
            text += ch;
        }
        // A blank line keeps the game apart from the next.
        text += "\r\n\r\n";
        return text;
    }
    std::string fen, comment;
    ok = game.get_Position(&fen) == S_OK && game.get_Comment(&comment) == S_OK;
    // Only the first four FEN fields are written, followed by the comment. Newlines inside the
    // comment become ';' so the record stays one line.
    std::string raw = fen.substr(0, endOfFourthField(fen)) + " " + comment;
    for (char ch : trimEnd(raw)) {
        if (ch == '\r') continue;
        text += ch == '\n' ? ';' : ch;
    }
    text += "\r\n";
    return text;
}

bool TextDoc::saveGame(TAVXDBPTR pointer, CPartitur& game) {
    const int fn = pointer ? TAVX_FN_UPDATE : TAVX_FN_ADD;
    if (readOnly_) return fail(fn, TAVX_E_ACCESS, "Another program holds the file"), false;
    // The add or update function code is asked of queryCap, which must answer 0.
    if (queryCap(fn) != 0) return fail(fn, TAVX_E_FUNCTION), false;
    bool ok = false;
    std::string text = recordText(game, ok);
    if (!ok) return fail(fn, TAVX_E_RECORD_FORMAT), false;
    if (pointer) {
        Cursor c;
        if (!cursorAt(pointer - 1u, c)) return fail(fn, TAVX_E_POINTER), false;
        // A replacement keeps the game's old offset, so its pointer stays the same until the file
        // is saved.
        edits_.replace(c.offset, c.length, std::move(text));
        current_ = c;
        lastSaved_ = pointer;
    } else {
        // The first game behind a file whose last line has no end starts a line of its own.
        if (edits_.entries().lower_bound(file_.size()) == edits_.entries().end() &&
            file_.size() > 0) {
            std::string tail, error;
            if (file_.read(file_.size() - 1, 1, tail, error) && tail != "\n")
                text.insert(0, kind_ == Kind::Pgn ? "\r\n\r\n" : "\r\n");
        }
        std::uint64_t offset = 0;
        // append fails when the file would grow past 4 GB.
        if (!edits_.append(std::move(text), offset))
            return fail(fn, TAVX_E_FULL, "The file would grow beyond 4 GB"), false;
        current_ = {true, true, 0, offset, 0};
        lastSaved_ = static_cast<TAVXDBPTR>(offset + 1);
    }
    clearError();
    return true;
}

int TextDoc::deleteGame(TAVXDBPTR pointer) {
    const int fn = pointer ? TAVX_FN_DELETE_ABS : TAVX_FN_DELETE;
    if (kind_ == Kind::Epd)
        return fail(fn, TAVX_E_UNKNOWN, "Positions cannot be deleted from an EPD file");
    if (readOnly_) return fail(fn, TAVX_E_ACCESS, "Another program holds the file");
    Cursor c = current_;
    if (pointer && !cursorAt(pointer - 1u, c)) return fail(fn, TAVX_E_POINTER);
    if (!c.valid) return fail(fn, TAVX_E_POINTER);
    // Deleting is a replacement with empty text, kept until save.
    edits_.replace(c.offset, c.length, {});
    clearError();
    return TAVX_OK;
}

long long TextDoc::countHint() const {
    // The count stays unknown (-1) until the index has finished.
    if (!index_->finished()) return -1;
    long long n = static_cast<long long>(index_->countSoFar());
    // Appended games that are not deleted add one each, and deleted file games take one away.
    // Replaced file games leave the count unchanged.
    for (const auto& [offset, edit] : edits_.entries()) {
        if (offset >= file_.size())
            n += edit.text.empty() ? 0 : 1;
        else if (edit.text.empty())
            --n;
    }
    return n;
}

bool TextDoc::info(DbInfo& out) {
    out = {};
    std::string head, error;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(file_.size(), 4096));
    if (file_.read(0, n, head, error)) {
        // EPD files carry the description after "; ", so it reads as a comment line.
        const std::string mark = kind_ == Kind::Pgn ? "%DESC: " : "; %DESC: ";
        if (head.compare(0, mark.size(), mark) == 0) {
            const std::size_t end = head.find_first_of("\r\n");
            // When a line end is found, the length end - mark.size() stops the text just before
            // it.
            out.description =
                head.substr(mark.size(), end == std::string::npos ? end : end - mark.size());
        }
    }
    const long long count = countHint();
    // An unknown count is reported as 0x7FFFFFFF, the same value LibraryDoc::countHint treats as
    // unknown.
    out.games = count < 0 ? 0x7FFFFFFF : static_cast<std::uint32_t>(count);
    out.deleted = 0;
    for (const auto& [offset, edit] : edits_.entries())
        if (edit.text.empty()) ++out.deleted;
    return true;
}

bool TextDoc::save(const Progress& progress) {
    if (edits_.empty()) return true;
    if (readOnly_)
        return fail(TAVX_FN_NONE, TAVX_E_ACCESS, "Another program holds the file"), false;
    // The index thread reads file_, so writing waits until the index has finished.
    index_->waitUntilFinished();
    std::string error;
    if (!saveEdited(file_, edits_, progress, error))
        return fail(TAVX_FN_NONE, TAVX_E_WRITE, error), false;
    // The written edit list is kept so that pointers from before the save can be mapped by
    // pointerAfterSave. lastSaved_ is mapped at once.
    EditList written = std::move(edits_);
    if (lastSaved_)
        lastSaved_ = static_cast<TAVXDBPTR>(written.offsetAfterSave(lastSaved_ - 1u) + 1);
    lastSavedEdits_ = std::move(written);
    // Reopening rebuilds the index for the rewritten file.
    if (!openFile(error)) return fail(TAVX_FN_OPEN, TAVX_E_READ, error), false;
    clearError();
    return true;
}

bool TextDoc::reload() {
    std::string error;
    // After a reload, pointerAfterSave returns old pointers unchanged and lastSaved_ is cleared.
    lastSavedEdits_.reset();
    lastSaved_ = 0;
    if (!openFile(error)) return fail(TAVX_FN_OPEN, TAVX_E_READ, error), false;
    return true;
}

TAVXDBPTR TextDoc::pointerAfterSave(TAVXDBPTR old) const {
    if (!lastSavedEdits_ || old == 0) return old;
    return static_cast<TAVXDBPTR>(lastSavedEdits_->offsetAfterSave(old - 1u) + 1);
}

OpenResult openText(const std::filesystem::path& path, Kind kind) {
    OpenResult r;
    auto doc = std::make_unique<TextDoc>(path, kind);
    std::string error;
    if (!doc->openFile(error)) {
        r.error = {TAVX_FN_OPEN, TAVX_E_NOT_FOUND, error};
        return r;
    }
    // Set when another program holds the file and it was opened read-only.
    r.readOnlyFallback = doc->readOnly();
    r.doc = std::move(doc);
    return r;
}

OpenResult openDatabase(const std::filesystem::path& path) {
    const Kind kind = kindOfPath(path);
    // The path alone decides whether the library or the text document handles the file.
    return kind == Kind::Library ? openLibrary(path) : openText(path, kind);
}

}  // namespace zw::db
