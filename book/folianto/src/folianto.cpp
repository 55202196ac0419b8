/*
 * Implements the book manager service. It keeps up to kMaxBooks open books in slots, each tied to
 * the handler that opened it, and order_ lists the occupied slots by priority, front first.
 * Opening or creating a book tries the handlers in turn: own format, move tree, EOC, then
 * Polyglot. Move requests gather records from the books in priority order, merge them, adjust them
 * from the two learning books, then either render them sorted with ECO and comment attributes or
 * pass them to the selection functions. ECO names and comments are two position-text files keyed
 * by textKeyOf, and the ECO file is loaded on first use.
 */
#include "zw/folianto/folianto.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "zw/ascii_text.h"
#include "zw/component_server.h"
#include "zw/folianto/eco.h"
#include "zw/folianto/foreign_handlers.h"
#include "zw/folianto/game_text.h"
#include "zw/folianto/my_book_handler.h"
#include "zw/known_folders.h"

namespace zw::folianto {

namespace fs = std::filesystem;

namespace {

// A FEN without a space, or with a side field other than 'b', counts as White to move.
bool blackToMove(std::string_view fen) {
    // The side field is the second field of the FEN.
    const auto sp = fen.find(' ');
    return sp != std::string_view::npos && fen.size() > sp + 1 && fen[sp + 1] == 'b';
}

// False only when no digits are read; trailing text is ignored, so "12abc" gives 12.
bool parseDecimal(const std::string& text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    *out = static_cast<int>(v);
    return true;
}

// Splits at line feeds; a final line feed does not open another line.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto lf = text.find('\n', pos);
        if (lf == std::string_view::npos) lf = text.size();
        out.push_back(text.substr(pos, lf - pos));
        pos = lf + 1;
    }
    return out;
}

// The word runs up to the first space and is capped at max characters; with no space, the first
// max characters are taken.
std::string_view firstWord(std::string_view line, std::size_t max = 10) {
    const auto sp = line.find(' ');
    return line.substr(0, std::min(sp, max));
}

}  // namespace

// The own handler is pushed first, so open and create try the own format before the foreign ones.
// own_ is a non-owning pointer into handlers_, used for the learning books.
CZWFolianto::CZWFolianto() : rng_(bootTimeSeed()) {
    auto own = std::make_unique<CMyBookHandler>();
    own_ = own.get();
    handlers_.push_back(std::move(own));
    handlers_.push_back(std::make_unique<CRebelBookHandler>());
    handlers_.push_back(std::make_unique<CRebelEOCHandler>());
    handlers_.push_back(std::make_unique<CPolyglotHandler>());
    board_.reset();
}

// Closes the learning books, then every open book in priority order, then writes the comments
// file. Failures are only reported on stderr, since a destructor cannot return them.
CZWFolianto::~CZWFolianto() {
    closeLearningBooks();
    for (int h : order_) {
        const Status s = slots_[h].handler->close(slots_[h].index);
        if (failed(s))
            std::fprintf(stderr, "folianto: closing %s failed: %s\n", slots_[h].file.c_str(),
                         statusText(s).c_str());
    }
    if (comments_.isOpen()) {
        const Status s = comments_.close();
        if (failed(s))
            std::fprintf(stderr, "folianto: writing the comments %s failed: %s\n",
                         commentFileName_.c_str(), statusText(s).c_str());
    }
    eco_.close();
}

// Null for a handle out of range or a free slot; every per-book method checks this first.
CZWFolianto::Slot* CZWFolianto::openSlot(int handle) {
    if (handle < 0 || handle >= kMaxBooks || !slots_[handle].handler) return nullptr;
    return &slots_[handle];
}

// ---- books ---------------------------------------------------------------------------

