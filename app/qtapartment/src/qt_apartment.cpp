/*
 * Runs work on the Qt event loop of the thread that created the apartment. post queues a call on a
 * private context object. send does the same, but blocks the caller on a PendingSend record until
 * the call has run, then returns its status or rethrows its exception; on the owner thread it runs
 * the work at once. close and the destructor complete every waiting record with E_UNEXPECTED and
 * delete the context, which drops its queued calls. mutex_ guards open_, context_ and pending_,
 * while timers are touched only on the owner thread.
 */
#include "zw/qt/qt_apartment.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>

namespace zw {

// Shared by the waiting sender and the queued call, so it outlives whichever side finishes first.
struct QtApartment::PendingSend {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    Status status = S_OK;
    std::exception_ptr error;

    void complete(Status s, std::exception_ptr e = nullptr) {
        {
            std::lock_guard lock(mutex);
            // Only the first completion counts: a close racing with a finishing call cannot
            // overwrite the result.
            if (done) return;
            status = s;
            error = std::move(e);
            done = true;
        }
        cv.notify_all();
    }
};

namespace {

// Exceptions of posted work and timer callbacks are written to stderr and go no further, since no
// caller waits for them.
void runLogged(const Task& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zw::QtApartment: posted work threw: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "zw::QtApartment: posted work threw a non-standard exception\n");
    }
}

}  // namespace

std::shared_ptr<QtApartment> QtApartment::create() {
    std::shared_ptr<QtApartment> a(new QtApartment());
    // Keeps the thread's previous apartment, so the destructor on the owner thread can bind it
    // again.
    a->previous_ = setCurrentApartment(a);
    return a;
}

QtApartment::QtApartment() : context_(new QObject), owner_(QThread::currentThreadId()) {}

QtApartment::~QtApartment() {
    if (isOwnerThread()) {
        close();
        setCurrentApartment(previous_);
    } else {
        // The last reference went on another thread: still never strand a sender.
        std::lock_guard lock(mutex_);
        open_ = false;
        // Completes records while holding mutex_, so a queued call that finishes later finds
        // pending_ empty.
        for (auto& p : pending_) p->complete(E_UNEXPECTED);
        pending_.clear();
        if (context_) context_->deleteLater();
        context_ = nullptr;
    }
}

void QtApartment::close() {
    QObject* context = nullptr;
    std::set<std::shared_ptr<PendingSend>> pending;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        context = context_;
        context_ = nullptr;
        // Takes the records out under the lock and completes them outside it, so woken senders
        // never wait on mutex_.
        pending.swap(pending_);
    }
    for (auto& p : pending) p->complete(E_UNEXPECTED);
    // Deletes the timers before the context that parents them, and empties the map so later ids
    // start fresh.
    for (auto& [id, timer] : timers_)
        if (timer) delete timer.data();
    timers_.clear();
    delete context;  // drops the queued calls aimed at it
}

bool QtApartment::isOwnerThread() const {
    return QThread::currentThreadId() == owner_;
}

bool QtApartment::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

Status QtApartment::post(Task fn) {
    if (!fn) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    // close clears context_ under the same mutex, so a call is never queued on a deleted context.
    if (!open_ || !context_) return E_UNEXPECTED;
    QMetaObject::invokeMethod(
        context_, [fn = std::move(fn)] { runLogged(fn); }, Qt::QueuedConnection);
    return S_OK;
}

