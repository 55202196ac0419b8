/*
 * Receives the engine's callbacks and moves them onto the host's apartment. Each callback copies
 * its arguments into a closure and posts it. When the closure runs, it calls the host only if
 * detach has not yet cleared the shared target. The target lives in its own shared object, so
 * queued closures stay valid after the site or host is gone.
 */
#include "engine_site.h"

#include <string>

#include "zw/enginehost/engine_host.h"

namespace zw {

EngineSite::EngineSite(EngineHost* host, std::shared_ptr<IApartment> apartment)
    : target_(std::make_shared<Target>()), apartment_(std::move(apartment)) {
    target_->host = host;
}

void EngineSite::detach() {
    // The lock pairs with the read in each posted closure.
    std::lock_guard lock(target_->mutex);
    target_->host = nullptr;
}

template <class F>
Status EngineSite::deliver(F&& fn) {
    // Each closure holds its own copy of the shared pointer, which keeps the target alive until
    // the closure has run.
    auto target = target_;
    const Status s = apartment_->post([target, fn = std::forward<F>(fn)]() mutable {
        EngineHost* host;
        {
            std::lock_guard lock(target->mutex);
            host = target->host;
        }
        // Only the owner thread clears `host`, and this runs on it.
        if (host) fn(*host);
    });
    // A closed apartment means the program is ending; the engine need not know.
    (void)s;
    // The engine always gets S_OK, whether or not the post succeeded.
    return S_OK;
}

Status EngineSite::OutputNextMove(std::int16_t depth, std::int16_t movesToGo, EVAR move) {
    return deliver([=](EngineHost& h) { h.deliverNextMove(depth, movesToGo, move); });
}

Status EngineSite::OutputMainVar(const MAINVAR* line) {
    if (!line) return E_POINTER;
    // The line is copied by value, so the closure does not rely on the engine's memory after the
    // call returns.
    MAINVAR copy = *line;
    return deliver([copy](EngineHost& h) { h.deliverMainLine(copy); });
}

Status EngineSite::OutputMsg(std::int32_t id, std::int32_t p1, std::int32_t p2, const char* text) {
    // Null text is delivered as an empty string.
    std::string copy = text ? text : "";
    return deliver([=, copy = std::move(copy)](EngineHost& h) mutable {
        h.deliverMessage(id, p1, p2, std::move(copy));
    });
}

}  // namespace zw
