// Which thread the host hears from, and stopping from wherever the host happens to be.
// The adapter is loaded as a component (its own copy of the platform), as programs load it.
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine_fixture.h"
#include "zw/component.h"
#include "zw/persist_stream.h"
#include "zw/registry.h"

namespace zw::relayon::test {
namespace {

const std::string kFake =
    std::string(ZW_SOURCE_DIR) + "/engineadapter/relayon/tests/fake_engine.py";

// Thinking lines, then a move after a while: enough callbacks to see their threads.
const char* kChattyScript =
    "on protover\n  say feature myname=\"Chatty\" done=1\non go\n"
    "  say 1 10 0 100 e2e4\n  say 2 12 0 200 e2e4 e7e5\n  say 3 14 0 300 e2e4 e7e5 g1f3\n"
    "  sleep 300\n  say move e2e4\n";

class ComponentEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/relayon_threads.XXXXXX";
        dir_ = mkdtemp(tmpl);
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ZW_REGISTRY_DIR"})
            setenv(var, dir_.c_str(), 1);
        previousRegistry_ = registryDir();
        setRegistryDir(dir_);
        ASSERT_EQ(registerServer(std::filesystem::path(ZW_STAGE_DIR) / "librelayon.so"), S_OK);
        site_ = makeObject<RecordingSite>();
        site_->owner = apartment_.handle();
    }
    void TearDown() override {
        if (engine_) engine_->Stop();
        engine_.reset();
        setRegistryDir(previousRegistry_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    Status startScript(const std::string& script) {
        const auto file = dir_ / "script.txt";
        std::ofstream(file) << script;
        ProfileFile ini(dir_ / "relayon.ini");
        ini.setString("fake", "EnginePath", "\"/usr/bin/python3\" " + kFake + " " + file.string());
        ini.setString("fake", "Protocol", "2");
        EXPECT_EQ(ini.save(), S_OK);
        EXPECT_EQ(createInstance("Relayon.ChessIf6", engine_), S_OK);
        if (!engine_) return E_FAIL;
        engine_.as<IPersistStreamInit>()->InitNew();
        auto ext = engine_.as<IChessExtProp2>();
        ext->put_EngineProfileDir(dir_.c_str());
        ext->put_EngineProfileKey("fake");
        const Status s = engine_->Start(site_.get());
        if (s == S_OK) engine_->put_EventMask(EVENT_MASK_HOST);
        return s;
    }

    bool pumpUntil(const std::function<bool()>& done, int ms) {
        return apartment_.pumpUntil(done, std::chrono::milliseconds(ms));
    }

    Apartment apartment_;
    std::filesystem::path dir_, previousRegistry_;
    ComPtr<RecordingSite> site_;
    ComPtr<IChessEngine2> engine_;
};

TEST_F(ComponentEngineTest, CallbacksArriveOnTheThreadOfTheSitesApartment) {
    ASSERT_EQ(startScript(kChattyScript), S_OK);
    ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return !site_->moves.empty(); }, 20000));
    EXPECT_EQ(coordinateText(site_->moves.back().bstvar[0]), "e2e4");
    EXPECT_GE(site_->callsOnOwner.load(), 5);  // name, three lines, the move
    EXPECT_EQ(site_->callsOffOwner.load(), 0);
}

TEST_F(ComponentEngineTest, ASiteWithoutApartmentIsCalledOnTheWorker) {
    site_->provideApartment = false;
    ASSERT_EQ(startScript(kChattyScript), S_OK);
    ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
    ASSERT_TRUE(pumpUntil([&] { return site_->callsOffOwner.load() >= 5; }, 20000));
    EXPECT_EQ(site_->callsOnOwner.load(), 0);
}

// Stop from inside a callback, on the host's thread or on the worker (a site without
// apartment): the worker waits for the callback, so Stop must not wait for the worker.
TEST_F(ComponentEngineTest, StopFromInsideACallbackReturns) {
    for (const bool withApartment : {true, false}) {
        SCOPED_TRACE(withApartment ? "host thread" : "worker thread");
        site_ = makeObject<RecordingSite>();
        site_->owner = apartment_.handle();
        site_->provideApartment = withApartment;
        std::atomic<int> stops{0};
        std::atomic<Status> stopStatus{E_FAIL};
        ASSERT_EQ(startScript(kChattyScript), S_OK);
        IChessEngine2* engine = engine_.get();
        site_->onCallback = [&, engine] {
            if (site_->thinking.empty() || stops.exchange(1) != 0) return;
            stopStatus = engine->Stop();
        };
        ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
        ASSERT_TRUE(
            pumpUntil([&] { return stops.load() == 1 && stopStatus.load() == S_OK; }, 20000));
        apartment_.pump(std::chrono::milliseconds(500));
        // Nothing more reaches the host, and the object can start again.
        EXPECT_TRUE(site_->moves.empty());
        EXPECT_EQ(engine_->Stop(), S_FALSE);
        site_->onCallback = nullptr;
        ASSERT_EQ(engine_->Start(site_.get()), S_OK);
        engine_->put_EventMask(EVENT_MASK_HOST);
        ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
        EXPECT_TRUE(pumpUntil([&] { return !site_->moves.empty(); }, 20000));
        EXPECT_EQ(engine_->Stop(), S_OK);
        engine_.reset();
    }
}

TEST_F(ComponentEngineTest, StopFromAnotherThreadWhileTheHostPumps) {
    ASSERT_EQ(startScript(kChattyScript), S_OK);
    ASSERT_EQ(engine_->StartComputerMove(0), S_OK);
    std::atomic<bool> stopped{false};
    std::thread other([&] {
        // While the engine is busy sending thinking lines to the host.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(engine_->Stop(), S_OK);
        stopped = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return stopped.load(); }, 20000));
    other.join();
    EXPECT_EQ(engine_->Stop(), S_FALSE);
}

}  // namespace
}  // namespace zw::relayon::test
