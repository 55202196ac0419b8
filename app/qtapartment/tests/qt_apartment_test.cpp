/*
 * Exercises the Qt apartment on the test thread. One QCoreApplication serves the whole suite, and
 * each test gets a fresh apartment bound to the test thread. Worker threads post and send to it
 * while the test thread pumps; other tests cover closing with a sender waiting, and timers that
 * replace each other or kill themselves.
 */
#include "zw/qt/qt_apartment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

namespace zw {
namespace {

class QtApartmentTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "qtapartment_tests";
        static char* argv[] = {name, nullptr};
        // Created once for the suite and never deleted, with argc and argv static for its
        // lifetime.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override { apartment_ = QtApartment::create(); }
    // Reset on the test thread, so the destructor closes the apartment and binds the previous one
    // again.
    void TearDown() override { apartment_.reset(); }

    std::shared_ptr<QtApartment> apartment_;
};

TEST_F(QtApartmentTest, WorkFromOtherThreadsRunsOnTheOwner) {
    ASSERT_EQ(currentApartment().get(), apartment_.get());
    std::atomic<int> onOwner{0};
    std::atomic<bool> sendReturned{false};
    Status sendStatus = E_FAIL;
    std::thread worker([&] {
        EXPECT_FALSE(apartment_->isOwnerThread());
        // Each call adds 1 on the owner and 100 anywhere else, so a total of 2 shows both ran on
        // the owner.
        EXPECT_EQ(apartment_->post([&] { onOwner += apartment_->isOwnerThread() ? 1 : 100; }),
                  S_OK);
        sendStatus = apartment_->send([&] { onOwner += apartment_->isOwnerThread() ? 1 : 100; });
        sendReturned = true;
    });
    // The owner must pump, or the sent call never runs; the worker has no apartment, so it simply
    // blocks.
    EXPECT_TRUE(apartment_->pumpUntil([&] { return sendReturned.load(); },
                                      std::chrono::milliseconds(10000)));
    worker.join();
    EXPECT_EQ(sendStatus, S_OK);
    EXPECT_EQ(onOwner.load(), 2);
}

TEST_F(QtApartmentTest, ExceptionOfSentWorkReachesTheSender) {
    std::atomic<bool> caught{false};
    std::thread worker([&] {
        try {
            // The exception crosses threads inside the pending record and is rethrown in the
            // worker.
            apartment_->send([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    apartment_->pumpUntil([&] { return caught.load(); }, std::chrono::milliseconds(10000));
    worker.join();
    EXPECT_TRUE(caught);
}

TEST_F(QtApartmentTest, ClosingReleasesWaitingSendersAndRefusesLaterWork) {
    std::atomic<bool> queued{false};
    Status status = S_OK;
    bool ran = false;
    std::thread worker([&] {
        queued = true;
        status = apartment_->send([&] { ran = true; });
    });
    while (!queued) std::this_thread::yield();
    // Give the sender time to queue its call; the owner never pumps it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The owner never pumped, so close completes the waiting send with E_UNEXPECTED and drops its
    // queued call.
    apartment_->close();
    worker.join();
    EXPECT_EQ(status, E_UNEXPECTED);
    EXPECT_FALSE(ran);
    EXPECT_EQ(apartment_->post([] {}), E_UNEXPECTED);
    EXPECT_FALSE(apartment_->isOpen());
}

TEST_F(QtApartmentTest, TimerCanKillItselfAndIdsReplace) {
    int first = 0, second = 0;
    ASSERT_EQ(apartment_->setTimer(7, std::chrono::milliseconds(1), [&] { ++first; }), S_OK);
    // Reusing id 7 deletes the first timer before it ever fires.
    ASSERT_EQ(apartment_->setTimer(7, std::chrono::milliseconds(1),
                                   [&] {
                                       ++second;
                                       apartment_->killTimer(7);
                                   }),
              S_OK);
    // Within 60 ms the replacement fires once and kills itself, so it never fires a second time.
    apartment_->pump(std::chrono::milliseconds(60));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The id was already removed inside the callback.
    EXPECT_EQ(apartment_->killTimer(7), S_FALSE);
}

}  // namespace
}  // namespace zw
