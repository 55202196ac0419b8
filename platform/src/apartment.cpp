/*
 * Runs work on the one thread that created an apartment: posted and sent tasks wait in a queue,
 * and repeating timers wait in a map, until that thread pumps. Other threads use post, which
 * returns at once, or send, which blocks until the owner has run the task and then rethrows its
 * exception. A sender that owns an apartment itself pumps it while it waits, so work sent back to
 * it meanwhile still runs. Core keeps all state behind one mutex and condition variable. Apartment
 * wraps a Core, makes it current for its thread and registers it so the end of the thread closes
 * it.
 */
#include "zw/apartment.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zw {

namespace {

using Clock = std::chrono::steady_clock;

// Weak, so being current does not keep a destroyed apartment alive.
thread_local std::weak_ptr<IApartment> t_current;

// Longest timer interval (as on Windows); keeps due times far from overflow.
constexpr auto kMaxTimerInterval = std::chrono::milliseconds(0x7FFFFFFF);

// A pump waiting on a caller's condition wakes at least this often to re-check it.
constexpr auto kConditionPoll = std::chrono::milliseconds(10);
// Without a condition it sleeps until work, a timer or this long (nothing depends on it).
constexpr auto kIdleSlice = std::chrono::seconds(1);

// Rethrows only to recover the message: a std::exception is logged with what(), anything else
// without text.
void logTaskException(const char* what, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zw::Apartment: %s threw: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "zw::Apartment: %s threw a non-standard exception\n", what);
    }
}

// One queued send: the owner completes it, the sender waits for it.
struct SendRecord {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    // Read by a sender's pump loop without the record mutex; the release store in complete pairs
    // with the acquire load in send.
    std::atomic<bool> doneFlag{false};  // for a sender that pumps its own apartment
    Status status = S_OK;
    std::exception_ptr error;
    // Set only when the sender owns the apartment it is on; complete wakes it so its pump
    // re-checks doneFlag at once instead of after the 10 ms poll.
    std::shared_ptr<IApartment> senderApartment;

    void complete(Status s, std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            status = s;
            error = std::move(e);
            done = true;
            doneFlag.store(true, std::memory_order_release);
        }
        cv.notify_all();
        if (senderApartment) senderApartment->wake();
    }
};

}  // namespace

class Apartment::Core final : public IApartment, public std::enable_shared_from_this<Core> {
  public:
    Core() : owner_(std::this_thread::get_id()) {}

    bool isOwnerThread() const override { return std::this_thread::get_id() == owner_; }

    bool isOpen() const override {
        std::lock_guard lock(mutex_);
        return open_;
    }

    Status post(Task fn) override {
        if (!fn) return E_INVALIDARG;
        {
            std::lock_guard lock(mutex_);
            if (!open_) return E_UNEXPECTED;
            queue_.push_back({std::move(fn), nullptr});
        }
        cv_.notify_all();
        return S_OK;
    }

    Status send(Task fn) override {
        if (!fn) return E_INVALIDARG;
        // On the owner thread the task runs inline, since queuing it and waiting would block the
        // only thread that could run it.
        if (isOwnerThread()) {
            if (!isOpen()) return E_UNEXPECTED;
            fn();
            return S_OK;
        }
        auto record = std::make_shared<SendRecord>();
        auto own = currentApartment();
        if (own && own->isOwnerThread()) record->senderApartment = own;
        {
            std::lock_guard lock(mutex_);
            if (!open_) return E_UNEXPECTED;
            queue_.push_back({std::move(fn), record});
        }
        cv_.notify_all();
        if (own && own->isOwnerThread()) {
            own->pumpUntil([&] { return record->doneFlag.load(std::memory_order_acquire); },
                           kInfinite);
        } else {
            std::unique_lock lock(record->mutex);
            record->cv.wait(lock, [&] { return record->done; });
        }
        // Dropping senderApartment releases the reference to the sender's apartment; an exception
        // from the task is rethrown here, on the sender's thread.
        std::lock_guard lock(record->mutex);
        record->senderApartment.reset();
        if (record->error) std::rethrow_exception(record->error);
        return record->status;
    }

