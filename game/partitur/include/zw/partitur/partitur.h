#pragma once
// CPartitur: one chess game with tags, start position, moves with nested
// variations, annotations, a cursor with the position after it, and the
// opening-name lookup. Free-threaded: every member runs under the object's lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/com_object.h"
#include "zw/partitur/board.h"
#include "zw/partitur/ipartitur.h"
#include "zw/partitur/move_list.h"
#include "zw/partitur/opening_names.h"
#include "zw/persist_stream.h"
#include "zw/pgn/pgn_reader.h"
#include "zw/pgn/pgn_writer.h"
#include "zw/stream.h"

namespace zw {

// How the last PGN or movetext reading ended.
struct PgnReadInfo {
    pgn::ReadOutcome outcome;  // offsets count from movetextStart
    std::size_t movetextStart = 0;
    bool fenRefused = false;  // a FEN tag that could not be set
};

class CPartitur : public ComObject<IPartitur4, IPersistStreamInit> {
  public:
    // Without a board the chess core is used. A new object holds one reference
    // (its creator's); objects on the stack simply never release it.
    explicit CPartitur(std::unique_ptr<Board> board = nullptr);
    ~CPartitur() override;

    static ComPtr<CPartitur> create();

    // IDispatch, served from the member table.
    Status getIdsOfNames(std::string_view name, DispId* id) override;
    Status invoke(DispId id, InvokeKind kind, DispatchArgs args, Variant* result) override;
    // Every member by name, with the dispatch ids scripts and automation clients use.
    static const DispatchTable<CPartitur>& dispatchTable();

    // IPartitur
    Status get_Value(std::int16_t tag, std::string* name) override;
    Status put_Value(std::int16_t tag, std::string_view value) override;
    Status get_Event(std::string* out) override;
    Status put_Event(std::string_view v) override;
    Status get_Site(std::string* out) override;
    Status put_Site(std::string_view v) override;
    Status get_Date(std::string* out) override;
    Status put_Date(std::string_view v) override;
    Status get_Round(std::string* out) override;
    Status put_Round(std::string_view v) override;
    Status get_White(std::string* out) override;
    Status put_White(std::string_view v) override;
    Status get_Black(std::string* out) override;
    Status put_Black(std::string_view v) override;
    Status get_Result(std::int16_t* out) override;
    Status put_Result(std::int16_t v) override;
    Status get_MoveText(std::string* out) override;
    Status put_MoveText(std::string_view v) override;
    Status get_Time(std::string* out) override;
    Status put_Time(std::string_view v) override;
    Status get_WhiteELO(std::string* out) override;
    Status put_WhiteELO(std::string_view v) override;
    Status get_BlackELO(std::string* out) override;
    Status put_BlackELO(std::string_view v) override;
    Status get_Opening(std::string* out) override;
    Status put_Opening(std::string_view v) override;
    Status Clear() override;
    Status get_Comment(std::string* out) override;
    Status put_Comment(std::string_view v) override;
    Status get_RawGameData(std::string* out) override;
    Status put_RawGameData(std::string_view v) override;
    Status get_RawStartPosition(std::string* out) override;
    Status put_RawStartPosition(std::string_view v) override;
    Status get_StartPosition(std::string* fen) override;
    Status put_StartPosition(std::string_view fen) override;
    Status get_Position(std::string* fen) override;
    Status put_Position(std::string_view fen) override;
    Status get_CurrentMoveIndex(std::int32_t* ix) override;
    Status put_CurrentMoveIndex(std::int32_t ix) override;
    Status InsertMove(std::string_view text) override;
    Status MoveForward(std::int32_t mode) override;
    Status MoveBackward(std::int32_t mode) override;
    Status get_GameFormat(std::int16_t* out) override;
    Status put_GameFormat(std::int16_t v) override;
    Status get_Annotations(std::int32_t ix, std::string* out) override;
    Status put_Annotations(std::int32_t ix, std::string_view v) override;
    Status get_Scores(std::int32_t ix, std::int16_t* out) override;
    Status put_Scores(std::int32_t ix, std::int16_t v) override;
    Status Moves(std::int32_t ix, std::int32_t* move) override;
    Status Count(std::int32_t* count) override;
    Status PlyNumber(std::int32_t ix, std::int32_t* ply) override;
    Status BracketLevel(std::int32_t ix, std::int32_t* level) override;
    Status IndexFromPly(std::int32_t ply, std::int32_t baseix, std::int32_t* ix) override;
    Status DeleteMoves(std::int32_t ix) override;
    Status ValidMoves(std::int32_t ix, std::int32_t* out) override;
    Status get_ClockTimes(std::int32_t ix, std::int32_t* out) override;
    Status put_ClockTimes(std::int32_t ix, std::int32_t v) override;
    Status get_ECOCodeText(std::string* out) override;
    Status put_ECOCodeText(std::string_view v) override;
    Status get_ECOCodeDatabase(std::string* out) override;
    Status put_ECOCodeDatabase(std::string_view v) override;
    Status BeginEditECOText() override;
    Status EndEditECOText() override;
    Status CancelEditECOText() override;
    Status CurrentColor(std::int16_t* color) override;
    Status get_PGN(std::string* out) override;
    Status put_PGN(std::string_view v) override;
    Status GetPGNSpecial(std::int32_t flags, std::string* out) override;
    // IPartitur2..4
    Status MoveVariation(std::int32_t ix, std::int32_t direction) override;
    Status FindPosition(std::int32_t ix, std::string_view fen, std::int32_t* index) override;
    Status ValidateMove(std::string_view text, std::int32_t* move) override;
    Status InsertMove2(std::string_view text, bool checkDups) override;
    Status get_Nag(std::int32_t ix, std::int32_t* nags) override;
    Status put_Nag(std::int32_t ix, std::int32_t nags) override;

