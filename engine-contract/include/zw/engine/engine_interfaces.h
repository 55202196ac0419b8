#pragma once
// The engine contract: every engine the suite plays against, analyses with or runs
// in tournaments implements IChessEngine and reports through the IChessEngineSite
// that the host hands it in Start. The adapter for WinBoard/UCI executables and
// native engine plug-ins implement the same interfaces; the hosts know nothing else.
//
// Writing a native engine plug-in
// -------------------------------
// A plug-in is a component server: a shared library exporting DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer as extern "C", whose
// class implements IChessEngine (optionally IChessEngine2, IChessExtProp2,
// IChessEngineFeatures, IChessBook) and IPersistStreamInit. All operations return
// zw::Status: S_OK = done / yes, S_FALSE = no / nothing to report, ENGINE_S_BUSY (6)
// = refused while computing, ENGINE_S_BADPARAMS (7) = malformed parameter block,
// negative = failure (E_FAIL, E_NOTIMPL, E_NOINTERFACE, E_UNEXPECTED, E_POINTER).
// Operations named Is... answer S_OK for yes and S_FALSE for no.
//
// Records (engine_records.h) are passed by pointer and owned by the caller; copy
// what you keep. Text is UTF-8: `const char*` in, `std::string*` out.
//
// The calling order hosts follow, and that an engine may rely on:
//  1. The host creates the object by class identifier, then calls IPersistStreamInit
//     Load (saved state) or InitNew; it may select a profile through IChessExtProp2
//     and set features through IChessEngineFeatures.
//  2. Start(site). Until Start succeeds no other operation is valid. Keep the site
//     (addRef) until Stop.
//  3. put_EventMask, SetParameters, put_LEVEL, SelectBook, NewGame, GetInfo.
//  4. For each game: NewGame or put_Position; then DoMove for every move of the game,
//     the engine's own moves included (the engine's game advances only through
//     DoMove; answer ENGINE_S_NEEDPROMOTION when the promotion piece is missing and
//     the host repeats the move with "Q" appended). When the engine is to move the
//     host calls StartComputerMove (or StartComputerMove2), which returns at once:
//     S_OK when the search started, S_FALSE when the game is over or the search
//     could not be started, a failure when the engine did not answer in time.
//     While thinking, the engine calls OutputMainVar (MAINVAR_THINKING),
//     OutputNextMove and OutputMsg as the EventMask allows; it delivers its move by
//     calling OutputMainVar with MAINVAR_MOVE, and the host then applies the move to
//     its own game and passes it back with DoMove. Between moves the host may call
//     StartPondering. MoveNow forces the move, StopComputing cancels, MoveBack takes
//     back, put_CLOCKS corrects the clocks, StopGame/StartGame pause and resume, and
//     SetParameters with PAR_GAME_RESULT reports the result.
//  5. Stop (release the site), then the host releases the object.
//
// The host calls from its user-interface thread. Callbacks may come from any thread
// of the engine; the host brings them to its own thread.
#include <cstdint>
#include <string>

#include "zw/engine/engine_codes.h"
#include "zw/engine/engine_records.h"
#include "zw/guid.h"
#include "zw/unknown.h"

namespace zw {

// The adapter's component classes and type library.
inline constexpr Guid LIBID_RELAYONLib6 = makeGuid("{A4F777B8-129B-42C3-837E-393724442843}");
inline constexpr Clsid CLSID_CChessRelayon6 = makeGuid("{BFC01AD1-3A62-4D31-9888-117614D509AE}");
inline constexpr Clsid CLSID_GeneralPropPage6 = makeGuid("{1B216965-4F66-40F9-A334-6F30B7C0BD8C}");
inline constexpr const char* PROGID_RELAYON = "Relayon.ChessIf6.1";
inline constexpr const char* PROGID_RELAYON_INDEPENDENT = "Relayon.ChessIf6";

// The host's callbacks. Implemented by the host; the engine calls them.
struct IChessEngineSite : IUnknown {
    static constexpr Iid IID = makeGuid("{DF79F6A3-5FD0-11D0-B383-0040332B8225}");

