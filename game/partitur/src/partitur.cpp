// Construction, tags and the per-element annotations.
#include "zw/partitur/partitur.h"

#include <charconv>

#include "zw/partitur/tag_forms.h"

namespace zw {

// A null board falls back to makeChessBoard(), so board_ is never null after construction; either
// board is then reset, the same step clearLocked ends with.
CPartitur::CPartitur(std::unique_ptr<Board> board)
    : board_(board ? std::move(board) : makeChessBoard()) {
    board_->reset();
}

CPartitur::~CPartitur() = default;

ComPtr<CPartitur> CPartitur::create() {
    return makeObject<CPartitur>();
}

// ---- tags ----

Status CPartitur::getText(const std::string& field, std::string* out) const {
    // A null out fails with E_POINTER before guarded runs; otherwise the member's text is copied
    // into *out and the body's status is always S_OK.
    if (!out) return E_POINTER;
    return guarded("get tag", [&] {
        *out = field;
        return S_OK;
    });
}

// The reference names the member to overwrite, so one body serves every plain text tag; assign
// copies the whole view, an empty one included.
Status CPartitur::putText(std::string& field, std::string_view v) {
    return guarded("put tag", [&] {
        field.assign(v);
        return S_OK;
    });
}

// tagName maps the tag number to its name; an unknown number gives E_FAIL and leaves *name as it
// was.
Status CPartitur::get_Value(std::int16_t tag, std::string* name) {
    if (!name) return E_POINTER;
    return guarded("get_Value", [&] {
        auto n = tagName(tag);
        if (!n) return E_FAIL;
        *name = std::string(*n);
        return S_OK;
    });
}

// Only checks the tag: the tag values have their own members.
Status CPartitur::put_Value(std::int16_t tag, std::string_view) {
    // Nothing is stored: a known tag gives S_OK and an unknown one E_FAIL, whatever the text.
    return guarded("put_Value", [&] { return tagName(tag) ? S_OK : E_FAIL; });
}

// Each plain text tag (Event, Site, Round, White, Black, Opening, Comment) is only a pair of calls
// to getText and putText on its own member.
Status CPartitur::get_Event(std::string* out) {
    return getText(event_, out);
}
Status CPartitur::put_Event(std::string_view v) {
    return putText(event_, v);
}
Status CPartitur::get_Site(std::string* out) {
    return getText(site_, out);
}
Status CPartitur::put_Site(std::string_view v) {
    return putText(site_, v);
}
Status CPartitur::get_Round(std::string* out) {
    return getText(round_, out);
}
Status CPartitur::put_Round(std::string_view v) {
    return putText(round_, v);
}
Status CPartitur::get_White(std::string* out) {
    return getText(white_, out);
}
Status CPartitur::put_White(std::string_view v) {
    return putText(white_, v);
}
Status CPartitur::get_Black(std::string* out) {
    return getText(black_, out);
}
Status CPartitur::put_Black(std::string_view v) {
    return putText(black_, v);
}
Status CPartitur::get_Opening(std::string* out) {
    return getText(opening_, out);
}
Status CPartitur::put_Opening(std::string_view v) {
    return putText(opening_, v);
}
Status CPartitur::get_Comment(std::string* out) {
    return getText(comment_, out);
}
Status CPartitur::put_Comment(std::string_view v) {
    return putText(comment_, v);
}

Status CPartitur::get_Date(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_Date", [&] {
        *out = formatDate(GameDate{day_, month_, year_});
        return S_OK;
    });
}

Status CPartitur::put_Date(std::string_view v) {
    return guarded("put_Date", [&] {
        // A text parseDate rejects gives E_FAIL and leaves day_, month_ and year_ unchanged; a
        // parsed date replaces all three together.
        auto d = parseDate(v);
        if (!d) return E_FAIL;
        day_ = d->day, month_ = d->month, year_ = d->year;
        return S_OK;
    });
}

Status CPartitur::get_Time(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_Time", [&] {
        *out = formatTime(time_);
        return S_OK;
    });
}

Status CPartitur::put_Time(std::string_view v) {
    return guarded("put_Time", [&] {
        auto t = parseTime(v);
        // A rejected time gives E_FAIL and keeps the previous time_.
        if (!t) return E_FAIL;
        time_ = *t;
        return S_OK;
    });
}

Status CPartitur::get_WhiteELO(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_WhiteELO", [&] {
        *out = formatElo(whiteElo_);
        return S_OK;
    });
}

Status CPartitur::put_WhiteELO(std::string_view v) {
    return guarded("put_WhiteELO", [&] {
        // There is no failure path: whatever parseElo returns for the text is stored, and the
        // status is S_OK.
        whiteElo_ = parseElo(v);
        return S_OK;
    });
}

Status CPartitur::get_BlackELO(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_BlackELO", [&] {
        *out = formatElo(blackElo_);
        return S_OK;
    });
}