Status CZWFolianto::openOrCreate(const std::string& file, bool create, std::uint32_t flags,
                                 const std::string& format, int* handle) {
    // Takes the lowest free slot. The first handler that succeeds owns the book, which is put at
    // the front of order_, so a newly opened book gets priority 0. Without a free slot, an open
    // fails with FOLIANTO_E_NOHANDLE.
    if (!handle) return E_POINTER;
    int free = -1;
    for (int h = 0; h < kMaxBooks && free < 0; ++h)
        if (!slots_[h].handler) free = h;
    if (free < 0) return create ? E_FAIL : FOLIANTO_E_NOHANDLE;
    Status last = E_FAIL;
    for (auto& handler : handlers_) {
        int index = -1;
        last = create ? handler->create(file, format, &index) : handler->open(file, flags, &index);
        if (succeeded(last)) {
            slots_[free] = Slot{handler.get(), index, file};
            order_.insert(order_.begin(), free);
            *handle = free;
            return S_OK;
        }
    }
    // Creation fails with the own handler's reason (an unknown format, an I/O error).
    return create && last != E_NOTIMPL ? last : E_FAIL;
}

Status CZWFolianto::OpenBook(const std::string& file, std::int32_t flags, int* handle) {
    return openOrCreate(file, false, static_cast<std::uint32_t>(flags), {}, handle);
}

// A free slot is checked before any handler runs, so no file is created that could not be given a
// handle. Handlers answering E_NOTIMPL are skipped, and the first other failure is returned at
// once.
Status CZWFolianto::CreateBook(const std::string& file, const std::string& format, int* handle) {
    if (!handle) return E_POINTER;
    int index = -1;
    bool anyFree = false;
    for (const Slot& s : slots_) anyFree |= s.handler == nullptr;
    if (!anyFree) return E_FAIL;
    for (auto& handler : handlers_) {
        const Status s = handler->create(file, format, &index);
        if (s == E_NOTIMPL) continue;
        if (failed(s)) return s;
        for (int h = 0; h < kMaxBooks; ++h) {
            if (slots_[h].handler) continue;
            slots_[h] = Slot{handler.get(), index, file};
            order_.insert(order_.begin(), h);
            *handle = h;
            return S_OK;
        }
    }
    return E_FAIL;
}

// The slot is freed and removed from order_ even when the handler's close fails; that failure is
// still returned.
Status CZWFolianto::CloseBook(int handle) {
    Slot* s = openSlot(handle);
    if (!s) return E_FAIL;
    const Status st = s->handler->close(s->index);
    std::erase(order_, handle);
    *s = Slot{};
    return st;
}

// Position 0 yields the book of highest priority.
Status CZWFolianto::GetBookHandles(int position, int* handle) {
    if (!handle) return E_POINTER;
    if (position < 0 || position >= static_cast<int>(order_.size())) return E_FAIL;
    *handle = order_[position];
    return S_OK;
}

Status CZWFolianto::GetBookCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(order_.size());
    return S_OK;
}

// The first handler that recognises the file writes the summary.
Status CZWFolianto::GetBookInfoSummary(const std::string& file, std::string* summary) {
    if (!summary) return E_POINTER;
    for (auto& handler : handlers_)
        if (succeeded(handler->summary(file, summary))) return S_OK;
    return E_FAIL;
}

Status CZWFolianto::GetBookInfo(int handle, const std::string& key, std::string* value) {
    if (!value) return E_POINTER;
    Slot* s = openSlot(handle);
    if (!s) return E_FAIL;
    // The priority is the handle's index in order_.
    if (key == "Priority") {
        const auto it = std::find(order_.begin(), order_.end(), handle);
        *value = std::to_string(it - order_.begin());
    } else if (key == "FileName") {
        *value = s->file;
    } else if (key == "ECOCodeFileName") {
        *value = ecoFileName_;
    } else if (key == "CommentFileName") {
        *value = commentFileName_;
    } else if (key == "RetrieveInfoBooks") {
        *value = std::to_string(retrieveInfoBooks_);
    } else if (key == "UseInfoBooks") {
        *value = std::to_string(useInfoBooks_);
    } else {
        // Keys not handled here go to the book's own handler.
        return s->handler->getProperty(s->index, key, value);
    }
    return S_OK;
}

