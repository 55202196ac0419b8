// The member table: every member under its dispatch id, so scripts and
// automation clients call the game by name. A member's status passes through
// unchanged; its out value becomes the call's result.
#include "zw/partitur/partitur.h"

namespace zw {

namespace {

using Table = DispatchTable<CPartitur>;
using K = InvokeKind;
using TextGet = Status (CPartitur::*)(std::string*);
using TextPut = Status (CPartitur::*)(std::string_view);

// The three helpers convert one argument with Variant::as; what an unconvertible argument does is
// up to Variant.
std::int32_t i32(const Variant& v) {
    return v.as<std::int32_t>();
}
std::int16_t i16(const Variant& v) {
    return v.as<std::int16_t>();
}
std::string text(const Variant& v) {
    return v.as<std::string>();
}
// A stream argument: scripts hand over any object that serves IStream.
ComPtr<IStream> streamArg(const Variant& v) {
    // Any object is taken as IUnknown and asked for IStream; callers treat a null result as
    // E_NOINTERFACE.
    return v.as<ComPtr<IUnknown>>().as<IStream>();
}

// Registers both kinds under one id: the getter takes no arguments and puts the text into the
// result even when the status is a failure; the setter takes exactly one text argument and leaves
// the result untouched.
void textProperty(Table& t, DispId id, const char* name, TextGet get, TextPut put) {
    t.raw(id, name, K::PropertyGet, 0, 0, [get](CPartitur& g, DispatchArgs, Variant& r) {
        std::string v;
        Status s = (g.*get)(&v);
        r = Variant(std::move(v));
        return s;
    });
    t.raw(id, name, K::PropertyPut, 1, 1,
          [put](CPartitur& g, DispatchArgs a, Variant&) { return (g.*put)(text(a[0])); });
}

// A member returning its index as the status: the index is also the result.
Status indexResult(Status s, Variant& r) {
    // The status itself, converted to a 32-bit integer, becomes the result, so a status of 7
    // yields 7 and a negative status a negative result.
    r = Variant(static_cast<std::int32_t>(s));
    return s;
}

template <class T, class F>
Status outResult(Variant& r, F&& call) {
    // T is value-initialized, so a call that fails before writing still yields 0 or an empty
    // string; the result is set whatever the status.
    T v{};
    Status s = call(&v);
    r = Variant(v);
    return s;
}

Table build() {
    // Each raw entry gives id, name, kind and two argument counts, least and most; handlers index
    // a[] without checking, e.g. a[0] under 1,1, and MoveForward's 0,1 is why it tests a.empty().
    Table t;
    // Value is an indexed property: both kinds share id 1, the getter takes the tag number, the
    // setter the tag number and a text.
    t.raw(1, "Value", K::PropertyGet, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::string>(r, [&](std::string* v) { return g.get_Value(i16(a[0]), v); });
    });
    t.raw(1, "Value", K::PropertyPut, 2, 2, [](CPartitur& g, DispatchArgs a, Variant&) {
        return g.put_Value(i16(a[0]), text(a[1]));
    });
    // Ids 2 to 13 hold the tag and movetext properties, ids from 100 on the other members; a
    // getter and setter of one property always share an id.
    textProperty(t, 2, "Event", &CPartitur::get_Event, &CPartitur::put_Event);
    textProperty(t, 3, "Site", &CPartitur::get_Site, &CPartitur::put_Site);
    textProperty(t, 4, "Date", &CPartitur::get_Date, &CPartitur::put_Date);
    textProperty(t, 5, "Round", &CPartitur::get_Round, &CPartitur::put_Round);
    textProperty(t, 6, "White", &CPartitur::get_White, &CPartitur::put_White);
    textProperty(t, 7, "Black", &CPartitur::get_Black, &CPartitur::put_Black);
    // Result crosses as an int16 in both directions; the setter's 0..3 range is applied by
    // put_Result.
    t.raw(8, "Result", K::PropertyGet, 0, 0, [](CPartitur& g, DispatchArgs, Variant& r) {
        return outResult<std::int16_t>(r, [&](std::int16_t* v) { return g.get_Result(v); });
    });
    t.raw(8, "Result", K::PropertyPut, 1, 1,
          [](CPartitur& g, DispatchArgs a, Variant&) { return g.put_Result(i16(a[0])); });
    textProperty(t, 9, "MoveText", &CPartitur::get_MoveText, &CPartitur::put_MoveText);
    textProperty(t, 10, "Time", &CPartitur::get_Time, &CPartitur::put_Time);
    textProperty(t, 11, "WhiteELO", &CPartitur::get_WhiteELO, &CPartitur::put_WhiteELO);
    textProperty(t, 12, "BlackELO", &CPartitur::get_BlackELO, &CPartitur::put_BlackELO);
    textProperty(t, 13, "Opening", &CPartitur::get_Opening, &CPartitur::put_Opening);