Status CPartitur::put_BlackELO(std::string_view v) {
    return guarded("put_BlackELO", [&] {
        blackElo_ = parseElo(v);
        return S_OK;
    });
}

Status CPartitur::get_Result(std::int16_t* out) {
    if (!out) return E_POINTER;
    return guarded("get_Result", [&] {
        *out = result_;
        return S_OK;
    });
}

Status CPartitur::put_Result(std::int16_t v) {
    return guarded("put_Result", [&] {
        // Values outside 0..3 are stored as 0, e.g. 5 or -1 become 0 while 2 stays 2; load applies
        // the same 0..3 range to the record's result.
        result_ = v < 0 || v > 3 ? 0 : v;
        return S_OK;
    });
}

Status CPartitur::get_GameFormat(std::int16_t* out) {
    if (!out) return E_POINTER;
    return guarded("get_GameFormat", [&] {
        *out = gameFormat_;
        return S_OK;
    });
}

Status CPartitur::put_GameFormat(std::int16_t v) {
    return guarded("put_GameFormat", [&] {
        // Only 1 and 2 are accepted; anything else gives E_INVALIDARG and keeps the old format.
        // save writes format 1 only for 1, and format 2 otherwise.
        if (v != 1 && v != 2) return E_INVALIDARG;
        gameFormat_ = v;
        return S_OK;
    });
}

// ---- whole game ----

void CPartitur::clearLocked() {
    event_.clear(), site_.clear(), round_.clear(), white_.clear(), black_.clear();
    opening_.clear(), comment_.clear();
    tags_.clear();
    day_ = month_ = 0, year_ = 0, time_ = 0;
    whiteElo_ = blackElo_ = 0;
    result_ = 0;
    // Both game clocks go to kClockUnknown rather than 0, the same value get_ClockTimes reports
    // when it finds no clock.
    gameClocks_ = {kClockUnknown, kClockUnknown};
    el_.clear();
    codesLater_ = false;
    // The pending record, scores and counters are dropped too, so a later decodePending cannot
    // bring back moves of the cleared game.
    pendingRecord_.clear();
    pendingScores_.clear();
    pendingCounters_.reset();
    board_->reset();
    path_.clear();
    // -1 is the cursor before the first element; moveBackward uses the same value when path_
    // becomes empty.
    cursor_ = -1;
    startSet_ = false;
    modified_ = false;
}

Status CPartitur::Clear() {
    return guarded("Clear", [&] {
        clearLocked();
        return S_OK;
    });
}

CPartitur::View CPartitur::view() const {
    // Everything is read under one lock, and fillCodes runs first so the copied elements carry
    // their codes; the snapshot is returned by value.
    Lock lock(mutex_);
    fillCodes();
    return View{el_,
                path_,
                cursor_,
                board_->sideToMove(),
                board_->fen(board_->current()),
                board_->fen(board_->start())};
}

bool CPartitur::chess960() const {
    Lock lock(mutex_);
    return board_->chess960();
}

MoveElements CPartitur::elementsSnapshot() const {
    Lock lock(mutex_);
    // Codes are filled before the copy, as in view().
    fillCodes();
    return el_;
}

std::vector<int> CPartitur::pathSnapshot() const {
    Lock lock(mutex_);
    return path_;
}

bool CPartitur::modified() const {
    Lock lock(mutex_);
    return modified_;
}

// ---- per-element annotations ----

Status CPartitur::get_Annotations(std::int32_t ix, std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_Annotations", [&] {
        // decodePending runs first so that annotations parked by load are merged with their moves
        // before one is read.
        decodePending();
        out->clear();
        // A negative index addresses the game comment, e.g. -1 returns comment_.
        if (ix < 0) {
            *out = comment_;
            return S_OK;
        }
        // An index outside the elements gives S_FALSE with *out left empty, since it was cleared
        // above.
        if (!inRange(ix)) return S_FALSE;
        *out = el_[static_cast<std::size_t>(ix)].comment;
        return S_OK;
    });
}

Status CPartitur::put_Annotations(std::int32_t ix, std::string_view v) {
    return guarded("put_Annotations", [&] {
        decodePending();
        // A negative index sets the game comment verbatim; the $n form is parsed only for
        // elements.
        if (ix < 0) {
            comment_.assign(v);
            return S_OK;
        }
        if (!inRange(ix)) return S_FALSE;
        auto& e = el_[static_cast<std::size_t>(ix)];
        // "$n rest": the NAG number, then the comment.
        if (v.size() > 1 && v[0] == '$' && v[1] >= '0' && v[1] <= '9') {
            unsigned n = 0;
            auto [end, ec] = std::from_chars(v.data() + 1, v.data() + v.size(), n);
            if (ec == std::errc() && n <= 255) {
                std::size_t pos = static_cast<std::size_t>(end - v.data());
                while (pos < v.size() && (v[pos] == ' ' || v[pos] == '\t')) ++pos;
                // The number replaces the element's nags outright rather than adding to them.
                e.nags = n;
                e.comment.assign(v.substr(pos));
                return S_OK;
            }
        }
        e.comment.assign(v);
        return S_OK;
    });
}