Status CZWFolianto::PutBookInfo(int handle, const std::string& key, const std::string& value) {
    Slot* s = openSlot(handle);
    // Service-wide keys may be set with handle -1, before any book is open; every other key needs
    // an open book.
    const bool global = key == "ECOCodeFileName" || key == "CommentFileName" ||
                        key == "ImportECO" || key == "RetrieveInfoBooks" || key == "UseInfoBooks";
    if (!s && !(global && handle == -1)) return E_FAIL;
    // The handle is removed, then reinserted at a position clamped to the list end. For example,
    // order [3,1,4] with handle 4 set to 0 gives [4,3,1], while 9 puts it last.
    if (key == "Priority") {
        int to = 0;
        if (!parseDecimal(value, &to) || to < 0) return E_FAIL;
        std::erase(order_, handle);
        to = std::min(to, static_cast<int>(order_.size()));
        order_.insert(order_.begin() + to, handle);
        return S_OK;
    }
    // Closes the current ECO file and only stores the name; this call does not compile or open
    // anything.
    if (key == "ECOCodeFileName") {
        eco_.close();
        ecoFileName_ = value;
        return S_OK;
    }
    // The previous comments file is closed first so its writes are flushed. The new name is stored
    // even when opening the new file fails.
    if (key == "CommentFileName") {
        Status st = S_OK;
        if (comments_.isOpen()) st = comments_.close();
        if (failed(st))
            std::fprintf(stderr, "folianto: writing the comments %s failed: %s\n",
                         commentFileName_.c_str(), statusText(st).c_str());
        commentFileName_ = value;
        return succeeded(comments_.openWrite(pathFromWindowsText(value).string())) ? S_OK : E_FAIL;
    }
    // Compiles with force into the per-user path, so the named source always replaces the compiled
    // data, then opens the result.
    if (key == "ImportECO") {
        const fs::path source = pathFromWindowsText(value);
        const std::string compiled = ecoCompiledPath();
        eco_.close();
        if (failed(compileEco(source, compiled, true))) return E_FAIL;
        return openCompiledEco(compiled) ? S_OK : E_FAIL;
    }
    // One parse serves both keys; the conditional picks which member receives the value.
    if (key == "RetrieveInfoBooks" || key == "UseInfoBooks") {
        int v = 0;
        if (!parseDecimal(value, &v)) return E_FAIL;
        (key == "UseInfoBooks" ? useInfoBooks_ : retrieveInfoBooks_) = v;
        return S_OK;
    }
    if (!s) return E_FAIL;
    return s->handler->putProperty(s->index, key, value);
}

// ---- move lists ----------------------------------------------------------------------

bool CZWFolianto::useBook(const Slot& s, bool retrieveInfo) const {
    const bool info = s.handler->isInformationBook(s.index) != 0;
    if (retrieveInfo) return info;
    return !info || useInfoBooks_ > 0;
}

Status CZWFolianto::learningBookMoves(std::string_view position, bool black, MoveRecords& list,
                                      LearningMode mode) {
    // Reads the learning book of the side to move. It does nothing without that book, outside
    // distribution 1, with fewer than two moves, at learning strength below 1, or for a Chess960
    // position.
    const int index = learnIndex_[black ? 1 : 0];
    if (index < 0 || params_.distribution != 1 || list.size() < 2 || params_.learningStrength < 1 ||
        isChess960Position(position))
        return S_OK;
    MoveRecords learned;
    const Status s = own_->getMoves(index, position, kMaxBookMoves, learned);
    if (failed(s)) return s;
    const LearningOutcome o = applyLearning(list, learned, black, params_, mode);
    // The reset rule changed the learned moves, so they are written back to the learning book.
    if (o.resetWritten) return own_->putMoves(index, position, learned);
    return S_OK;
}

// Plays the move on board_, looks up the reached position's ECO name and comment (each capped at
// 1024), then undoes the move so board_ is back at the requested position. When the move cannot be
// played, nothing is added.
std::string CZWFolianto::positionAttributes(const EVAR& move) {
    std::string out;
    // Comments do not need the ECO data: a program without it still shows them.
    if ((!eco_.isOpen() && !comments_.isOpen()) || !playMove(board_, move)) return out;
    const book::PositionKey k = textKeyOf(board_);
    std::string text;
    if (eco_.isOpen() && eco_.lookup(k.key32, k.key16, &text, 1024)) out += " ECO=\"" + text + "\"";
    if (comments_.isOpen() && comments_.lookup(k.key32, k.key16, &text, 1024))
        out += " Comment=\"" + text + "\"";
    board_.undoMove();
    return out;
}