    void pump(std::chrono::milliseconds duration) override { loop(nullptr, duration); }

    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return loop(done ? &done : nullptr, timeout);
    }

    void wake() override {
        {
            std::lock_guard lock(mutex_);
            ++wakeSeq_;
        }
        cv_.notify_all();
    }

    Status setTimer(TimerId id, std::chrono::milliseconds interval, Task fn) override {
        if (!fn) return E_INVALIDARG;
        // An interval of 0 becomes 1 ms; setting an id that already exists replaces its interval,
        // due time and callback.
        interval = std::clamp(interval, std::chrono::milliseconds(1), kMaxTimerInterval);
        {
            std::lock_guard lock(mutex_);
            if (!open_) return E_UNEXPECTED;
            timers_[id] =
                Timer{interval, Clock::now() + interval, std::make_shared<Task>(std::move(fn))};
        }
        cv_.notify_all();
        return S_OK;
    }

    Status killTimer(TimerId id) override {
        std::lock_guard lock(mutex_);
        return timers_.erase(id) ? S_OK : S_FALSE;
    }

    // Queue and timers are swapped out under the lock and handled outside it; each waiting sender
    // is released with E_UNEXPECTED, while posted tasks and timers are dropped unrun.
    void close() {
        std::deque<Item> dropped;
        std::map<TimerId, Timer> timers;
        {
            std::lock_guard lock(mutex_);
            open_ = false;
            dropped.swap(queue_);
            timers.swap(timers_);
        }
        for (auto& item : dropped)
            if (item.record) item.record->complete(E_UNEXPECTED, nullptr);
        cv_.notify_all();
    }

    void requestQuit() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            ++wakeSeq_;
        }
        cv_.notify_all();
    }

    // With pollCondition false the loop does not poll quit_ every 10 ms; requestQuit bumps
    // wakeSeq_, which ends the wait. quit_ is reset afterwards so run can be called again.
    void run() {
        const std::function<bool()> quitting = [this] {
            std::lock_guard lock(mutex_);
            return quit_;
        };
        loop(&quitting, kInfinite, false);
        std::lock_guard lock(mutex_);
        quit_ = false;
    }

  private:
    struct Item {
        Task fn;
        std::shared_ptr<SendRecord> record;  // null for posted work
    };
    struct Timer {
        std::chrono::milliseconds interval;
        Clock::time_point due;
        std::shared_ptr<Task> fn;  // shared so the callback survives killTimer/setTimer inside it
    };

    bool loop(const std::function<bool()>* done, std::chrono::milliseconds timeout,
              bool pollCondition = true) {
        // From another thread nothing runs; the condition is only checked once.
        if (!isOwnerThread()) {
            std::fprintf(stderr, "zw::Apartment: pump called from a thread that does not own it\n");
            return done && (*done)();
        }
        const auto deadline = deadlineAfter(timeout);
        std::size_t backlog;
        {
            std::lock_guard lock(mutex_);
            // Example: three tasks queued at entry make backlog 4, so even with a zero timeout the
            // loop runs those three and one more ready item before looking at the deadline.
            backlog = queue_.size() + 1;  // what is ready at entry runs even after the deadline
        }
        for (;;) {
            // The wake counter is read before the condition and the work are checked, so a wake
            // arriving between here and the wait makes the wait return at once instead of being
            // missed.
            std::uint64_t seenWake;
            {
                std::lock_guard lock(mutex_);
                seenWake = wakeSeq_;
            }
            if (done && (*done)()) return true;
            if (runOne()) {
                if (backlog) --backlog;
                if (backlog || Clock::now() < deadline) continue;
            }
            auto now = Clock::now();
            if (now >= deadline) return done && (*done)();
            std::unique_lock lock(mutex_);
            // Sleeps until the deadline, the poll or idle slice, or the earliest timer due time,
            // whichever comes first.
            auto wakeAt = std::min(
                deadline, now + ((done && pollCondition)
                                     ? std::chrono::duration_cast<Clock::duration>(kConditionPoll)
                                     : std::chrono::duration_cast<Clock::duration>(kIdleSlice)));
            for (const auto& [id, timer] : timers_) wakeAt = std::min(wakeAt, timer.due);
            cv_.wait_until(lock, wakeAt, [&] { return !queue_.empty() || wakeSeq_ != seenWake; });
        }
    }

    // Runs one queued item, or else the most overdue timer. False when nothing was ready.
    bool runOne() {
        // Queued items come before timers. A timer is rescheduled from now, not from its old due
        // time: due at 1000 ms with interval 100 ms but run at 1250 ms, it is next due at 1350 ms,
        // so a late timer does not fire repeatedly to catch up.
        Item item;
        std::shared_ptr<Task> timerFn;
        {
            std::lock_guard lock(mutex_);
            if (!queue_.empty()) {
                item = std::move(queue_.front());
                queue_.pop_front();
            } else {
                const auto now = Clock::now();
                Timer* next = nullptr;
                for (auto& [id, timer] : timers_)
                    if (timer.due <= now && (!next || timer.due < next->due)) next = &timer;
                if (!next) return false;
                next->due = now + next->interval;
                timerFn = next->fn;
            }
        }
        if (timerFn) {
            try {
                (*timerFn)();
            } catch (...) {
                logTaskException("timer callback", std::current_exception());
            }
        } else if (item.record) {
            std::exception_ptr error;
            try {
                item.fn();
            } catch (...) {
                error = std::current_exception();
            }
            // An exception from sent work goes back to the sender rather than into the log.
            item.record->complete(S_OK, std::move(error));
        } else {
            try {
                item.fn();
            } catch (...) {
                logTaskException("posted task", std::current_exception());
            }
        }
        return true;
    }

    const std::thread::id owner_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    std::map<TimerId, Timer> timers_;
    // Bumped by wake and requestQuit; a waiting loop returns when it differs from the value it
    // read.
    std::uint64_t wakeSeq_ = 0;
    bool open_ = true;
    bool quit_ = false;
};