    // IPersistStreamInit: the binary game record.
    Status GetClassID(Guid* id) override;
    Status IsDirty() override;
    Status Load(IStream* stream) override;
    Status Save(IStream* stream, bool clearDirty) override;
    Status GetSizeMax(std::uint64_t* size) override;
    Status InitNew() override;
    // The same record as bytes, for tools and tests.
    Status saveRecord(std::string* bytes);
    Status loadRecord(std::string_view bytes);
    // Move codes are worked out when first needed, so reading text that is never
    // saved does not pay for them. A tool saving every game it reads turns this on:
    // codes at insertion, without a second pass over the game.
    void setCodesAtOnce(bool on);

    // For tests and tools: consistent copies taken under the lock.
    struct View {
        MoveElements elements;
        std::vector<int> path;  // the elements played to reach the cursor
        int cursor = -1;
        int sideToMove = 0;
        std::string position;  // FEN of the current position
        std::string start;     // FEN of the start position
    };
    View view() const;
    MoveElements elementsSnapshot() const;
    std::vector<int> pathSnapshot() const;
    bool modified() const;
    // A Chess960 game (castling as the king taking its rook from the start's files).
    bool chess960() const;
    PgnReadInfo lastRead() const;
    // Tags beyond the members (ECO, WhiteTitle, TimeControl, ...), kept as read.
    pgn::TagList extraTags() const;

  private:
    friend struct PartiturForms;  // the text and binary forms
    using Lock = std::lock_guard<std::recursive_mutex>;

    // The members' bodies; the caller holds the lock.
    void clearLocked();
    void decodePending();
    // Works out the codes that reading left for later (on a copy of the board).
    void fillCodes() const;
    int count() const { return static_cast<int>(el_.size()); }
    bool inRange(std::int32_t ix) const { return ix >= 0 && ix < count(); }
    std::int16_t startPly() const;
    std::uint16_t currentPlyNo() const;
    Status insertLocked(std::string_view text, bool checkDups);
    // Plays or takes back moves until the position is that after element `target`.
    void gotoElement(int target);
    void rebuildPath();
    Status forwardLocked(std::int32_t mode);
    Status deleteLocked(int ix);
    Status moveVariationLocked(int ix, int direction);
    Status repetitionLocked() const;
    Status getText(const std::string& field, std::string* out) const;
    Status putText(std::string& field, std::string_view v);
    template <class F>
    Status guarded(const char* member, F&& body) const;

    mutable std::recursive_mutex mutex_;

    std::string event_, site_, round_, white_, black_, opening_, comment_;
    pgn::TagList tags_;  // the tags without a member of their own, in reading order
    std::uint8_t day_ = 0, month_ = 0;
    std::uint16_t year_ = 0;
    std::uint16_t time_ = 0;  // hour << 11 | minute << 5 | seconds / 2
    std::uint16_t whiteElo_ = 0, blackElo_ = 0;
    std::int16_t result_ = 0;
    std::int16_t gameFormat_ = 2;
    std::array<std::int32_t, 2> gameClocks_{kClockUnknown, kClockUnknown};

    MoveElements el_;
    int cursor_ = -1;
    std::vector<int> path_;  // the elements played to reach the cursor, mirrors the board
    std::unique_ptr<Board> board_;
    bool startSet_ = false;

    mutable bool codesLater_ = false;           // some element holds kCodeLater
    mutable std::unique_ptr<Board> codeBoard_;  // fillCodes' own board, kept for reuse
    bool codesAtOnce_ = false;

    // Read by Load, decoded on first use.
    std::string pendingRecord_;
    std::vector<std::int16_t> pendingScores_;
    std::optional<std::pair<std::uint16_t, std::uint8_t>> pendingCounters_;  // ply, fifty

    OpeningNames openings_;
    bool modified_ = false;
    PgnReadInfo lastRead_;
};

}  // namespace zw

// ---- implementation detail shared by the member files ----
#include <iostream>
#include <new>

namespace zw {

// Runs a member's body under the lock; nothing thrown inside leaves the object.
template <class F>
Status CPartitur::guarded(const char* member, F&& body) const {
    try {
        Lock lock(mutex_);
        return body();
    } catch (const std::bad_alloc&) {
        std::cerr << "partitur: " << member << ": out of memory\n";
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        std::cerr << "partitur: " << member << ": " << e.what() << '\n';
        return E_FAIL;
    } catch (...) {
        std::cerr << "partitur: " << member << ": unknown failure\n";
        return E_FAIL;
    }
}

}  // namespace zw