    virtual Status OutputMove(const W_BOARD* board) = 0;
    // Low byte of depth = search depth, high byte = number of root moves;
    // movesToGo = root moves still to search, counting this one.
    virtual Status OutputNextMove(std::int16_t depth, std::int16_t movesToGo, EVAR move) = 0;
    virtual Status OutputClocks(const CLOCKS* clocks) = 0;
    virtual Status OutputMainVar(const MAINVAR* line) = 0;
    virtual Status OutputProgress(const B_STATS* stats, std::int16_t completion) = 0;
    virtual Status OutputMsgBook(const char* text) = 0;
    virtual Status OutputMsg(std::int32_t id, std::int32_t p1, std::int32_t p2,
                             const char* text) = 0;

  protected:
    ~IChessEngineSite() = default;
};

struct IChessEngine : IUnknown {
    static constexpr Iid IID = makeGuid("{DF79F6A2-5FD0-11D0-B383-0040332B8225}");

    virtual Status Start(IChessEngineSite* site) = 0;
    virtual Status Stop() = 0;
    // Move text in any notation the game object reads (hosts send long notation).
    virtual Status DoMove(const char* move, MOVES* result) = 0;
    virtual Status NewGame() = 0;
    virtual Status put_Position(const CHSBRD* position) = 0;
    virtual Status get_Position(CHSBRD* position) = 0;
    virtual Status StopComputing(std::int8_t wait) = 0;
    virtual Status MoveNow() = 0;
    virtual Status MoveBack(std::int16_t plies) = 0;
    virtual Status StopGame() = 0;
    virtual Status StartGame() = 0;
    // A chain of records; see engine_parameters.h.
    virtual Status SetParameters(const std::uint8_t* par, std::int16_t len) = 0;
    // Optional synchronous search.
    virtual Status DoComputerMove(std::int32_t flags, MAINVAR* line) = 0;
    virtual Status put_EventMask(std::int32_t mask) = 0;
    virtual Status get_EventMask(std::int32_t* mask) = 0;
    virtual Status put_LEVEL(const LEVEL* level) = 0;
    virtual Status get_LEVEL(LEVEL* level) = 0;
    // Only the times that Command marks are set.
    virtual Status put_CLOCKS(const CLOCKS* clocks) = 0;
    // Always reports Command = CLOCKS_BOTH_VALID.
    virtual Status get_CLOCKS(CLOCKS* clocks) = 0;
    virtual Status GetBookMoves(W_BOOKMOVES* moves) = 0;
    virtual Status SelectBook(const char* path) = 0;
    virtual Status GetInfo(W_INFO* info) = 0;
    virtual Status put_BookPositionText(const char* text) = 0;
    virtual Status get_BookPositionText(std::string* text) = 0;
    // Side to move in the engine's game: 0 White, 1 Black.
    virtual Status get_PlayColor(std::int8_t* color) = 0;
    virtual Status StartComputerMove(std::int32_t reserved) = 0;
    virtual Status IsCptrmv() = 0;
    virtual Status IsThinking() = 0;
    virtual Status IsPondering() = 0;
    // completion = -1 when unknown.
    virtual Status GetProgress(B_STATS* stats, std::int16_t* completion) = 0;
    virtual Status CreateBook(const char* pathName, const char* comment) = 0;
    virtual Status AddBookMoves(std::uint32_t id, std::int32_t count, std::int32_t score,
                                std::uint32_t flags) = 0;
    virtual Status DelBookMoves(std::uint32_t id, std::int32_t count) = 0;
    // S_OK = the engine accepts the opponent's draw offer.
    virtual Status VerifyDrawOffer() = 0;
    virtual Status StartPondering(std::int32_t reserved) = 0;
    virtual Status IsNextBestAvailable() = 0;
    virtual Status DoNextBestMove(EVAR* move) = 0;
    virtual Status GetHint(EVAR* move) = 0;