Status CZWFolianto::GetBookMoves(const std::string& position, std::string* moves) {
    if (!moves) return E_POINTER;
    moves->clear();
    // The ECO file is loaded at most once lazily; ecoAttempted_ stops a failed load from being
    // retried on every request.
    if (!eco_.isOpen() && !ecoAttempted_ && !ecoFileName_.empty()) loadEco();
    // An unreadable FEN still lists the moves, but without ECO or comment attributes.
    const bool boardOk = setBoardFromFen(board_, position);
    Status status = S_OK;
    MoveRecords list;
    // p is the book's priority and is stamped into each record as bookpriority. room keeps the
    // merged list within kMaxBookMoves.
    for (std::size_t p = 0; p < order_.size(); ++p) {
        const Slot& s = slots_[order_[p]];
        if (!s.handler || !useBook(s, retrieveInfoBooks_ != 0)) continue;
        const int room = kMaxBookMoves - static_cast<int>(list.size());
        if (room <= 0) break;
        MoveRecords got;
        status = s.handler->getMoves(s.index, position, room, got);
        // A failing book is skipped. status holds the result of the last book asked, which is what
        // the method returns.
        if (failed(status)) continue;
        for (INTERNAL_MOVES& m : got) {
            m.bookpriority = static_cast<int>(p);
            m.present |= kHasBookPriority;
            mergeBookMove(list, std::move(m));
        }
    }
    // Learning runs in add mode here, so learned values show in the list without replacing it.
    const Status learned =
        learningBookMoves(position, blackToMove(position), list, LearningMode::Add);
    if (failed(learned))
        std::fprintf(stderr, "folianto: learning book unreadable: %s\n",
                     statusText(learned).c_str());
    sortForDisplay(list, params_.bookOrder());
    for (const INTERNAL_MOVES& m : list) {
        *moves += recordText(m);
        if (boardOk) *moves += positionAttributes(m.move);
        *moves += '\n';
    }
    return status;
}

Status CZWFolianto::PutBookMoves(const std::string&, const std::string&) {
    return E_NOTIMPL;
}

// Gathering differs from GetBookMoves. Information books count only when useInfoBooks_ is above 0,
// at most kMaxBooks books are consulted, and records are prepared with scoreForSelection. With
// book order on, gathering stops after the first book offering a move at or above
// minSelectPriority.
Status CZWFolianto::SelectBookMove(const std::string& position, std::string* moves) {
    if (!moves) return E_POINTER;
    moves->clear();
    MoveRecords list;
    int consulted = 0;
    for (int h : order_) {
        if (consulted >= kMaxBooks || static_cast<int>(list.size()) >= kMaxBookMoves) break;
        const Slot& s = slots_[h];
        if (s.handler->isInformationBook(s.index) && useInfoBooks_ <= 0) continue;
        ++consulted;
        MoveRecords got;
        if (failed(s.handler->getMoves(s.index, position,
                                       kMaxBookMoves - static_cast<int>(list.size()), got)))
            continue;
        bool playable = false;
        for (INTERNAL_MOVES& m : got) {
            playable |= m.priority >= params_.minSelectPriority;
            scoreForSelection(m);
            mergeBookMove(list, std::move(m));
        }
        if (params_.bookOrder() && playable) break;
    }
    const bool black = blackToMove(position);
    // Learning is passed as a callback, so chooseBookMove decides when it runs, in replace mode. A
    // read failure is only reported.
    const Choice c = chooseBookMove(std::move(list), params_, rng_, [&](MoveRecords& l) {
        const Status s = learningBookMoves(position, black, l, LearningMode::Replace);
        if (failed(s))
            std::fprintf(stderr, "folianto: learning book unreadable: %s\n", statusText(s).c_str());
    });
    // S_FALSE with an empty text tells the caller that the books offer no move here.
    if (c.chosen < 0) return S_FALSE;
    *moves = choiceText(c);
    return S_OK;
}