Status CPartitur::get_Nag(std::int32_t ix, std::int32_t* nags) {
    if (!nags) return E_POINTER;
    return guarded("get_Nag", [&] {
        decodePending();
        *nags = 0;
        if (!inRange(ix)) return S_FALSE;
        *nags = static_cast<std::int32_t>(el_[static_cast<std::size_t>(ix)].nags);
        return S_OK;
    });
}

Status CPartitur::put_Nag(std::int32_t ix, std::int32_t nags) {
    return guarded("put_Nag", [&] {
        decodePending();
        if (!inRange(ix)) return E_INVALIDARG;
        // A negative value wraps on the cast, e.g. -1 is stored as 0xFFFFFFFF.
        el_[static_cast<std::size_t>(ix)].nags = static_cast<std::uint32_t>(nags);
        return S_OK;
    });
}

Status CPartitur::get_Scores(std::int32_t ix, std::int16_t* out) {
    if (!out) return E_POINTER;
    return guarded("get_Scores", [&] {
        decodePending();
        // Index -2 is not an element: *out is set to -32767 and the status is whatever
        // repetitionLocked reports.
        if (ix == -2) {
            *out = -32767;
            return repetitionLocked();
        }
        // Any other index outside the elements also reports -32767, with S_FALSE.
        if (!inRange(ix)) {
            *out = -32767;
            return S_FALSE;
        }
        *out = el_[static_cast<std::size_t>(ix)].score;
        return S_OK;
    });
}

Status CPartitur::put_Scores(std::int32_t ix, std::int16_t v) {
    return guarded("put_Scores", [&] {
        decodePending();
        // Writing out of range is E_FAIL here, while put_Nag gives E_INVALIDARG.
        if (!inRange(ix)) return E_FAIL;
        el_[static_cast<std::size_t>(ix)].score = v;
        return S_OK;
    });
}

Status CPartitur::get_ClockTimes(std::int32_t ix, std::int32_t* out) {
    if (!out) return E_POINTER;
    return guarded("get_ClockTimes", [&] {
        decodePending();
        *out = kClockUnknown;
        // Negative indexes map onto gameClocks_: -2 reads slot 0 and -1 slot 1; below -2 is E_FAIL
        // with *out at kClockUnknown.
        if (ix < -2) return E_FAIL;
        if (ix < 0) {
            *out = gameClocks_[static_cast<std::size_t>(ix + 2)];
            return S_OK;
        }
        // Past the last element the status is S_FALSE and *out stays kClockUnknown.
        if (!inRange(ix)) return S_FALSE;
        *out = el_[static_cast<std::size_t>(ix)].clock;
        return S_OK;
    });
}

Status CPartitur::put_ClockTimes(std::int32_t ix, std::int32_t v) {
    return guarded("put_ClockTimes", [&] {
        decodePending();
        if (ix < -2) return E_FAIL;
        if (ix < 0) {
            // Same mapping as the getter: -2 writes gameClocks_[0], -1 writes gameClocks_[1].
            gameClocks_[static_cast<std::size_t>(ix + 2)] = v;
            return S_OK;
        }
        if (!inRange(ix)) return E_FAIL;
        el_[static_cast<std::size_t>(ix)].clock = v;
        return S_OK;
    });
}

// ---- opening names ----

Status CPartitur::get_ECOCodeText(std::string* out) {
    if (!out) return E_POINTER;
    // The lookup is keyed on board_->keys(), so the text found follows the board's present state;
    // the status comes from openings_.
    return guarded("get_ECOCodeText", [&] { return openings_.lookup(board_->keys(), *out); });
}

Status CPartitur::put_ECOCodeText(std::string_view v) {
    // Sets the text under that same key, with openings_ deciding the status.
    return guarded("put_ECOCodeText", [&] { return openings_.setText(board_->keys(), v); });
}

Status CPartitur::get_ECOCodeDatabase(std::string* out) {
    if (!out) return E_POINTER;
    return guarded("get_ECOCodeDatabase", [&] {
        *out = openings_.database();
        return S_OK;
    });
}

Status CPartitur::put_ECOCodeDatabase(std::string_view v) {
    return guarded("put_ECOCodeDatabase", [&] {
        openings_.setDatabase(v);
        return S_OK;
    });
}

Status CPartitur::BeginEditECOText() {
    // Begin, end and cancel only hand the edit state to openings_ and pass its status on.
    return guarded("BeginEditECOText", [&] { return openings_.beginEdit(); });
}
Status CPartitur::EndEditECOText() {
    return guarded("EndEditECOText", [&] { return openings_.endEdit(); });
}
Status CPartitur::CancelEditECOText() {
    return guarded("CancelEditECOText", [&] { return openings_.cancelEdit(); });
}

}  // namespace zw
