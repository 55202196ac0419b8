/*
 * Checks the binary contract of the engine interfaces. Each virtual operation must sit in the
 * vtable slot its declaration order gives, and the interface identifiers must be distinct and
 * carry the expected bytes. The slot check decodes member-function pointers as the Itanium C++ ABI
 * lays them out and runs only on x86 builds. The identifier check runs everywhere.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zw/engine/engine_interfaces.h"

namespace zw {
namespace {

// Plug-ins built by others call through the vtable, so each operation must sit in
// the slot its position in the interface gives it (after the three of IUnknown).
template <class M>
std::ptrdiff_t slotOf(M m) {
    // Under the Itanium ABI, a pointer to a virtual member function stores the vtable byte offset
    // plus 1 in ptr and the this-adjustment in adj; the static_assert below rejects any other
    // shape.
    struct ItaniumMemberPointer {
        std::uintptr_t ptr;  // 1 + byte offset into the vtable for virtual functions
        std::ptrdiff_t adj;
    } r;
    static_assert(sizeof(M) == sizeof(r));
    std::memcpy(&r, &m, sizeof r);
    // Removing the 1 and dividing by the pointer size turns the byte offset into a slot index.
    // With 8-byte pointers, Start at offset 24 has ptr 25, and (25 - 1) / 8 gives slot 3.
    return static_cast<std::ptrdiff_t>((r.ptr - 1) / sizeof(void*));
}

#if defined(__x86_64__) || defined(__i386__)
// n counts operations from 1 after the three IUnknown slots 0 to 2, so the expected slot is n + 2.
// The streamed text names the member that failed.
#define ZW_SLOT(cls, fn, n) EXPECT_EQ(slotOf(&cls::fn), n + 2) << #cls "::" #fn
TEST(EngineInterfaces, OperationsInInterfaceOrder) {
    ZW_SLOT(IChessEngine, Start, 1);
    ZW_SLOT(IChessEngine, Stop, 2);
    ZW_SLOT(IChessEngine, DoMove, 3);
    ZW_SLOT(IChessEngine, NewGame, 4);
    ZW_SLOT(IChessEngine, put_Position, 5);
    ZW_SLOT(IChessEngine, get_Position, 6);
    ZW_SLOT(IChessEngine, StopComputing, 7);
    ZW_SLOT(IChessEngine, MoveNow, 8);
    ZW_SLOT(IChessEngine, MoveBack, 9);
    ZW_SLOT(IChessEngine, StopGame, 10);
    ZW_SLOT(IChessEngine, StartGame, 11);
    ZW_SLOT(IChessEngine, SetParameters, 12);
    ZW_SLOT(IChessEngine, DoComputerMove, 13);
    ZW_SLOT(IChessEngine, put_EventMask, 14);
    ZW_SLOT(IChessEngine, get_EventMask, 15);
    ZW_SLOT(IChessEngine, put_LEVEL, 16);
    ZW_SLOT(IChessEngine, get_LEVEL, 17);
    ZW_SLOT(IChessEngine, put_CLOCKS, 18);
    ZW_SLOT(IChessEngine, get_CLOCKS, 19);
    ZW_SLOT(IChessEngine, GetBookMoves, 20);
    ZW_SLOT(IChessEngine, SelectBook, 21);
    ZW_SLOT(IChessEngine, GetInfo, 22);
    ZW_SLOT(IChessEngine, put_BookPositionText, 23);
    ZW_SLOT(IChessEngine, get_BookPositionText, 24);
    ZW_SLOT(IChessEngine, get_PlayColor, 25);
    ZW_SLOT(IChessEngine, StartComputerMove, 26);
    ZW_SLOT(IChessEngine, IsCptrmv, 27);
    ZW_SLOT(IChessEngine, IsThinking, 28);
    ZW_SLOT(IChessEngine, IsPondering, 29);
    ZW_SLOT(IChessEngine, GetProgress, 30);
    ZW_SLOT(IChessEngine, CreateBook, 31);
    ZW_SLOT(IChessEngine, AddBookMoves, 32);
    ZW_SLOT(IChessEngine, DelBookMoves, 33);
    ZW_SLOT(IChessEngine, VerifyDrawOffer, 34);
    ZW_SLOT(IChessEngine, StartPondering, 35);
    ZW_SLOT(IChessEngine, IsNextBestAvailable, 36);
    ZW_SLOT(IChessEngine, DoNextBestMove, 37);
    ZW_SLOT(IChessEngine, GetHint, 38);
    // A derived interface continues its base's numbering, so the one operation IChessEngine2 adds
    // follows GetHint as 39, which is slot 41.
    ZW_SLOT(IChessEngine2, StartComputerMove2, 39);

    ZW_SLOT(IChessEngineSite, OutputMove, 1);
    ZW_SLOT(IChessEngineSite, OutputNextMove, 2);
    ZW_SLOT(IChessEngineSite, OutputClocks, 3);
    ZW_SLOT(IChessEngineSite, OutputMainVar, 4);
    ZW_SLOT(IChessEngineSite, OutputProgress, 5);
    ZW_SLOT(IChessEngineSite, OutputMsgBook, 6);
    ZW_SLOT(IChessEngineSite, OutputMsg, 7);

    ZW_SLOT(IChessBook, GetBookMoves, 1);
    ZW_SLOT(IChessBook, GetBookVersion, 2);
    ZW_SLOT(IChessBook, CreateBook, 3);

    ZW_SLOT(IChessExtProp, get_EngineProfileKey, 1);
    ZW_SLOT(IChessExtProp, put_EngineProfileKey, 2);
    ZW_SLOT(IChessExtProp, get_ExtraInitParameters, 3);
    ZW_SLOT(IChessExtProp, put_ExtraInitParameters, 4);
    ZW_SLOT(IChessExtProp, get_Variable, 5);
    ZW_SLOT(IChessExtProp, put_Variable, 6);
    ZW_SLOT(IChessExtProp, get_VariableDefsCount, 7);
    ZW_SLOT(IChessExtProp, get_VariableDefs, 8);
    ZW_SLOT(IChessExtProp, StartVariablesUpdate, 9);
    ZW_SLOT(IChessExtProp, FinishVariablesUpdate, 10);
    // Likewise, IChessExtProp2's two operations follow the ten of IChessExtProp.
    ZW_SLOT(IChessExtProp2, get_EngineProfileDir, 11);
    ZW_SLOT(IChessExtProp2, put_EngineProfileDir, 12);

    ZW_SLOT(IChessEngineFeatures, get_Feature, 1);
    ZW_SLOT(IChessEngineFeatures, put_Feature, 2);
}
#endif

// Each pair is compared once, with j starting past i, and a failure reports the two indexes.
TEST(EngineInterfaces, IdentifiersAreDistinct) {
    const Iid ids[] = {IUnknown::IID,         IChessEngine::IID,        IChessEngine2::IID,
                       IChessEngineSite::IID, IChessBook::IID,          IChessExtProp::IID,
                       IChessExtProp2::IID,   IChessEngineFeatures::IID};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        for (std::size_t j = i + 1; j < std::size(ids); ++j)
            EXPECT_NE(ids[i], ids[j]) << i << "," << j;
    // Spot checks that makeGuid places the text's groups correctly: data1 holds the first group,
    // and data4[7] holds the last byte of the final group.
    EXPECT_EQ(IChessEngine::IID.data1, 0xDF79F6A2u);
    EXPECT_EQ(IChessEngineSite::IID.data4[7], 0x25);
}

}  // namespace
}  // namespace zw