Status CZWFolianto::GetMoveSelectionParameters(const std::string& key, std::string* value) {
    if (!value) return E_POINTER;
    // The learning base name is held by the service, not by the selection parameters.
    if (equalsIgnoreCase(key, "LearningBookFile")) {
        *value = learningBase_;
        return S_OK;
    }
    return params_.get(key, value);
}

Status CZWFolianto::PutMoveSelectionParameters(const std::string& key, const std::string& value) {
    // The old learning books are always closed. An empty name leaves learning off and answers
    // S_FALSE.
    if (equalsIgnoreCase(key, "LearningBookFile")) {
        closeLearningBooks();
        learningBase_ = value;
        if (value.empty()) return S_FALSE;
        return openLearningBooks(value);
    }
    return params_.put(key, value);
}

// ---- learning ------------------------------------------------------------------------

void CZWFolianto::closeLearningBooks() {
    // -1 marks a side whose learning book is closed; other code tests this before using the book.
    for (int& index : learnIndex_) {
        if (index < 0) continue;
        const Status s = own_->close(index);
        if (failed(s))
            std::fprintf(stderr, "folianto: closing a learning book failed: %s\n",
                         statusText(s).c_str());
        index = -1;
    }
}

// The learning books are base + ".wht.bkl" and base + ".blk.bkl". Each is opened through the own
// handler, or created in the "ZWSTD2" format when it does not open.
Status CZWFolianto::openLearningBooks(const std::string& base) {
    const char* suffix[2] = {".wht.bkl", ".blk.bkl"};
    for (int side = 0; side < 2; ++side) {
        const std::string file = pathFromWindowsText(base + suffix[side]).string();
        int index = -1;
        Status s = own_->open(file, 0, &index);
        if (failed(s)) s = own_->create(file, "ZWSTD2", &index);
        if (failed(s)) return s;
        learnIndex_[side] = index;
    }
    return S_OK;
}

// Bit 0 of weight feeds the White book and bit 1 the Black book; for example, 3 feeds both and 2
// only Black. Lines are cut at maxLearningDepth plies and added in learning mode.
Status CZWFolianto::UpdateLearning(const std::string& game, int weight) {
    // The learning books hold normal chess: a Chess960 game teaches them nothing,
    // and that is no failure.
    if (namesChess960(game)) return S_FALSE;
    Status s = S_OK;
    for (int side = 0; side < 2; ++side) {
        if (!(weight & (1 << side)) || learnIndex_[side] < 0) continue;
        s = own_->addLine(learnIndex_[side], game, params_.maxLearningDepth, true);
        if (failed(s)) return s;
    }
    return s;
}

// ---- editing -------------------------------------------------------------------------

Status CZWFolianto::AddBookMoves(int handle, const std::string& game, int maxPlies) {
    // Adds the game in normal mode, unlike the learning books.
    Slot* s = openSlot(handle);
    if (!s) return E_FAIL;
    return s->handler->addLine(s->index, game, maxPlies, false);
}

Status CZWFolianto::DeleteBookMoves(int handle, const std::string& game) {
    Slot* s = openSlot(handle);
    if (!s) return E_FAIL;
    return s->handler->deleteLine(s->index, game);
}

// Handle -1 writes comments instead of book moves. Each line carrying Comment="..." sets a
// comment: a first word starting with "-" names the position itself, while a legal move names the
// position after it. The comment ends at the next quote.
Status CZWFolianto::UpdateBookMoves(int handle, const std::string& position,
                                    const std::string& moves) {
    if (handle != -1) {
        Slot* s = openSlot(handle);
        if (!s) return E_FAIL;
        return s->handler->updateMovesByText(s->index, position, moves);
    }
    // Without a comments file open for writing there is nothing to update; S_FALSE says so.
    if (!comments_.isWriting()) return S_FALSE;
    if (!setBoardFromFen(board_, position)) return E_FAIL;
    for (std::string_view line : lines(moves)) {
        const auto at = line.find("Comment=\"");
        if (at == std::string_view::npos) continue;
        std::string_view comment = line.substr(at + 9);
        comment = comment.substr(0, comment.find('"'));
        const std::string_view word = firstWord(line);
        book::PositionKey k;
        if (word.starts_with("-")) {
            k = textKeyOf(board_);
        } else if (auto m = moveOfText(board_, word); m && playMove(board_, *m)) {
            k = textKeyOf(board_);
            board_.undoMove();
        } else {
            // Lines whose first word is neither "-" nor a playable move are skipped and do not
            // fail the call.
            continue;
        }
        const Status st = comments_.setText(k.key32, k.key16, std::string(comment));
        if (failed(st)) return st;
    }
    return S_OK;
}

