/*
 * Declares the game-record object's scriptable members as four pure-virtual structs. Every member
 * returns a Status and hands back its results through pointer parameters. get_/put_ pairs act as
 * properties, and indexed members take the element index first. New members come in a derived
 * interface with its own IID and leave the earlier member order untouched.
 */
#pragma once
// The game object's interfaces. Each extends the previous one, the first extends
// IDispatch, so scripts reach every member by name through any of them. Text
// crosses as 8-bit strings, moves as 32-bit values (from in the lowest byte).
#include <cstdint>
#include <string>
#include <string_view>

#include "zw/dispatch.h"
#include "zw/guid.h"
#include "zw/status.h"
#include "zw/unknown.h"

namespace zw {

// The class identifier, the type library identifier and two program identifiers; the second is the
// first without its trailing ".1".
inline constexpr Clsid CLSID_Partitur6 = makeGuid("{121C6536-44E5-4F64-8641-4E8728E5656E}");
inline constexpr Guid LIBID_PARTITURLib6 = makeGuid("{2612BE56-9EA2-47BC-9955-21101833A426}");
inline constexpr const char* kPartiturProgId = "Partitur.Partitur6.1";
inline constexpr const char* kPartiturVersionIndependentProgId = "Partitur.Partitur6";

struct IPartitur : IDispatch {
    // Identifies this exact member list. Callers reach members by their order, so adding or
    // reordering members here would change what existing callers bound to this IID call.
    static constexpr Iid IID = makeGuid("{23608E15-B10D-11D0-B3F9-0040332B8225}");
    using Base = IDispatch;

    // The tag selects which text value is read or written; its codes are set by the
    // implementation.
    virtual Status get_Value(std::int16_t tag, std::string* name) = 0;
    virtual Status put_Value(std::int16_t tag, std::string_view value) = 0;
    virtual Status get_Event(std::string* out) = 0;
    virtual Status put_Event(std::string_view v) = 0;
    virtual Status get_Site(std::string* out) = 0;
    virtual Status put_Site(std::string_view v) = 0;
    virtual Status get_Date(std::string* out) = 0;
    virtual Status put_Date(std::string_view v) = 0;
    virtual Status get_Round(std::string* out) = 0;
    virtual Status put_Round(std::string_view v) = 0;
    virtual Status get_White(std::string* out) = 0;
    virtual Status put_White(std::string_view v) = 0;
    virtual Status get_Black(std::string* out) = 0;
    virtual Status put_Black(std::string_view v) = 0;
    virtual Status get_Result(std::int16_t* out) = 0;
    virtual Status put_Result(std::int16_t v) = 0;
    virtual Status get_MoveText(std::string* out) = 0;
    virtual Status put_MoveText(std::string_view v) = 0;
    virtual Status get_Time(std::string* out) = 0;
    virtual Status put_Time(std::string_view v) = 0;
    virtual Status get_WhiteELO(std::string* out) = 0;
    virtual Status put_WhiteELO(std::string_view v) = 0;
    virtual Status get_BlackELO(std::string* out) = 0;
    virtual Status put_BlackELO(std::string_view v) = 0;
    virtual Status get_Opening(std::string* out) = 0;
    virtual Status put_Opening(std::string_view v) = 0;
    virtual Status Clear() = 0;
    virtual Status get_Comment(std::string* out) = 0;
    virtual Status put_Comment(std::string_view v) = 0;
    virtual Status get_RawGameData(std::string* out) = 0;
    virtual Status put_RawGameData(std::string_view v) = 0;
    virtual Status get_RawStartPosition(std::string* out) = 0;
    virtual Status put_RawStartPosition(std::string_view v) = 0;
    virtual Status get_StartPosition(std::string* fen) = 0;
    virtual Status put_StartPosition(std::string_view fen) = 0;
    virtual Status get_Position(std::string* fen) = 0;
    virtual Status put_Position(std::string_view fen) = 0;
    // Indexes here are element indexes of the record, which put_CurrentMoveIndex and InsertMove
    // also report back through the status.
    virtual Status get_CurrentMoveIndex(std::int32_t* ix) = 0;
    // Navigates and returns the resulting index as the status.
    virtual Status put_CurrentMoveIndex(std::int32_t ix) = 0;
    // Returns the index of the new or found element as the status.
    virtual Status InsertMove(std::string_view text) = 0;
    virtual Status MoveForward(std::int32_t mode) = 0;
    virtual Status MoveBackward(std::int32_t mode) = 0;
    virtual Status get_GameFormat(std::int16_t* out) = 0;
    virtual Status put_GameFormat(std::int16_t v) = 0;
    virtual Status get_Annotations(std::int32_t ix, std::string* out) = 0;
    virtual Status put_Annotations(std::int32_t ix, std::string_view v) = 0;
    virtual Status get_Scores(std::int32_t ix, std::int16_t* out) = 0;
    virtual Status put_Scores(std::int32_t ix, std::int16_t v) = 0;
    // The move comes back in the 32-bit form, with its origin in the lowest byte.
    virtual Status Moves(std::int32_t ix, std::int32_t* move) = 0;
    virtual Status Count(std::int32_t* count) = 0;
    virtual Status PlyNumber(std::int32_t ix, std::int32_t* ply) = 0;
    virtual Status BracketLevel(std::int32_t ix, std::int32_t* level) = 0;
    // Finds the index for a ply, searching relative to the element baseix.
    virtual Status IndexFromPly(std::int32_t ply, std::int32_t baseix, std::int32_t* ix) = 0;
    virtual Status DeleteMoves(std::int32_t ix) = 0;
    virtual Status ValidMoves(std::int32_t ix, std::int32_t* out) = 0;
    virtual Status get_ClockTimes(std::int32_t ix, std::int32_t* out) = 0;
    virtual Status put_ClockTimes(std::int32_t ix, std::int32_t v) = 0;
    virtual Status get_ECOCodeText(std::string* out) = 0;
    virtual Status put_ECOCodeText(std::string_view v) = 0;
    virtual Status get_ECOCodeDatabase(std::string* out) = 0;
    virtual Status put_ECOCodeDatabase(std::string_view v) = 0;
    virtual Status BeginEditECOText() = 0;
    virtual Status EndEditECOText() = 0;
    virtual Status CancelEditECOText() = 0;
    virtual Status CurrentColor(std::int16_t* color) = 0;
    virtual Status get_PGN(std::string* out) = 0;
    virtual Status put_PGN(std::string_view v) = 0;
    virtual Status GetPGNSpecial(std::int32_t flags, std::string* out) = 0;