namespace {

// Closes the plain apartments of a thread when the thread ends, so that a caller
// waiting in send() is released even if the Apartment object outlives its owner.
struct OwnedApartments {
    std::vector<std::weak_ptr<Apartment::Core>> cores;
    // Runs when the thread's thread_local storage is destroyed at thread exit; apartments already
    // gone are skipped.
    ~OwnedApartments() {
        for (auto& weak : cores)
            if (auto core = weak.lock()) core->close();
    }
};
thread_local OwnedApartments t_owned;

}  // namespace

std::shared_ptr<IApartment> currentApartment() {
    return t_current.lock();
}

std::weak_ptr<IApartment> setCurrentApartment(std::weak_ptr<IApartment> apartment) {
    return std::exchange(t_current, std::move(apartment));
}

Apartment::Apartment() : core_(std::make_shared<Core>()) {
    previous_ = setCurrentApartment(core_);
    // Expired entries are pruned here so a thread that creates many apartments does not grow the
    // list.
    std::erase_if(t_owned.cores, [](const auto& weak) { return weak.expired(); });
    t_owned.cores.push_back(core_);
}

Apartment::~Apartment() {
    close();
    // Restores the previous apartment only if this one is still current, so a current apartment
    // set later is left alone.
    if (t_current.lock() == core_) setCurrentApartment(previous_);
}

std::shared_ptr<IApartment> Apartment::handle() const {
    return core_;
}
void Apartment::run() {
    core_->run();
}
void Apartment::quit() {
    core_->requestQuit();
}
void Apartment::close() {
    core_->close();
}
bool Apartment::isOwnerThread() const {
    return core_->isOwnerThread();
}
bool Apartment::isOpen() const {
    return core_->isOpen();
}
Status Apartment::post(Task fn) {
    return core_->post(std::move(fn));
}
Status Apartment::send(Task fn) {
    return core_->send(std::move(fn));
}
void Apartment::pump(std::chrono::milliseconds duration) {
    core_->pump(duration);
}
bool Apartment::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return core_->pumpUntil(done, timeout);
}
void Apartment::wake() {
    core_->wake();
}
Status Apartment::setTimer(TimerId id, std::chrono::milliseconds interval, Task fn) {
    return core_->setTimer(id, interval, std::move(fn));
}
Status Apartment::killTimer(TimerId id) {
    return core_->killTimer(id);
}

}  // namespace zw
