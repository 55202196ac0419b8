/*
 * Maps automation dispatch ids and member names to calls on a window's ControllerAutomation, for
 * script clients that call by id or by name. The table is built once, at the first call of
 * dispatchTable, and shared by every ControllerDispatch. Property gets and puts that share an id,
 * such as MoveIndex, Level and Clocks, are separate entries told apart by their invoke kind. Many
 * methods pass the automation's Status back as the result value and return S_OK, so a refusal
 * reaches the script as a number rather than a failed call.
 */
#include "zw/automation/controller_dispatch.h"

#include "zw/automation/database_dispatch.h"
#include "zw/status_error.h"

namespace zw {

namespace {

using D = ControllerDispatch;
constexpr InvokeKind kGet = InvokeKind::PropertyGet;
constexpr InvokeKind kPut = InvokeKind::PropertyPut;
constexpr InvokeKind kCall = InvokeKind::Method;

// Out of the short range is a client fault, not a silent wrap.
std::int16_t shortArg(DispatchArgs args, std::size_t i) {
    return args[i].as<std::int16_t>();
}

}  // namespace

// A function-local static, so the table is built on first use and initialised only once, even when
// first calls come in concurrently.
const DispatchTable<D>& ControllerDispatch::dispatchTable() {
    static const auto t =
        DispatchTable<D>()
            .get(1, "IsAnalyzing", [](D& d) { return d.automation().isAnalyzing(); })
            .get(2, "IsComputing", [](D& d) { return d.automation().isComputing(); })
            .get(3, "IsExpectMove", [](D& d) { return d.automation().isExpectMove(); })
            .raw(4, "Game", kGet, 0, 0,
                 [](D& d, DispatchArgs, Variant& r) {
                     // Hands out the controller's game object itself, so the client works on the
                     // live game.
                     r = Variant(ComPtr<IUnknown>(d.automation().controller().game()));
                     return S_OK;
                 })
            .get(5, "MoveIndex", [](D& d) { return d.automation().moveIndex(); })
            .raw(5, "MoveIndex", kPut, 1, 1,
                 [](D& d, DispatchArgs a, Variant&) {
                     // The put returns setMoveIndex's status directly, so a locked game or an
                     // out-of-range index fails the call itself.
                     return d.automation().setMoveIndex(a[0].as<std::int32_t>());
                 })
            .get(6, "EngineName", [](D& d) { return d.automation().engineName(); })
            .get(7, "Level", [](D& d) { return d.automation().level(); })
            .raw(7, "Level", kPut, 1, 1,
                 [](D& d, DispatchArgs a, Variant&) {
                     return d.automation().setLevel(a[0].as<std::string>());
                 })
            .method(8, "DoMove", [](D& d, std::string m) { return d.automation().doMove(m); })
            .raw(9, "AnalyseGame", kCall, 6, 7,
                 [](D& d, DispatchArgs a, Variant& r) {
                     // The third argument is passed on but analyseGame ignores it. The optional
                     // seventh argument is the log file; when it is absent, an empty name means no
                     // log.
                     r = Variant(std::int32_t{d.automation().analyseGame(
                         shortArg(a, 0), shortArg(a, 1), shortArg(a, 2), shortArg(a, 3),
                         a[4].as<std::int32_t>(), a[5].as<std::int32_t>(),
                         a.size() > 6 ? a[6].as<std::string>() : std::string())});
                     return S_OK;
                 })
            .method(10, "StartCompute",
                    [](D& d, bool expect) { return d.automation().startCompute(expect); })
            .method(11, "StopCompute",
                    [](D& d, bool now, bool wait) { return d.automation().stopCompute(now, wait); })
            .method(12, "NewGame", [](D& d) { return d.automation().newGame(); })
            .raw(13, "SetPlayMode", kCall, 2, 2,
                 [](D& d, DispatchArgs a, Variant& r) {
                     // Both modes go through the 16-bit conversion before setPlayMode checks their
                     // range.
                     r = Variant(
                         std::int32_t{d.automation().setPlayMode(shortArg(a, 0), shortArg(a, 1))});
                     return S_OK;
                 })
            // Script hosts have no out-parameters: the two modes come back as
            // White * 16 + Black.
            .method(14, "GetPlayMode",
                    [](D& d) {
                        std::int32_t w = 0, b = 0;
                        d.automation().getPlayMode(&w, &b);
                        // For example, White mode 2 and Black mode 1 give 2 * 16 + 1 = 33.
                        return std::int32_t{w * 16 + b};
                    })
            .raw(15, "DoMove2", kCall, 2, 3,
                 [](D& d, DispatchArgs a, Variant& r) {
                     // A third argument is accepted but not used.
                     r = Variant(std::int32_t{
                         d.automation().doMove2(a[0].as<std::string>(), a[1].as<std::string>())});
                     return S_OK;
                 })
            .method(16, "OfferDraw", [](D& d) { return std::int32_t{d.automation().offerDraw()}; })
            .method(17, "AcceptDraw",
                    [](D& d) { return std::int32_t{d.automation().acceptDraw()}; })
            .method(18, "Resign", [](D& d) { return std::int32_t{d.automation().resign()}; })
            .method(19, "DeclineDraw",
                    [](D& d) { return std::int32_t{d.automation().declineDraw()}; })
            .raw(20, "ShowMessage", kCall, 1, 3,
                 [](D& d, DispatchArgs a, Variant& r) {
                     // Only the first of up to three arguments is used, and the result is always
                     // 0.
                     d.automation().showMessage(a[0].as<std::string>());
                     r = Variant(std::int32_t{0});
                     return S_OK;
                 })
            .raw(21, "GameEnded", kCall, 1, 1,
                 [](D& d, DispatchArgs a, Variant& r) {
                     r = Variant(std::int32_t{d.automation().gameEnded(shortArg(a, 0))});
                     return S_OK;
                 })
            .raw(22, "GameEndedEx", kCall, 2, 2,
                 [](D& d, DispatchArgs a, Variant& r) {
                     r = Variant(std::int32_t{
                         d.automation().gameEndedEx(shortArg(a, 0), a[1].as<std::string>())});
                     return S_OK;
                 })
            .raw(23, "UpdateGameDetails", kCall, 0, 0,
                 [](D& d, DispatchArgs, Variant&) {
                     d.automation().updateGameDetails();
                     return S_OK;
                 })
            // Null when the file does not open, as the member promises; the
            // reason stays readable as the automation object's lastError().
            .raw(24, "OpenDatabase", kCall, 1, 1,
                 [](D& d, DispatchArgs a, Variant& r) {
                     Status s = S_OK;
                     DatabaseAutomation* db =
                         d.automation().openDatabase(a[0].as<std::string>(), s);
                     if (!db) {
                         r = Variant();
                         // E_NOTIMPL, returned when the window has no database registry, fails the
                         // call. Any other failure gives a null result with S_OK.
                         return s == E_NOTIMPL ? s : S_OK;
                     }
                     // Each successful call wraps the DatabaseAutomation in a fresh dispatch
                     // object. The registry returns the same automation for the same file.
                     r = Variant(makeObject<DatabaseDispatch>(*db));
                     return S_OK;
                 })
            .raw(25, "RotateBoard", kCall, 1, 1,
                 [](D& d, DispatchArgs a, Variant&) {
                     return d.automation().rotateBoard(shortArg(a, 0));
                 })
            .raw(26, "Clocks", kGet, 1, 1,
                 [](D& d, DispatchArgs a, Variant& r) {
                     // A colour other than 0 or 1 reads as 0 instead of failing.
                     r = Variant(d.automation().clock(shortArg(a, 0)));
                     return S_OK;
                 })
            .raw(26, "Clocks", kPut, 2, 2, [](D& d, DispatchArgs a, Variant&) {
                const Status s = d.automation().setClock(shortArg(a, 0), a[1].as<std::int32_t>());
                // A bad colour is treated as success, while a negative time or a host failure
                // fails the call.
                return s == S_FALSE ? S_OK : s;
            });
    return t;
}

}  // namespace zw