Status QtApartment::send(Task fn) {
    if (!fn) return E_INVALIDARG;
    if (isOwnerThread()) {
        // On the owner thread the work runs inline, and its exception reaches the caller directly.
        if (!isOpen()) return E_UNEXPECTED;
        fn();
        return S_OK;
    }
    auto record = std::make_shared<PendingSend>();
    {
        std::lock_guard lock(mutex_);
        if (!open_ || !context_) return E_UNEXPECTED;
        // Registered before queuing, so close can release this sender even if the call never runs.
        pending_.insert(record);
        // A weak reference keeps the queued call from holding the apartment alive.
        std::weak_ptr<QtApartment> self = weak_from_this();
        QMetaObject::invokeMethod(
            context_,
            [record, fn = std::move(fn), self] {
                try {
                    fn();
                    record->complete(S_OK);
                } catch (...) {
                    // The status stays S_OK, but the stored exception is rethrown at the sender
                    // instead.
                    record->complete(S_OK, std::current_exception());
                }
                // If the apartment is gone, its destructor has already emptied pending_.
                if (auto a = self.lock()) {
                    std::lock_guard lock(a->mutex_);
                    a->pending_.erase(record);
                }
            },
            Qt::QueuedConnection);
    }
    // A sender that owns an apartment of its own keeps it alive while it waits.
    auto mine = currentApartment();
    if (mine && mine.get() != this) {
        // Runs the sender's own loop until the record is done, so work sent back to the sender's
        // thread can still run instead of deadlocking.
        mine->pumpUntil(
            [&] {
                std::lock_guard lock(record->mutex);
                return record->done;
            },
            std::chrono::milliseconds::max());
    }
    // After pumping, the record is usually done and this returns at once; a sender with no
    // apartment of its own blocks here.
    std::unique_lock lock(record->mutex);
    record->cv.wait(lock, [&] { return record->done; });
    if (record->error) std::rethrow_exception(record->error);
    return record->status;
}

void QtApartment::pump(std::chrono::milliseconds duration) {
    pumpUntil([] { return false; }, duration);
}

bool QtApartment::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // From another thread nothing is pumped; the current answer of `done` is returned.
    if (!isOwnerThread()) return done();
    // Only milliseconds::max() means no deadline.
    const bool unbounded = timeout == std::chrono::milliseconds::max();
    QDeadlineTimer deadline =
        unbounded ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout.count());
    // Blocks in the event dispatcher, so queued work runs as soon as it comes; the
    // tick re-checks a condition that another thread may have changed silently.
    QTimer tick;
    tick.setInterval(5);
    tick.start();
    for (;;) {
        if (done()) return true;
        if (deadline.hasExpired()) {
            // One last pass without waiting, then a final check, so work that arrived just in time
            // still counts.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void QtApartment::wake() {
    // Wakes the dispatcher of the thread that owns the application object, and does nothing
    // without one.
    if (auto* dispatcher = QCoreApplication::instance()
                               ? QCoreApplication::instance()->thread()->eventDispatcher()
                               : nullptr)
        dispatcher->wakeUp();
}

Status QtApartment::setTimer(TimerId id, std::chrono::milliseconds interval, Task fn) {
    if (!isOwnerThread()) return E_UNEXPECTED;
    if (!fn) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (!open_ || !context_) return E_UNEXPECTED;
    // A new id gets an empty slot. A timer already under the id is deleted first, so setting an id
    // again replaces it.
    auto& slot = timers_[id];
    if (slot) delete slot.data();
    // Parented to the context, so deleting the context also removes any timer still under it.
    auto* timer = new QTimer(context_);
    // setInterval takes an int: 0 or less becomes 1 ms, and anything above becomes 2147483647 ms.
    timer->setInterval(static_cast<int>(std::clamp<long long>(interval.count(), 1, 0x7FFFFFFF)));
    // The timer is the connection's context, so deleting it also cuts off the callback.
    QObject::connect(timer, &QTimer::timeout, timer, [fn = std::move(fn)] { runLogged(fn); });
    timer->start();
    slot = timer;
    return S_OK;
}

Status QtApartment::killTimer(TimerId id) {
    if (!isOwnerThread()) return E_UNEXPECTED;
    auto it = timers_.find(id);
    // An unknown or already-killed id gives S_FALSE rather than an error.
    if (it == timers_.end()) return S_FALSE;
    // Deleting later lets a timer kill itself from inside its own callback.
    if (it->second) {
        it->second->stop();
        it->second->deleteLater();
    }
    // The id is freed at once, even before the timer is deleted, so setTimer can reuse it.
    timers_.erase(it);
    return S_OK;
}

}  // namespace zw
