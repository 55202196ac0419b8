#include "zw/apartment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zw {

using namespace std::chrono_literals;

// Failure guard only: every wait below ends long before this on a healthy run.
constexpr auto kGuard = 20s;

TEST(Apartment, SendFromWorkerRunsOnOwnerWhilePumping) {
    Apartment apt;
    auto handle = apt.handle();
    EXPECT_EQ(currentApartment(), handle);
    const auto owner = std::this_thread::get_id();

    std::atomic<bool> finished{false};
    std::thread::id ranOn;
    Status sent = E_FAIL;
    std::string carried;
    bool workerHadApartment = true;
    std::thread worker([&] {
        workerHadApartment = currentApartment() != nullptr;
        sent = handle->send([&] { ranOn = std::this_thread::get_id(); });
        try {
            handle->send([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            carried = e.what();
        }
        finished = true;  // no wake(): the pump must notice the flag by itself
    });
    EXPECT_TRUE(apt.pumpUntil([&] { return finished.load(); }, kGuard));
    worker.join();
    EXPECT_FALSE(workerHadApartment);
    EXPECT_EQ(sent, S_OK);
    EXPECT_EQ(ranOn, owner);
    EXPECT_EQ(carried, "boom");

    // From the owner itself send runs at once, without a pump.
    bool ranNow = false;
    EXPECT_EQ(apt.send([&] { ranNow = true; }), S_OK);
    EXPECT_TRUE(ranNow);
}

TEST(Apartment, PostedWorkRunsInOrderAndSurvivesThrowingTasks) {
    Apartment apt;
    std::vector<int> order;
    EXPECT_EQ(apt.post([&] { order.push_back(1); }), S_OK);
    EXPECT_EQ(apt.post([] { throw std::runtime_error("posted failure (expected in this test)"); }),
              S_OK);
    EXPECT_EQ(apt.post([&] { order.push_back(2); }), S_OK);
    EXPECT_EQ(apt.post(Task{}), E_INVALIDARG);
    apt.pump(0ms);  // runs what is ready, without waiting
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    EXPECT_FALSE(apt.pumpUntil([] { return false; }, 5ms));

    // run() ends on quit() from another thread, after the work queued before it.
    auto handle = apt.handle();
    std::thread worker([&] {
        handle->post([&] { order.push_back(3); });
        handle->post([&] { apt.quit(); });
    });
    apt.run();
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    apt.quit();
    apt.run();  // a quit before run() ends it at once
}

TEST(Apartment, TwoApartmentsSendingToEachOtherDoNotDeadlock) {
    constexpr int kRounds = 50;
    Apartment a;
    auto ha = a.handle();
    std::promise<std::shared_ptr<IApartment>> bReady;
    std::atomic<int> ranOnA{0}, ranOnB{0};
    std::atomic<bool> bSendsDone{false}, aDone{false};

    std::thread tb([&] {
        Apartment b;
        bReady.set_value(b.handle());
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(ha->send([&] {
                EXPECT_TRUE(ha->isOwnerThread());
                ++ranOnA;
            }),
                      S_OK);
        bSendsDone = true;
        ha->wake();
        EXPECT_TRUE(b.pumpUntil([&] { return aDone.load(); }, kGuard));
    });
    auto hb = bReady.get_future().get();
    for (int i = 0; i < kRounds; ++i) {
        // The call on B sends back to A while A is waiting for it.
        EXPECT_EQ(hb->send([&] {
            ++ranOnB;
            EXPECT_EQ(ha->send([&] { ++ranOnA; }), S_OK);
        }),
                  S_OK);
    }
    EXPECT_TRUE(a.pumpUntil([&] { return bSendsDone.load(); }, kGuard));
    aDone = true;
    hb->wake();
    tb.join();
    EXPECT_EQ(ranOnA, 2 * kRounds);
    EXPECT_EQ(ranOnB, kRounds);
}

TEST(Apartment, TimersRepeatUntilKilled) {
    Apartment apt;
    int fast = 0, selfKilling = 0, replaced = 0, replacement = 0;
    EXPECT_EQ(apt.setTimer(1, 1ms, [&] { ++fast; }), S_OK);
    EXPECT_EQ(apt.setTimer(2, 2ms,
                           [&] {
                               if (++selfKilling == 3) {
                                   EXPECT_EQ(apt.killTimer(2), S_OK);
                               }
                           }),
              S_OK);
    EXPECT_EQ(apt.setTimer(3, 1ms, [&] { ++replaced; }), S_OK);
    EXPECT_EQ(apt.setTimer(3, 1ms, [&] { ++replacement; }), S_OK);
    EXPECT_EQ(fast, 0);  // timers run only in a pump

    EXPECT_TRUE(
        apt.pumpUntil([&] { return fast >= 5 && selfKilling >= 3 && replacement >= 2; }, kGuard));
    EXPECT_EQ(apt.killTimer(1), S_OK);
    EXPECT_EQ(apt.killTimer(1), S_FALSE);
    EXPECT_EQ(apt.killTimer(2), S_FALSE);
    EXPECT_EQ(apt.killTimer(3), S_OK);
    const int fastSeen = fast, replacementSeen = replacement;
    apt.pump(15ms);
    EXPECT_EQ(fast, fastSeen);
    EXPECT_EQ(selfKilling, 3);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(replacement, replacementSeen);
}

TEST(Apartment, SendToAnApartmentWhoseOwnerHasGoneFails) {
    // Closed before the call.
    std::shared_ptr<IApartment> gone;
    {
        Apartment apt;
        gone = apt.handle();
    }
    EXPECT_EQ(currentApartment(), nullptr);
    EXPECT_FALSE(gone->isOpen());
    Status sent = S_OK, posted = S_OK;
    std::thread([&] {
        sent = gone->send([] { ADD_FAILURE() << "ran on a closed apartment"; });
        posted = gone->post([] {});
    }).join();
    EXPECT_EQ(sent, E_UNEXPECTED);
    EXPECT_EQ(posted, E_UNEXPECTED);
    EXPECT_EQ(gone->setTimer(1, 1ms, [] {}), E_UNEXPECTED);

    // Closed while the call waits: the owner thread never pumps and then ends.
    std::promise<std::shared_ptr<IApartment>> ready;
    std::promise<void> release;
    std::thread owner([&] {
        Apartment apt;
        ready.set_value(apt.handle());
        release.get_future().wait();
    });
    auto handle = ready.get_future().get();
    std::thread sender([&] { sent = handle->send([] {}); });
    std::this_thread::sleep_for(20ms);  // lets the send queue up first (either order must fail)
    release.set_value();
    owner.join();
    sender.join();
    EXPECT_EQ(sent, E_UNEXPECTED);

    // The owner thread ended but its Apartment object lives on elsewhere.
    std::unique_ptr<Apartment> orphan;
    std::thread([&] { orphan = std::make_unique<Apartment>(); }).join();
    EXPECT_EQ(orphan->handle()->send([] {}), E_UNEXPECTED);
    orphan.reset();
}

}  // namespace zw
