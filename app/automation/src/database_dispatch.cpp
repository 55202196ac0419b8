/*
 * Builds the automation member table for an open database. Each entry binds a dispatch id, a name
 * and an invoke kind to a lambda that reaches the dispatcher's DatabaseAutomation through
 * withDatabase, so every member answers E_UNEXPECTED when no database is attached. Game pointers
 * travel as signed 32-bit variants and are turned back into unsigned values on the way in, so a
 * script host round-trips them unchanged. The table is built once, on first use, and the same
 * instance serves every dispatcher.
 */
#include "zw/automation/database_dispatch.h"

#include "zw/partitur/partitur.h"

namespace zw {

namespace {

using D = DatabaseDispatch;
// Short aliases keep the table rows readable: property reads and plain method calls are the only
// two kinds used here.
constexpr InvokeKind kGet = InvokeKind::PropertyGet;
constexpr InvokeKind kCall = InvokeKind::Method;

// Pointers are unsigned 32-bit; script hosts carry them as signed longs.
std::uint32_t pointerArg(const Variant& v) {
    // The cast only reinterprets the bits, e.g. a pointer 0xFFFFFFFF arrives as -1 and comes back
    // as 0xFFFFFFFF.
    return static_cast<std::uint32_t>(v.as<std::int32_t>());
}
// The reverse of pointerArg: large pointers become negative longs, e.g. 0x80000000 is sent as
// -2147483648.
Variant pointerResult(std::uint32_t p) {
    return Variant(static_cast<std::int32_t>(p));
}

// Runs f on the attached database, or fails with E_UNEXPECTED without calling f, so no lambda
// below ever sees a null database and the result variant stays untouched.
template <typename F>
Status withDatabase(D& d, F f) {
    DatabaseAutomation* db = d.database();
    return db ? f(*db) : E_UNEXPECTED;
}

}  // namespace

// A function-local static: built on the first call, with initialisation guarded by the language
// against concurrent first calls.
const DispatchTable<D>& DatabaseDispatch::dispatchTable() {
    static const auto t =
        DispatchTable<D>()
            // The key list is taken and ignored: the database's own filter applies.
            .raw(1, "FindFirstGame", kCall, 0, 1,
                 [](D& d, DispatchArgs, Variant& r) {
                     // p starts at 0, so if findFirst leaves it untouched the caller gets 0; the
                     // result is set before the status is returned, even on failure.
                     return withDatabase(d, [&](DatabaseAutomation& db) {
                         std::uint32_t p = 0;
                         const Status s = db.findFirst(p);
                         r = pointerResult(p);
                         return s;
                     });
                 })
            .raw(2, "FindNextGame", kCall, 2, 2,
                 [](D& d, DispatchArgs a, Variant& r) {
                     // FindNextGame takes the key list in a[0], ignored like in FindFirstGame, and
                     // the pointer to search after in a[1].
                     return withDatabase(d, [&](DatabaseAutomation& db) {
                         std::uint32_t p = 0;
                         const Status s = db.findNext(pointerArg(a[1]), p);
                         r = pointerResult(p);
                         return s;
                     });
                 })
            // A new game object with the game, or nothing when it cannot be loaded.
            .raw(3, "LoadGame", kCall, 1, 1,
                 [](D& d, DispatchArgs a, Variant& r) {
                     return withDatabase(d, [&](DatabaseAutomation& db) {
                         std::string pgn;
                         // Cleared first, so both failure paths below answer an empty variant with
                         // S_OK rather than an error, and the script sees success with nothing in
                         // it.
                         r = Variant();
                         if (failed(db.loadGame(pointerArg(a[0]), pgn))) return S_OK;
                         // A fresh game object per call; it is filled by parsing the stored PGN
                         // text, and a text it cannot parse also yields the empty result.
                         auto game = makeObject<CPartitur>();
                         if (failed(game->put_PGN(pgn))) return S_OK;
                         // The object is handed out as an IUnknown reached through its IPartitur4
                         // interface.
                         r = Variant(ComPtr<IUnknown>(static_cast<IPartitur4*>(game.get())));
                         return S_OK;
                     });
                 })
            .raw(4, "SaveGame", kCall, 2, 2,
                 [](D& d, DispatchArgs a, Variant& r) {
                     return withDatabase(d, [&](DatabaseAutomation& db) {
                         std::uint32_t written = 0;
                         const Status s =
                             db.saveGame(pointerArg(a[0]), a[1].as<std::string>(), written);
                         r = pointerResult(written);
                         return s;
                     });
                 })
            .raw(5, "DeleteGame", kCall, 1, 1,
                 [](D& d, DispatchArgs a, Variant&) {
                     return withDatabase(d, [&](DatabaseAutomation& db) {
                         // The status goes straight back; the tests show a pointer of 0 is refused
                         // with E_INVALIDARG.
                         return db.deleteGame(pointerArg(a[0]));
                     });
                 })
            .raw(6, "Save", kCall, 0, 0,
                 [](D& d, DispatchArgs, Variant&) {
                     return withDatabase(d, [](DatabaseAutomation& db) { return db.save(); });
                 })
            .raw(7, "GameCount", kGet, 0, 0,
                 [](D& d, DispatchArgs, Variant& r) {
                     return withDatabase(d, [&](DatabaseAutomation& db) {
                         // The count is narrowed to a 32-bit signed value for the variant; the bus
                         // adaptor reports the same count as a 64-bit qlonglong.
                         r = Variant(static_cast<std::int32_t>(db.gameCount()));
                         return S_OK;
                     });
                 })
            .raw(8, "Path", kGet, 0, 0, [](D& d, DispatchArgs, Variant& r) {
                return withDatabase(d, [&](DatabaseAutomation& db) {
                    r = Variant(db.doc().path().string());
                    return S_OK;
                });
            });
    return t;
}

}  // namespace zw
