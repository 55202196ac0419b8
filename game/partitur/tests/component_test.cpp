// The game object as a component: registered into a scratch registry, created
// by class identifier and ProgID through the component layer, and driven by
// member names through its dispatch table.
#include "zw/component.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "zw/partitur/partitur.h"
#include "zw/registry.h"
#include "zw/stream.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

class PartiturComponent : public ::testing::Test {
  protected:
    // Registration goes into a directory named after the process id, so concurrent runs keep
    // separate registries. Every test in the suite creates its objects from this registry, and
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() /
                            ("zw_partitur_reg_" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        setRegistryDir(*dir_);
        // If registering the staged library fails, the tests below cannot create the object by
        // class id or ProgId.
        ASSERT_EQ(registerServer(fs::path(ZW_STAGE_DIR) / "libpartitur.so"), S_OK);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    static fs::path* dir_;
};
fs::path* PartiturComponent::dir_ = nullptr;

TEST_F(PartiturComponent, RegisteredAsFreeThreadedClassWithBothProgIds) {
    ClassInfo info;
    ASSERT_EQ(classInfo(CLSID_Partitur6, info), S_OK);
    EXPECT_EQ(info.threadingModel, "Free");
    // The versioned ProgId ends in .1 and the version-independent one lacks it; the lookup below
    // maps the latter back to the same class id.
    EXPECT_EQ(info.progId, "Partitur.Partitur6.1");
    EXPECT_EQ(info.versionIndependentProgId, "Partitur.Partitur6");
    EXPECT_EQ(info.server.filename(), "libpartitur.so");
    Clsid c;
    ASSERT_EQ(clsidFromProgId("Partitur.Partitur6", c), S_OK);
    EXPECT_EQ(c, CLSID_Partitur6);
}

TEST_F(PartiturComponent, CreatedByClassIdAndProgIdAnswersEveryInterface) {
    ComPtr<IPartitur4> byClsid;
    ASSERT_EQ(createInstance(CLSID_Partitur6, byClsid), S_OK);
    for (const char* progId : {"Partitur.Partitur6", "Partitur.Partitur6.1"}) {
        ComPtr<IPartitur> byProgId;
        ASSERT_EQ(createInstance(progId, byProgId), S_OK) << progId;
        // Each object here is new, so its first inserted move gets index 0.
        EXPECT_EQ(byProgId->InsertMove("e4"), 0);
    }
    // Every interface of the chain and IDispatch lead to the one object.
    ComPtr<IUnknown> identity = byClsid.as<IUnknown>();
    EXPECT_EQ(byClsid.as<IPartitur>().as<IUnknown>().get(), identity.get());
    EXPECT_EQ(byClsid.as<IPartitur2>().as<IUnknown>().get(), identity.get());
    EXPECT_EQ(byClsid.as<IPartitur3>().as<IUnknown>().get(), identity.get());
    EXPECT_EQ(byClsid.as<IDispatch>().as<IUnknown>().get(), identity.get());
    ComPtr<IPartitur3> three = byClsid.as<IPartitur3>();
    ASSERT_TRUE(three);
    // InsertMove returns the index of the move it added: e4 at 0, e5 at 1.
    EXPECT_EQ(three->InsertMove("e4"), 0);
    EXPECT_EQ(three->InsertMove("e5"), 1);
    std::string fen;
    EXPECT_EQ(byClsid->get_Position(&fen), S_OK);
    // After e4 e5, White is to move, e6 is the en passant square and the full-move number is 2.
    EXPECT_EQ(fen, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    ComPtr<IClassFactory> factory;
    // The class factory is also reachable directly by class id and interface id.
    EXPECT_EQ(getClassObject(CLSID_Partitur6, IClassFactory::IID, factory.putVoid()), S_OK);
}

TEST_F(PartiturComponent, DispatchReachesMembersByName) {
    ComPtr<IDispatch> g;
    ASSERT_EQ(createInstance("Partitur.Partitur6", g), S_OK);
    Variant r;
    // The new move's index comes back in r as a 32-bit integer.
    EXPECT_EQ(invokeByName(*g, "InsertMove", InvokeKind::Method, {Variant("e4")}, &r), S_OK);
    EXPECT_EQ(r, Variant(std::int32_t{0}));
    // Member names match without regard to case, so "insertmove2" reaches InsertMove2.
    EXPECT_EQ(
        invokeByName(*g, "insertmove2", InvokeKind::Method, {Variant("c5"), Variant(false)}, &r),
        S_FALSE);  // index 1 is its status
    EXPECT_EQ(invokeByName(*g, "Count", InvokeKind::Method | InvokeKind::PropertyGet, {}, &r),
              S_OK);
    // e4 and the c5 inserted after it make two moves.
    EXPECT_EQ(r, Variant(std::int32_t{2}));
    EXPECT_EQ(invokeByName(*g, "White", InvokeKind::PropertyPut, {Variant("Anna")}, nullptr), S_OK);
    EXPECT_EQ(invokeByName(*g, "White", InvokeKind::PropertyGet, {}, &r), S_OK);
    EXPECT_EQ(r, Variant("Anna"));
    EXPECT_EQ(invokeByName(*g, "Date", InvokeKind::PropertyPut, {Variant("5/3/85")}, nullptr),
              S_OK);
    EXPECT_EQ(invokeByName(*g, "Date", InvokeKind::PropertyGet, {}, &r), S_OK);
    // The result matches parseDate and formatDate: day 5, month 3, year 85 raised to 1985, written
    // as year.month.day with two-digit fields.
    EXPECT_EQ(r, Variant("1985.03.05"));
    EXPECT_EQ(invokeByName(*g, "Date", InvokeKind::PropertyPut, {Variant("nonsense")}, nullptr),
              E_FAIL);
    EXPECT_EQ(invokeByName(*g, "Moves", InvokeKind::Method, {Variant(std::int32_t{0})}, &r), S_OK);
    // This is the same packed e4 word the record test checks: from byte 0x14, to byte 0x34, then
    // 0x01 in the flag byte.
    EXPECT_EQ(r, Variant(std::int32_t{0x00013414}));
    EXPECT_EQ(invokeByName(*g, "Scores", InvokeKind::PropertyGet, {Variant(std::int32_t{9})}, &r),
              S_FALSE);
    // Index 9 lies beyond the two moves; the call answers S_FALSE and still writes -32767.
    EXPECT_EQ(r, Variant(std::int16_t{-32767}));
    EXPECT_EQ(invokeByName(*g, "CurrentMoveIndex", InvokeKind::PropertyPut,
                           {Variant(std::int32_t{-1})}, &r),
              static_cast<Status>(-1));
    EXPECT_EQ(invokeByName(*g, "Position", InvokeKind::PropertyGet, {}, &r), S_OK);
    EXPECT_EQ(r, Variant("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    // Only the status is checked here, not the PGN text.
    EXPECT_EQ(invokeByName(*g, "PGN", InvokeKind::PropertyGet, {}, &r), S_OK);
    EXPECT_EQ(invokeByName(*g, "NoSuchMember", InvokeKind::Method, {}, &r), DISP_E_UNKNOWNNAME);
    // A missing argument gives DISP_E_BADPARAMCOUNT, and a string where an integer is due gives
    // DISP_E_TYPEMISMATCH.
    EXPECT_EQ(invokeByName(*g, "Moves", InvokeKind::Method, {}, &r), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invokeByName(*g, "Moves", InvokeKind::Method, {Variant("x")}, &r),
              DISP_E_TYPEMISMATCH);
}

// Hosts keep games (last game, clipboard) through stream persistence, found by
// queryInterface on the created object or called by name.
TEST_F(PartiturComponent, PersistsThroughIPersistStreamInitAndByName) {
    ComPtr<IPartitur4> g;
    ASSERT_EQ(createInstance(CLSID_Partitur6, g), S_OK);
    ComPtr<IPersistStreamInit> persist = g.as<IPersistStreamInit>();
    ASSERT_TRUE(persist);
    // The persistence interface shares the game's identity, so a host can move between the two by
    // queryInterface.
    EXPECT_EQ(persist.as<IUnknown>().get(), g.as<IUnknown>().get());
    Guid id{};
    EXPECT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(id, CLSID_Partitur6);

    ASSERT_EQ(g->put_PGN("[White \"Anna\"]\n\n1. e4 e5 2. Nf3 *"), S_OK);
    // Loading PGN marks the object dirty. Save with its second argument true clears the flag, as
    // the S_FALSE after it shows.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    std::uint64_t size = 0;
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    auto stream = MemoryStream::create();
    ASSERT_EQ(persist->Save(stream.get(), true), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // GetSizeMax reports exactly the number of bytes Save writes.
    EXPECT_EQ(stream->bytes().size(), size);

    ComPtr<IDispatch> copy;
    ASSERT_EQ(createInstance("Partitur.Partitur6", copy), S_OK);
    // The stream is rewound so that Load reads the record from its first byte.
    ASSERT_EQ(stream->seek(0, SeekOrigin::Begin, nullptr), S_OK);
    Variant r;
    ASSERT_EQ(
        invokeByName(*copy, "Load", InvokeKind::Method, {Variant(stream.as<IStream>())}, nullptr),
        S_OK);
    EXPECT_EQ(invokeByName(*copy, "Count", InvokeKind::Method, {}, &r), S_OK);
    // e4, e5 and Nf3 from the saved PGN come back as three moves, and the White tag comes back
    // with them.
    EXPECT_EQ(r, Variant(std::int32_t{3}));
    EXPECT_EQ(invokeByName(*copy, "White", InvokeKind::PropertyGet, {}, &r), S_OK);
    EXPECT_EQ(r, Variant("Anna"));

    // Without a stream the record comes back as bytes, and those load too.
    ASSERT_EQ(invokeByName(*copy, "Save", InvokeKind::Method, {}, &r), S_OK);
    EXPECT_EQ(r, Variant(stream->bytes()));
    // InitNew empties the game, so the count of three after the next Load comes from the bytes
    // alone.
    ASSERT_EQ(invokeByName(*copy, "InitNew", InvokeKind::Method, {}, nullptr), S_OK);
    EXPECT_EQ(invokeByName(*copy, "Count", InvokeKind::Method, {}, &r), S_OK);
    EXPECT_EQ(r, Variant(std::int32_t{0}));
    ASSERT_EQ(invokeByName(*copy, "Load", InvokeKind::Method, {Variant(stream->bytes())}, nullptr),
              S_OK);
    EXPECT_EQ(invokeByName(*copy, "Count", InvokeKind::Method, {}, &r), S_OK);
    EXPECT_EQ(r, Variant(std::int32_t{3}));
    // An object that is no stream is refused, not taken as an empty game.
    EXPECT_EQ(invokeByName(*copy, "Save", InvokeKind::Method, {Variant(ComPtr<IDispatch>(copy))},
                           nullptr),
              E_NOINTERFACE);
}

TEST(PartiturDispatch, EveryMemberHasItsDispatchId) {
    const std::pair<const char*, DispId> members[] = {
        {"Value", 1},
        {"Event", 2},
        {"Site", 3},
        {"Date", 4},
        {"Round", 5},
        {"White", 6},
        {"Black", 7},
        {"Result", 8},
        {"MoveText", 9},
        {"Time", 10},
        {"WhiteELO", 11},
        {"BlackELO", 12},
        {"Opening", 13},
        {"Clear", 100},
        {"Comment", 101},
        {"RawGameData", 102},
        {"RawStartPosition", 103},
        {"StartPosition", 104},
        {"Position", 105},
        {"CurrentMoveIndex", 106},
        {"InsertMove", 107},
        {"MoveForward", 108},
        {"MoveBackward", 109},
        {"GameFormat", 110},
        {"Annotations", 111},
        {"Scores", 112},
        {"Moves", 113},
        {"Count", 114},
        {"PlyNumber", 115},
        {"BracketLevel", 116},
        {"IndexFromPly", 117},
        {"DeleteMoves", 118},
        {"ValidMoves", 119},
        {"ClockTimes", 120},
        {"ECOCodeText", 121},
        {"ECOCodeDatabase", 122},
        {"BeginEditECOText", 123},
        {"EndEditECOText", 124},
        {"CancelEditECOText", 125},
        {"CurrentColor", 126},
        {"PGN", 127},
        {"GetPGNSpecial", 128},
        {"MoveVariation", 129},
        {"FindPosition", 130},
        {"ValidateMove", 131},
        {"InsertMove2", 132},
        {"Nag", 133},
        {"Save", 134},
        {"Load", 135},
        {"InitNew", 136},
        {"IsDirty", 137},
    };
    CPartitur g;
    std::size_t ids = 0;
    // Each listed name must resolve, and to its listed id. The second loop then counts the
    // distinct ids the table holds.
    for (auto [name, id] : members) {
        DispId got = 0;
        EXPECT_EQ(g.getIdsOfNames(name, &got), S_OK) << name;
        EXPECT_EQ(got, id) << name;
    }
    std::vector<DispId> seen;
    for (const auto& m : CPartitur::dispatchTable().members())
        if (std::find(seen.begin(), seen.end(), m.id) == seen.end()) seen.push_back(m.id), ++ids;
    // With 51 names listed, the table must hold exactly 51 distinct ids, so it has no member this
    // list leaves out.
    EXPECT_EQ(ids, std::size(members));  // nothing beyond the table
}

}  // namespace
}  // namespace zw::test
