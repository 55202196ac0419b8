/*
 * Checks ComObject in process: interfaces are found through their bases with one IUnknown
 * identity, each live object holds a module lock, the object is destroyed with its last reference,
 * and its factory refuses aggregation. A fixture then points the registry at a scratch directory.
 * There it registers the test server library, creates its classes by CLSID, by ProgID and through
 * a category, watches its unload check, and unregisters it. It also checks the status each kind of
 * broken installation gives, both for creation and for registration.
 */
#include "zw/component.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "test_server/test_interfaces.h"
#include "zw/com_object.h"
#include "zw/component_server.h"
#include "zw/registry.h"

namespace zw {
namespace {

using namespace zw::testing;

// --- the object helpers, in process -------------------------------------------------

class CLocal : public ComObject<ICounter2, INamed> {
  public:
    // The flag must outlive the object, because the destructor writes through it to tell the test
    // the object has gone.
    explicit CLocal(bool* destroyed) : destroyed_(destroyed) {}
    ~CLocal() override { *destroyed_ = true; }
    // Returns the new running total.
    int add(int n) override { return total_ += n; }
    int total() override { return total_; }
    const char* name() override { return "local"; }

  private:
    bool* destroyed_;
    int total_ = 0;
};

TEST(ComObject, AnswersItsInterfacesAndTheirBasesWithOneIdentity) {
    bool destroyed = false;
    // Each live object holds one module lock, so the count rises by exactly one while obj lives
    // and drops back after the scope.
    const long locksBefore = moduleLockCount();
    {
        auto obj = makeObject<CLocal>(&destroyed);
        EXPECT_EQ(moduleLockCount(), locksBefore + 1);
        ComPtr<ICounter> counter = obj.as<ICounter>();  // through ICounter2's base
        ComPtr<ICounter2> counter2 = obj.as<ICounter2>();
        ComPtr<INamed> named = obj.as<INamed>();
        ASSERT_TRUE(counter && counter2 && named);
        counter->add(5);
        EXPECT_EQ(counter2->total(), 5);
        EXPECT_STREQ(named->name(), "local");

        ComPtr<IUnknown> viaCounter = counter.as<IUnknown>();
        ComPtr<IUnknown> viaNamed = named.as<IUnknown>();
        // Asking any interface for IUnknown must give the same pointer; this is how COM tells that
        // two interfaces belong to one object.
        EXPECT_EQ(viaCounter.get(), viaNamed.get());

        // out starts non-null so the test can see that a failed queryInterface clears it.
        void* out = &destroyed;
        EXPECT_EQ(obj->queryInterface(IClassFactory::IID, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        // A null out pointer is answered with E_POINTER.
        EXPECT_EQ(obj->queryInterface(ICounter::IID, nullptr), E_POINTER);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(moduleLockCount(), locksBefore);
}

TEST(ComObject, FactoryCreatesAndRefusesAggregation) {
    struct CPlain : ComObject<INamed> {
        const char* name() override { return "plain"; }
    };
    ComPtr<IClassFactory> factory;
    // The factory is built straight from the class, with no registry involved.
    ASSERT_EQ(classFactoryOf<CPlain>(IClassFactory::IID, factory.putVoid()), S_OK);
    ComPtr<INamed> named;
    ASSERT_EQ(factory->createInstance(nullptr, INamed::IID, named.putVoid()), S_OK);
    EXPECT_STREQ(named->name(), "plain");
    ComPtr<ICounter> counter;
    EXPECT_EQ(factory->createInstance(nullptr, ICounter::IID, counter.putVoid()), E_NOINTERFACE);
    // A non-null outer object asks for aggregation, which is refused; counter stays null after
    // both failures.
    EXPECT_EQ(factory->createInstance(named.get(), INamed::IID, counter.putVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(counter);

    const long before = moduleLockCount();
    // lockServer adds or removes one module lock without creating an object.
    factory->lockServer(true);
    EXPECT_EQ(moduleLockCount(), before + 1);
    factory->lockServer(false);
    EXPECT_EQ(moduleLockCount(), before);
}

// --- registration and creation through the test server --------------------------------

class Components : public ::testing::Test {
  protected:
    // Every test gets its own registry directory. Company and application are cleared, so the
    // classes hive file is the one for an empty AppIdentity.
    void SetUp() override {
        env.set("ZW_REGISTRY_DIR", dir.path().string());
        env.set("ZW_COMPANY", std::nullopt);
        env.set("ZW_APPLICATION", std::nullopt);
    }
    // Registers a class whose server is the given path, as a broken installation might.
    void registerFake(const Clsid& clsid, const std::string& server) {
        // Writes the class entry directly, so the recorded server path need not be a loadable
        // library.
        ASSERT_EQ(registerClass({clsid, "Fake", "", "", "Apartment", {}}, server), S_OK);
    }
    // An empty name reads the key's default value. A missing key or value gives an empty string,
    // because the status of getString is ignored.
    std::string stringAt(const std::string& key, const std::string& name = "") {
        RegKey k;
        std::string s;
        if (succeeded(classesRoot().openKey(key, k))) k.getString(name, s);
        return s;
    }

    ScratchDir dir;
    EnvOverride env;
    // Registration records the server in this canonical form, which the path checks compare
    // against.
    const std::filesystem::path server = std::filesystem::canonical(ZW_TEST_SERVER);
};

TEST_F(Components, ServerRegistersIsCreatedAndUnregisters) {
    ASSERT_EQ(registerServer(ZW_TEST_SERVER), S_OK);
    EXPECT_TRUE(std::filesystem::exists(classesHiveFile(dir.path(), AppIdentity{})));

    const std::string cls = "CLSID\\" + kCounterClsid.toString();
    EXPECT_EQ(stringAt(cls), "Zugwerk Test Counter");
    EXPECT_EQ(stringAt(cls + "\\InprocServer32"), server.string());
    EXPECT_EQ(stringAt(cls + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(stringAt(cls + "\\ProgID"), "Zugwerk.TestCounter.1");
    EXPECT_EQ(stringAt(cls + "\\VersionIndependentProgID"), "Zugwerk.TestCounter");
    EXPECT_EQ(stringAt("Zugwerk.TestCounter.1\\CLSID"), kCounterClsid.toString());
    EXPECT_EQ(stringAt("Zugwerk.TestCounter\\CLSID"), kCounterClsid.toString());
    EXPECT_EQ(stringAt("Zugwerk.TestCounter\\CurVer"), "Zugwerk.TestCounter.1");
    RegKey category;
    EXPECT_EQ(classesRoot().openKey(
                  cls + "\\Implemented Categories\\" + kCounterCategory.toString(), category),
              S_OK);

    // By class identifier, by both ProgIDs (in any case), and through the category.
    for (const char* how :
         {"", "Zugwerk.TestCounter.1", "Zugwerk.TestCounter", "zugwerk.testcounter"}) {
        ComPtr<ICounter> counter;
        // An empty entry means creation by CLSID; the others resolve ProgIDs, the lowercase one
        // included. Each pass gets a new counter starting at zero, so add gives 2 and then 5.
        const Status s =
            *how ? createInstance(how, counter) : createInstance(kCounterClsid, counter);
        ASSERT_EQ(s, S_OK) << how;
        EXPECT_EQ(counter->add(2), 2) << how;
        EXPECT_EQ(counter->add(3), 5) << how;
    }
    ComPtr<INamed> named;
    ASSERT_EQ(createInstance(kNamedClsid, named), S_OK);
    EXPECT_STREQ(named->name(), "named");

    std::vector<ClassInfo> found;
    // Only the counter class carries this category. found is overwritten rather than appended to,
    // so the unused category comes back empty.
    ASSERT_EQ(classesOfCategory(kCounterCategory, found), S_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].clsid, kCounterClsid);
    EXPECT_EQ(found[0].name, "Zugwerk Test Counter");
    EXPECT_EQ(found[0].server, server);
    ASSERT_EQ(classesOfCategory(kUnusedCategory, found), S_OK);
    EXPECT_TRUE(found.empty());

    // The server counts its live objects.
    void* handle = ::dlopen(server.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD succeeds only because creating the objects above already loaded the library; it
    // does not load it again.
    ASSERT_NE(handle, nullptr);
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    // The counters were released at the end of each loop pass, so named is the last live object
    // and keeps the server from unloading.
    EXPECT_EQ(canUnload(), S_FALSE);
    named.reset();
    EXPECT_EQ(canUnload(), S_OK);
    ::dlclose(handle);  // drops only the NOLOAD reference

    ASSERT_EQ(unregisterServer(ZW_TEST_SERVER), S_OK);
    ComPtr<ICounter> counter;
    EXPECT_EQ(createInstance(kCounterClsid, counter), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createInstance("Zugwerk.TestCounter.1", counter), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createInstance("Zugwerk.TestCounter", counter), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createInstance(kNamedClsid, named), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(classesOfCategory(kCounterCategory, found), S_OK);
    EXPECT_TRUE(found.empty());
    // After unregistering, only the CLSID key is left at the root, so both ProgID keys were
    // removed along with the class.
    std::vector<std::string> left;
    classesRoot().subkeyNames(left);
    EXPECT_EQ(left, std::vector<std::string>{"CLSID"});
}

TEST_F(Components, UnregisteringLeavesAProgIdThatAnotherClassTookOver) {
    ASSERT_EQ(registerServer(ZW_TEST_SERVER), S_OK);
    constexpr Clsid other = makeGuid("{11111111-2222-3333-4444-555555555555}");
    RegKey key;
    ASSERT_EQ(classesRoot().openKey("Zugwerk.TestCounter\\CLSID", key), S_OK);
    ASSERT_EQ(key.setString("", other.toString()), S_OK);
    // Without CurVer the lookup reads the CLSID that now names the other class, so the key belongs
    // to that class and must survive unregistering.
    ASSERT_EQ(classesRoot().deleteKey("Zugwerk.TestCounter\\CurVer"), S_OK);

    ASSERT_EQ(unregisterServer(ZW_TEST_SERVER), S_OK);
    Clsid clsid;
    EXPECT_EQ(clsidFromProgId("Zugwerk.TestCounter", clsid), S_OK);
    EXPECT_EQ(clsid, other);
    EXPECT_EQ(clsidFromProgId("Zugwerk.TestCounter.1", clsid), REGDB_E_CLASSNOTREG);
}

TEST_F(Components, VersionIndependentProgIdFollowsCurVer) {
    constexpr Clsid v2 = makeGuid("{22222222-0000-0000-0000-000000000002}");
    constexpr Clsid stale = makeGuid("{22222222-0000-0000-0000-000000000001}");
    // Several keys are written in one edit; the lambda's status becomes edit's result.
    ASSERT_EQ(classesRoot().edit([&](RegNode& root) {
        root.ensure("Acme.Engine.2\\CLSID").setValue("", v2.toString());
        root.ensure("Acme.Engine\\CLSID").setValue("", stale.toString());
        root.ensure("Acme.Engine\\CurVer").setValue("", std::string("Acme.Engine.2"));
        root.ensure("Acme.Broken\\CLSID").setValue("", std::string("{not a guid}"));
        return S_OK;
    }),
              S_OK);
    Clsid clsid;
    // Acme.Engine's own CLSID is stale, but the lookup follows CurVer to Acme.Engine.2 and gives
    // v2, ignoring case.
    EXPECT_EQ(clsidFromProgId("acme.engine", clsid), S_OK);
    EXPECT_EQ(clsid, v2);
    ::testing::internal::CaptureStderr();
    // A value that does not parse as a GUID counts as an unregistered class; the stderr capture
    // keeps any diagnostic out of the test output.
    EXPECT_EQ(clsidFromProgId("Acme.Broken", clsid), REGDB_E_CLASSNOTREG);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(Components, BrokenInstallationsGiveClearStatuses) {
    // A real file with content that is not a library: loading fails differently from a missing
    // path, yet both give CO_E_DLLNOTFOUND.
    const auto notALibrary = dir.path() / "text.so";
    writeWholeFile(notALibrary, "not an ELF file");
    const struct {
        const char* what;
        std::string server;  // empty: class without InprocServer32
        Status status;
    } cases[] = {
        {"missing library", (dir.path() / "nowhere/libgone.so").string(), CO_E_DLLNOTFOUND},
        {"not a library", notALibrary.string(), CO_E_DLLNOTFOUND},
        {"no entry point", ZW_TEST_NOENTRY, CO_E_ERRORINDLL},
        {"no server key", "", REGDB_E_CLASSNOTREG},
    };
    Guid clsid = makeGuid("{7A000000-0000-0000-0000-000000000000}");
    for (const auto& c : cases) {
        // Raising data1 gives every case a fresh CLSID, starting from 7A000001.
        ++clsid.data1;
        if (c.server.empty()) {
            RegKey k;
            // Only the CLSID key is created, with no InprocServer32 under it, which models a class
            // without a server.
            ASSERT_EQ(classesRoot().createKey("CLSID\\" + clsid.toString(), k), S_OK);
        } else {
            registerFake(clsid, c.server);
        }
        ::testing::internal::CaptureStderr();
        ComPtr<ICounter> counter;
        EXPECT_EQ(createInstance(clsid, counter), c.status) << c.what;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(counter) << c.what;
        if (!c.server.empty()) {
            // Load failures name the server path on stderr, so the broken file can be found.
            EXPECT_NE(log.find(c.server), std::string::npos) << c.what << log;
        }
    }

    ::testing::internal::CaptureStderr();
    // registerServer reports the same load statuses as createInstance.
    EXPECT_EQ(registerServer(dir.path() / "nowhere/libgone.so"), CO_E_DLLNOTFOUND);
    EXPECT_EQ(registerServer(ZW_TEST_NOENTRY), CO_E_ERRORINDLL);
    ::testing::internal::GetCapturedStderr();

    ComPtr<ICounter> counter;
    EXPECT_EQ(createInstance(makeGuid("{7B000000-0000-0000-0000-000000000000}"), counter),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createInstance("No.Such.Class", counter), REGDB_E_CLASSNOTREG);
    // An empty ProgID counts as a missing class.
    EXPECT_EQ(createInstance("", counter), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace zw