  protected:
    // Protected and non-virtual, so an interface pointer cannot be deleted directly; destroying
    // the object is left to the implementing class.
    ~IPartitur() = default;
};

struct IPartitur2 : IPartitur {
    static constexpr Iid IID = makeGuid("{2DBC94F4-E499-44D0-9843-801643EF41AD}");
    using Base = IPartitur;
    // direction 0 promotes the variation holding ix, 1 moves it one place up.
    virtual Status MoveVariation(std::int32_t ix, std::int32_t direction) = 0;

  protected:
    ~IPartitur2() = default;
};

struct IPartitur3 : IPartitur2 {
    static constexpr Iid IID = makeGuid("{33E7E0D4-E3BF-4533-B744-C25323136146}");
    using Base = IPartitur2;
    // Searches from element ix for the position given as FEN and returns its index through the
    // pointer.
    virtual Status FindPosition(std::int32_t ix, std::string_view fen, std::int32_t* index) = 0;

  protected:
    ~IPartitur3() = default;
};

struct IPartitur4 : IPartitur3 {
    static constexpr Iid IID = makeGuid("{B8DB7685-797C-46C0-8E25-8465632EFFB2}");
    using Base = IPartitur3;
    // Returns the move matched by the text in the same 32-bit form as Moves.
    virtual Status ValidateMove(std::string_view text, std::int32_t* move) = 0;
    virtual Status InsertMove2(std::string_view text, bool checkDups) = 0;
    virtual Status get_Nag(std::int32_t ix, std::int32_t* nags) = 0;
    virtual Status put_Nag(std::int32_t ix, std::int32_t nags) = 0;

  protected:
    ~IPartitur4() = default;
};

}  // namespace zw