// ---- ECO names -----------------------------------------------------------------------

std::string CZWFolianto::ecoCompiledPath() const {
    // Uses the per-user data folder's "folianto/eco.bkx". When that folder is unknown or cannot be
    // created, it falls back to the relative path "eco.bkx".
    fs::path dir;
    if (succeeded(userDataFolder(dir)) && !dir.empty()) {
        dir /= "folianto";
        if (succeeded(createDirectories(dir))) return (dir / "eco.bkx").string();
    }
    return "eco.bkx";
}

bool CZWFolianto::openCompiledEco(const std::string& compiled) {
    eco_.close();
    return succeeded(eco_.openRead(compiled));
}

// Compiles without force, so an unchanged source reuses the compiled file via the checksum.
bool CZWFolianto::tryEcoSource(const std::string& source) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    const std::string compiled = ecoCompiledPath();
    if (failed(compileEco(source, compiled, false))) return false;
    return openCompiledEco(compiled);
}

// A name without a path separator is looked up next to the module. A name with an extension is
// taken as a source. Without one, name.pgn and then name.txt are tried as sources, and last
// name.bkx is opened as already compiled; for example, "eco" tries eco.pgn, eco.txt, eco.bkx.
void CZWFolianto::loadEco() {
    ecoAttempted_ = true;
    if (ecoFileName_.empty()) return;
    fs::path name = pathFromWindowsText(ecoFileName_);
    if (ecoFileName_.find_first_of("\\/") == std::string::npos)
        name = thisModulePath().parent_path() / ecoFileName_;
    if (name.has_extension()) {
        tryEcoSource(name.string());
        return;
    }
    if (tryEcoSource(name.string() + ".pgn") || tryEcoSource(name.string() + ".txt")) return;
    openCompiledEco(name.string() + ".bkx");
}

// moves is in/out. Each line whose first word is a legal move gets ECO and comment attributes
// appended; other lines pass through unchanged. Every line ends with a line feed afterwards.
Status CZWFolianto::GetECOCodes(const std::string& position, std::string* moves) {
    if (!moves) return E_POINTER;
    if (!eco_.isOpen() && !ecoAttempted_ && !ecoFileName_.empty()) loadEco();
    if (!eco_.isOpen()) return S_FALSE;
    const bool boardOk = setBoardFromFen(board_, position);
    std::string out;
    for (std::string_view line : lines(*moves)) {
        out += line;
        if (boardOk)
            if (auto m = moveOfText(board_, firstWord(line))) out += positionAttributes(*m);
        out += '\n';
    }
    *moves = std::move(out);
    return S_OK;
}

// ---- automation ----------------------------------------------------------------------

