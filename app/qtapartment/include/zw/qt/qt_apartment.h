#pragma once
// IApartment on the Qt event loop of the thread that creates it (the
// user-interface thread). Work from other threads arrives as queued calls; the
// owner's pump runs the Qt event loop for a while, which only old-style code that
// must wait inside a call uses: new code waits with timers instead.
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "zw/apartment.h"

class QTimer;

namespace zw {

class QtApartment final : public IApartment, public std::enable_shared_from_this<QtApartment> {
  public:
    // Needs a QCoreApplication; binds itself as the calling thread's apartment.
    static std::shared_ptr<QtApartment> create();
    ~QtApartment() override;
    QtApartment(const QtApartment&) = delete;
    QtApartment& operator=(const QtApartment&) = delete;

    // Owner only. Queued work is dropped; waiting senders get E_UNEXPECTED.
    void close();

    bool isOwnerThread() const override;
    bool isOpen() const override;
    Status post(Task fn) override;
    Status send(Task fn) override;
    void pump(std::chrono::milliseconds duration) override;
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;
    void wake() override;
    Status setTimer(TimerId id, std::chrono::milliseconds interval, Task fn) override;
    Status killTimer(TimerId id) override;

    struct PendingSend;

  private:
    QtApartment();

    mutable std::mutex mutex_;  // guards context_, open_ and pending_
    QObject* context_;          // receives queued calls; deleted by close()
    bool open_ = true;
    std::set<std::shared_ptr<PendingSend>> pending_;
    std::map<TimerId, QPointer<QTimer>> timers_;  // owner thread only
    Qt::HANDLE owner_;
    std::weak_ptr<IApartment> previous_;
};

}  // namespace zw