  protected:
    ~IChessEngine() = default;
};

struct IChessEngine2 : IChessEngine {
    static constexpr Iid IID = makeGuid("{3967B170-6B79-11D4-BF3C-00E04C68D175}");
    using Base = IChessEngine;

    // Like StartComputerMove, searching only the legal moves not among the
    // `count` moves of skipList.
    virtual Status StartComputerMove2(std::int16_t count, const EVAR* skipList) = 0;

  protected:
    ~IChessEngine2() = default;
};

// Engine-owned books of native engines.
struct IChessBook : IUnknown {
    static constexpr Iid IID = makeGuid("{E4DA8931-A4AD-11D1-B5B4-0040332B8225}");

    virtual Status GetBookMoves(W_BOOKMOVES2* moves) = 0;
    virtual Status GetBookVersion(std::uint32_t* version) = 0;
    virtual Status CreateBook(const char* path, const char* comment, std::uint32_t mode) = 0;

  protected:
    ~IChessBook() = default;
};

// Profile selection and the engine's own variables.
struct IChessExtProp : IUnknown {
    static constexpr Iid IID = makeGuid("{180C8780-09FB-11D2-B6AA-0040332B8225}");

    virtual Status get_EngineProfileKey(std::string* key) = 0;
    virtual Status put_EngineProfileKey(const char* key) = 0;
    virtual Status get_ExtraInitParameters(std::string* text) = 0;
    virtual Status put_ExtraInitParameters(const char* text) = 0;
    // E_FAIL for an unknown name.
    virtual Status get_Variable(const char* name, std::string* value) = 0;
    virtual Status put_Variable(const char* name, const char* value) = 0;
    virtual Status get_VariableDefsCount(std::int32_t* count) = 0;
    // "name\tdefinition"; E_FAIL out of range.
    virtual Status get_VariableDefs(std::int32_t index, std::string* nameAndDefinition) = 0;
    // Batch of put_Variable calls; the finish sends every unsent variable.
    virtual Status StartVariablesUpdate() = 0;
    virtual Status FinishVariablesUpdate() = 0;

  protected:
    ~IChessExtProp() = default;
};

struct IChessExtProp2 : IChessExtProp {
    static constexpr Iid IID = makeGuid("{310BCC2E-A2DF-417C-AB0A-E91D3F7CDFD1}");
    using Base = IChessExtProp;

    virtual Status get_EngineProfileDir(std::string* dir) = 0;
    virtual Status put_EngineProfileDir(const char* dir) = 0;

  protected:
    ~IChessExtProp2() = default;
};

// Named string properties. An unknown name answers S_FALSE (get: no string).
struct IChessEngineFeatures : IUnknown {
    static constexpr Iid IID = makeGuid("{B4DE1040-C173-47CD-AF03-656CECD51787}");

    virtual Status get_Feature(const char* name, std::string* value) = 0;
    virtual Status put_Feature(const char* name, const char* value) = 0;

  protected:
    ~IChessEngineFeatures() = default;
};

// Feature names.
inline constexpr const char* FEATURE_HAS_MULTIVAR_MODE = "HasMultivarMode";
inline constexpr const char* FEATURE_MULTIVAR_MODE = "MultivarMode";
inline constexpr const char* FEATURE_ICON = "Icon";
inline constexpr const char* FEATURE_SUB_ENGINE_PATH = "SubEnginePath";
inline constexpr const char* FEATURE_ENGINE_INFO_TABS = "EngineInfoTabs";
inline constexpr const char* FEATURE_GUI_GUID = "guiguid";
inline constexpr const char* FEATURE_SEND_ENGINE_INFO = "SendEngineInfo";
inline constexpr const char* FEATURE_OPPONENT = "Opponent";
inline constexpr const char* FEATURE_ICS = "ics";
inline constexpr const char* FEATURE_ICS_NAME = "icsname";
inline constexpr const char* FEATURE_INI_FILE_DIR = "IniFileDir";
// "chess960" (also "fischerandom", "Chess960", ...) or "normal"; an engine that
// cannot play the variant refuses it.
inline constexpr const char* FEATURE_VARIANT = "Variant";

}  // namespace zw