    t.raw(100, "Clear", K::Method, 0, 0,
          [](CPartitur& g, DispatchArgs, Variant&) { return g.Clear(); });
    textProperty(t, 101, "Comment", &CPartitur::get_Comment, &CPartitur::put_Comment);
    textProperty(t, 102, "RawGameData", &CPartitur::get_RawGameData, &CPartitur::put_RawGameData);
    textProperty(t, 103, "RawStartPosition", &CPartitur::get_RawStartPosition,
                 &CPartitur::put_RawStartPosition);
    textProperty(t, 104, "StartPosition", &CPartitur::get_StartPosition,
                 &CPartitur::put_StartPosition);
    textProperty(t, 105, "Position", &CPartitur::get_Position, &CPartitur::put_Position);
    // The getter's int32 out value is the result.
    t.raw(106, "CurrentMoveIndex", K::PropertyGet, 0, 0,
          [](CPartitur& g, DispatchArgs, Variant& r) {
              return outResult<std::int32_t>(
                  r, [&](std::int32_t* v) { return g.get_CurrentMoveIndex(v); });
          });
    // The setter's status is also its result, through indexResult, as for InsertMove and
    // InsertMove2.
    t.raw(106, "CurrentMoveIndex", K::PropertyPut, 1, 1,
          [](CPartitur& g, DispatchArgs a, Variant& r) {
              return indexResult(g.put_CurrentMoveIndex(i32(a[0])), r);
          });
    t.raw(107, "InsertMove", K::Method, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return indexResult(g.InsertMove(text(a[0])), r);
    });
    t.raw(108, "MoveForward", K::Method, 0, 1, [](CPartitur& g, DispatchArgs a, Variant&) {
        // A missing count is passed on as 0.
        return g.MoveForward(a.empty() ? 0 : i32(a[0]));
    });
    t.raw(109, "MoveBackward", K::Method, 0, 1, [](CPartitur& g, DispatchArgs a, Variant&) {
        return g.MoveBackward(a.empty() ? 0 : i32(a[0]));
    });
    // GameFormat is an int16; values other than 1 and 2 come back as E_INVALIDARG from
    // put_GameFormat.
    t.raw(110, "GameFormat", K::PropertyGet, 0, 0, [](CPartitur& g, DispatchArgs, Variant& r) {
        return outResult<std::int16_t>(r, [&](std::int16_t* v) { return g.get_GameFormat(v); });
    });
    t.raw(110, "GameFormat", K::PropertyPut, 1, 1,
          [](CPartitur& g, DispatchArgs a, Variant&) { return g.put_GameFormat(i16(a[0])); });
    // Annotations is indexed by an int32 element index; a negative index addresses the game
    // comment.
    t.raw(111, "Annotations", K::PropertyGet, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::string>(
            r, [&](std::string* v) { return g.get_Annotations(i32(a[0]), v); });
    });
    t.raw(111, "Annotations", K::PropertyPut, 2, 2, [](CPartitur& g, DispatchArgs a, Variant&) {
        return g.put_Annotations(i32(a[0]), text(a[1]));
    });
    // Scores is read with an int32 index and written as an int16 value.
    t.raw(112, "Scores", K::PropertyGet, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::int16_t>(r,
                                       [&](std::int16_t* v) { return g.get_Scores(i32(a[0]), v); });
    });
    t.raw(112, "Scores", K::PropertyPut, 2, 2, [](CPartitur& g, DispatchArgs a, Variant&) {
        return g.put_Scores(i32(a[0]), i16(a[1]));
    });
    // Registers a method that takes one int32 index and yields one int32 through an out pointer,
    // used for Moves, PlyNumber, BracketLevel and ValidMoves.
    auto indexed = [&t](DispId id, const char* name,
                        Status (CPartitur::*m)(std::int32_t, std::int32_t*)) {
        t.raw(id, name, K::Method, 1, 1, [m](CPartitur& g, DispatchArgs a, Variant& r) {
            return outResult<std::int32_t>(r,
                                           [&](std::int32_t* v) { return (g.*m)(i32(a[0]), v); });
        });
    };
    indexed(113, "Moves", &CPartitur::Moves);
    // Count takes no argument; the count comes through the out value.
    t.raw(114, "Count", K::Method, 0, 0, [](CPartitur& g, DispatchArgs, Variant& r) {
        return outResult<std::int32_t>(r, [&](std::int32_t* v) { return g.Count(v); });
    });
    indexed(115, "PlyNumber", &CPartitur::PlyNumber);
    indexed(116, "BracketLevel", &CPartitur::BracketLevel);
    // IndexFromPly takes two int32 arguments, passed in order.
    t.raw(117, "IndexFromPly", K::Method, 2, 2, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::int32_t>(
            r, [&](std::int32_t* v) { return g.IndexFromPly(i32(a[0]), i32(a[1]), v); });
    });
    // DeleteMoves has no result value; only its status reaches the caller.
    t.raw(118, "DeleteMoves", K::Method, 1, 1,
          [](CPartitur& g, DispatchArgs a, Variant&) { return g.DeleteMoves(i32(a[0])); });
    indexed(119, "ValidMoves", &CPartitur::ValidMoves);
    // As in get_ClockTimes, indexes -2 and -1 reach the two game clocks.
    t.raw(120, "ClockTimes", K::PropertyGet, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::int32_t>(
            r, [&](std::int32_t* v) { return g.get_ClockTimes(i32(a[0]), v); });
    });
    t.raw(120, "ClockTimes", K::PropertyPut, 2, 2, [](CPartitur& g, DispatchArgs a, Variant&) {
        return g.put_ClockTimes(i32(a[0]), i32(a[1]));
    });
    textProperty(t, 121, "ECOCodeText", &CPartitur::get_ECOCodeText, &CPartitur::put_ECOCodeText);
    textProperty(t, 122, "ECOCodeDatabase", &CPartitur::get_ECOCodeDatabase,
                 &CPartitur::put_ECOCodeDatabase);
    t.raw(123, "BeginEditECOText", K::Method, 0, 0,
          [](CPartitur& g, DispatchArgs, Variant&) { return g.BeginEditECOText(); });
    t.raw(124, "EndEditECOText", K::Method, 0, 0,
          [](CPartitur& g, DispatchArgs, Variant&) { return g.EndEditECOText(); });
    t.raw(125, "CancelEditECOText", K::Method, 0, 0,
          [](CPartitur& g, DispatchArgs, Variant&) { return g.CancelEditECOText(); });
    // CurrentColor's int16 out value becomes the result.
    t.raw(126, "CurrentColor", K::Method, 0, 0, [](CPartitur& g, DispatchArgs, Variant& r) {
        return outResult<std::int16_t>(r, [&](std::int16_t* v) { return g.CurrentColor(v); });
    });
    textProperty(t, 127, "PGN", &CPartitur::get_PGN, &CPartitur::put_PGN);
    // The flags argument is passed to GetPGNSpecial unchanged.
    t.raw(128, "GetPGNSpecial", K::Method, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::string>(
            r, [&](std::string* v) { return g.GetPGNSpecial(i32(a[0]), v); });
    });
    // MoveVariation takes two int32 arguments and returns only a status.
    t.raw(129, "MoveVariation", K::Method, 2, 2, [](CPartitur& g, DispatchArgs a, Variant&) {
        return g.MoveVariation(i32(a[0]), i32(a[1]));
    });
    t.raw(130, "FindPosition", K::Method, 2, 2, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::int32_t>(
            r, [&](std::int32_t* v) { return g.FindPosition(i32(a[0]), text(a[1]), v); });
    });
    t.raw(131, "ValidateMove", K::Method, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::int32_t>(
            r, [&](std::int32_t* v) { return g.ValidateMove(text(a[0]), v); });
    });
    t.raw(132, "InsertMove2", K::Method, 2, 2, [](CPartitur& g, DispatchArgs a, Variant& r) {
        // The second argument is converted to bool.
        return indexResult(g.InsertMove2(text(a[0]), a[1].as<bool>()), r);
    });
    t.raw(133, "Nag", K::PropertyGet, 1, 1, [](CPartitur& g, DispatchArgs a, Variant& r) {
        return outResult<std::int32_t>(r, [&](std::int32_t* v) { return g.get_Nag(i32(a[0]), v); });
    });
    t.raw(133, "Nag", K::PropertyPut, 2, 2,
          [](CPartitur& g, DispatchArgs a, Variant&) { return g.put_Nag(i32(a[0]), i32(a[1])); });
    // Save(stream [, clearDirty]) writes the binary record into the stream; without
    // a stream the record itself is the result, for scripts that keep it as bytes.
    t.raw(134, "Save", K::Method, 0, 2, [](CPartitur& g, DispatchArgs a, Variant& r) {
        // With no argument saveRecord builds the record, and the byte result is set only when it
        // returns S_OK.
        if (a.empty()) {
            std::string bytes;
            const Status s = g.saveRecord(&bytes);
            if (s == S_OK) r = Variant(Bytes(bytes.begin(), bytes.end()));
            return s;
        }
        // An argument that serves no IStream fails with E_NOINTERFACE before anything is built.
        ComPtr<IStream> stream = streamArg(a[0]);
        if (!stream) return E_NOINTERFACE;
        // clearDirty is true when the second argument is absent, so Save(stream) clears the
        // modified flag.
        return g.Save(stream.get(), a.size() < 2 || a[1].as<bool>());
    });
    // Load(stream or bytes).
    t.raw(135, "Load", K::Method, 1, 1, [](CPartitur& g, DispatchArgs a, Variant&) {
        // A Bytes argument is viewed in place as characters and read through loadRecord; any other
        // argument must serve IStream.
        if (a[0].type() == Variant::Type::Bytes) {
            const Bytes bytes = a[0].as<Bytes>();
            return g.loadRecord(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        ComPtr<IStream> stream = streamArg(a[0]);
        if (!stream) return E_NOINTERFACE;
        return g.Load(stream.get());
    });
    t.raw(136, "InitNew", K::Method, 0, 0,
          [](CPartitur& g, DispatchArgs, Variant&) { return g.InitNew(); });
    // IsDirty leaves the result untouched, so its status is all the caller gets.
    t.raw(137, "IsDirty", K::Method, 0, 0,
          [](CPartitur& g, DispatchArgs, Variant&) { return g.IsDirty(); });
    return t;
}

}  // namespace

const DispatchTable<CPartitur>& CPartitur::dispatchTable() {
    // The table is built once, on the first call, and shared by all instances; a function-local
    // static gets thread-safe initialization.
    static const Table table = build();
    return table;
}

Status CPartitur::getIdsOfNames(std::string_view name, DispId* id) {
    // Name lookup goes to the table, which fills *id.
    return dispatchTable().idOfName(name, id);
}

Status CPartitur::invoke(DispId id, InvokeKind kind, DispatchArgs args, Variant* result) {
    // The table picks the entry by id and kind and runs it on this object.
    return dispatchTable().invoke(*this, id, kind, args, result);
}

}  // namespace zw
