#pragma once
// Apartments: every thread that owns components has one. Other threads reach
// those components only through it: `post` queues work, `send` runs work on the
// owner thread and waits. Owners keep their apartment alive by pumping it.
// The plain `Apartment` here serves command-line tools and tests; the Qt
// programs implement IApartment on their event loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "zw/status.h"
#include "zw/timeout.h"

namespace zw {

using Task = std::function<void()>;
using TimerId = std::uint32_t;

class IApartment {
  public:
    virtual ~IApartment() = default;

    virtual bool isOwnerThread() const = 0;
    // False once the owner has closed the apartment (or its thread has gone).
    virtual bool isOpen() const = 0;

    // Queues fn for the owner thread. E_UNEXPECTED when the apartment is closed.
    virtual Status post(Task fn) = 0;
    // Runs fn on the owner thread and waits for it; on the owner thread it runs at
    // once. An exception thrown by fn is rethrown to the caller. A caller that owns
    // an apartment itself keeps pumping it while it waits, so two apartments
    // sending to each other do not deadlock. E_UNEXPECTED when the apartment is
    // closed, also when it closes while the call is still queued.
    virtual Status send(Task fn) = 0;

    // Owner only: runs queued work and due timers until `duration` has passed.
    // pump(0ms) runs the work that is ready now.
    virtual void pump(std::chrono::milliseconds duration) = 0;
    // Owner only: like pump, but returns true as soon as done() is true, false on
    // timeout. done() is checked after each piece of work, after wake(), and at
    // least every few milliseconds, so a flag set by another thread is seen.
    virtual bool pumpUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout) = 0;
    // Interrupts a waiting pump so it re-checks its condition. Any thread.
    virtual void wake() = 0;

    // Repeating timer run by the owner's pump; setting an existing id replaces it.
    // Intervals below 1 ms count as 1 ms.
    virtual Status setTimer(TimerId id, std::chrono::milliseconds interval, Task fn) = 0;
    // S_FALSE when no timer has this id. Works from inside the timer's own callback.
    virtual Status killTimer(TimerId id) = 0;
};

// The calling thread's apartment, or null.
std::shared_ptr<IApartment> currentApartment();
// Makes `apartment` the calling thread's current one and returns the previous
// binding (for IApartment implementations other than the plain one).
std::weak_ptr<IApartment> setCurrentApartment(std::weak_ptr<IApartment> apartment);

// The plain apartment, owned by the thread that constructs it: it becomes that
// thread's current apartment, and its destruction closes it (pending and later
// sends fail with E_UNEXPECTED, posted work is dropped). Other threads hold
// handle(), which stays valid after the owner has gone.
class Apartment final : public IApartment {
  public:
    Apartment();
    ~Apartment() override;
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

    std::shared_ptr<IApartment> handle() const;

    // Command-line hosts: pump until quit() (from any thread, also before run()).
    void run();
    void quit();
    // Closes early; the destructor does the same.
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

    class Core;

  private:
    std::shared_ptr<Core> core_;
    std::weak_ptr<IApartment> previous_;
};

}  // namespace zw