const DispatchTable<CZWFolianto>& CZWFolianto::dispatchTable() {
    using K = InvokeKind;
    using T = CZWFolianto;
    // Argument readers by position, shared by all entries; a[i] is converted to the type the
    // method takes.
    auto str = [](DispatchArgs a, std::size_t i) { return a[i].as<std::string>(); };
    auto num = [](DispatchArgs a, std::size_t i) { return a[i].as<std::int32_t>(); };
    // Built once on first call. A property get and its put share one id and name and differ only
    // by kind and argument count.
    static const auto table =
        DispatchTable<T>()
            .raw(1, "GetBookInfoSummary", K::Method, 1, 1,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     std::string v;
                     const Status s = t.GetBookInfoSummary(str(a, 0), &v);
                     r = Variant(v);
                     return s;
                 })
            .raw(2, "BookInfo", K::PropertyGet, 2, 2,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     std::string v;
                     const Status s = t.GetBookInfo(num(a, 0), str(a, 1), &v);
                     r = Variant(v);
                     return s;
                 })
            .raw(2, "BookInfo", K::PropertyPut, 3, 3,
                 [=](T& t, DispatchArgs a, Variant&) {
                     return t.PutBookInfo(num(a, 0), str(a, 1), str(a, 2));
                 })
            .raw(3, "OpenBook", K::Method, 2, 2,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     int h = -1;
                     const Status s = t.OpenBook(str(a, 0), num(a, 1), &h);
                     r = Variant(h);
                     return s;
                 })
            .raw(4, "CloseBook", K::Method, 1, 1,
                 [=](T& t, DispatchArgs a, Variant&) { return t.CloseBook(num(a, 0)); })
            .raw(5, "CreateBook", K::Method, 2, 2,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     int h = -1;
                     const Status s = t.CreateBook(str(a, 0), str(a, 1), &h);
                     r = Variant(h);
                     return s;
                 })
            .raw(6, "BookMoves", K::PropertyGet, 1, 1,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     std::string v;
                     const Status s = t.GetBookMoves(str(a, 0), &v);
                     r = Variant(v);
                     return s;
                 })
            .raw(6, "BookMoves", K::PropertyPut, 2, 2,
                 [=](T& t, DispatchArgs a, Variant&) {
                     return t.PutBookMoves(str(a, 0), str(a, 1));
                 })
            .raw(7, "UpdateLearning", K::Method, 2, 2,
                 [=](T& t, DispatchArgs a, Variant&) {
                     return t.UpdateLearning(str(a, 0), num(a, 1));
                 })
            .raw(8, "AddBookMoves", K::Method, 3, 3,
                 [=](T& t, DispatchArgs a, Variant&) {
                     return t.AddBookMoves(num(a, 0), str(a, 1), num(a, 2));
                 })
            .raw(9, "DeleteBookMoves", K::Method, 2, 2,
                 [=](T& t, DispatchArgs a, Variant&) {
                     return t.DeleteBookMoves(num(a, 0), str(a, 1));
                 })
            .raw(10, "BookHandles", K::PropertyGet, 1, 1,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     int h = -1;
                     const Status s = t.GetBookHandles(num(a, 0), &h);
                     r = Variant(h);
                     return s;
                 })
            .raw(11, "BookCount", K::PropertyGet, 0, 0,
                 [=](T& t, DispatchArgs, Variant& r) {
                     int n = 0;
                     const Status s = t.GetBookCount(&n);
                     r = Variant(n);
                     return s;
                 })
            .raw(12, "MoveSelectionParameters", K::PropertyGet, 1, 1,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     std::string v;
                     const Status s = t.GetMoveSelectionParameters(str(a, 0), &v);
                     r = Variant(v);
                     return s;
                 })
            .raw(12, "MoveSelectionParameters", K::PropertyPut, 2, 2,
                 [=](T& t, DispatchArgs a, Variant&) {
                     return t.PutMoveSelectionParameters(str(a, 0), str(a, 1));
                 })
            .raw(13, "SelectBookMove", K::PropertyGet, 1, 1,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     std::string v;
                     const Status s = t.SelectBookMove(str(a, 0), &v);
                     r = Variant(v);
                     return s;
                 })
            // The move list is in/out; automation returns the new text as the result.
            .raw(14, "GetECOCodes", K::Method, 2, 2,
                 [=](T& t, DispatchArgs a, Variant& r) {
                     // Argument 1 is the in/out move list; its updated text becomes the automation
                     // result.
                     std::string v = str(a, 1);
                     const Status s = t.GetECOCodes(str(a, 0), &v);
                     r = Variant(v);
                     return s;
                 })
            .raw(15, "UpdateBookMoves", K::Method, 3, 3, [=](T& t, DispatchArgs a, Variant&) {
                return t.UpdateBookMoves(num(a, 0), str(a, 1), str(a, 2));
            });
    return table;
}

}  // namespace zw::folianto
