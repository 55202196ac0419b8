// The component server: registration and creation by class identifier and ProgID.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"
#include "zw/component.h"
#include "zw/folianto/folianto.h"

namespace zw::folianto {
namespace {

TEST(FoliantoServer, RegistersAndCreatesTheBookManager) {
    const auto dir = test::scratchDir("server");
    // Points the registry at the scratch directory made just above, so registration and lookup in
    // this test use it; the variable is unset again at the end.
    setenv("ZW_REGISTRY_DIR", dir.c_str(), 1);
    const auto server = std::filesystem::path(ZW_STAGE_DIR) / "libfolianto.so";
    ASSERT_TRUE(std::filesystem::exists(server)) << server;
    // Registration of the built library must succeed before any class data or creation can be
    // checked.
    ASSERT_EQ(registerServer(server), S_OK);
    ClassInfo info;
    ASSERT_EQ(classInfo(CLSID_ZWFolianto6, info), S_OK);
    EXPECT_EQ(info.name, "ZWFolianto6");
    EXPECT_EQ(info.progId, "Zugwerk.ZWFolianto6.1");
    EXPECT_EQ(info.versionIndependentProgId, "Zugwerk.ZWFolianto6");
    EXPECT_EQ(info.threadingModel, "Apartment");
    // The empty string stands for creation by class identifier; the other two create by
    // version-independent and versioned ProgID, and each object must show the same defaults and
    // the same dispatch id.
    for (const char* how : {"", "Zugwerk.ZWFolianto6", "Zugwerk.ZWFolianto6.1"}) {
        ComPtr<IZWFolianto> f;
        // `*how` is false only for the empty string, which picks the class-identifier overload.
        ASSERT_EQ(*how ? createInstance(how, f) : createInstance(CLSID_ZWFolianto6, f), S_OK)
            << how;
        std::string v;
        ASSERT_EQ(f->GetMoveSelectionParameters("Variation", &v), S_OK);
        EXPECT_EQ(v, "50");
        int n = -1;
        ASSERT_EQ(f->GetBookCount(&n), S_OK);
        EXPECT_EQ(n, 0);
        ComPtr<IDispatch> d = f.as<IDispatch>();
        ASSERT_TRUE(d);
        DispId id = 0;
        EXPECT_EQ(d->getIdsOfNames("SelectBookMove", &id), S_OK);
        // The id 13 is the same one the dispatch test in the service tests fixes for
        // SelectBookMove.
        EXPECT_EQ(id, 13);
    }
    EXPECT_EQ(unregisterServer(server), S_OK);
    unsetenv("ZW_REGISTRY_DIR");
}

}  // namespace
}  // namespace zw::folianto
