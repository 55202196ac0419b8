#pragma once
// Outgoing events: a source keeps its connected sinks and calls each of them in turn.
//
// One failing sink (an exception or a failure status) is logged and never keeps
// the event from the others. Sinks may connect or disconnect from inside a handler:
// firing works on a snapshot taken when it starts, and skips a sink that was
// disconnected meanwhile; a sink connected during firing gets the next event.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zw/dispatch.h"
#include "zw/status.h"
#include "zw/status_error.h"
#include "zw/unknown.h"

namespace zw {

using Cookie = std::uint32_t;  // 0 is never a valid connection

namespace detail {
void logSinkFailure(std::string_view source, std::string_view event, Cookie cookie,
                    std::string_view why);
}

template <class Sink>
class EventSource {
  public:
    explicit EventSource(std::string name = "events") : name_(std::move(name)) {}
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // The new connection's cookie, or 0 for a null sink. Takes a reference of its own.
    template <class U>
    requires std::is_base_of_v<Sink, U> Cookie connect(const ComPtr<U>& s) {
        if (!s) return 0;
        ComPtr<Sink> sink(static_cast<Sink*>(s.get()));
        std::lock_guard lock(mutex_);
        const Cookie c = next_++;
        if (next_ == 0) next_ = 1;
        sinks_.emplace_back(c, std::move(sink));
        return c;
    }
    Cookie connect(std::nullptr_t) { return 0; }

    // CONNECT_E_NOCONNECTION for an unknown cookie.
    Status disconnect(Cookie cookie) {
        ComPtr<Sink> released;  // let go of the reference outside the lock
        std::lock_guard lock(mutex_);
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->first == cookie) {
                released = std::move(it->second);
                sinks_.erase(it);
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }

    std::size_t sinkCount() const {
        std::lock_guard lock(mutex_);
        return sinks_.size();
    }

    // Calls fn(Sink&) for each sink; fn returns void or a Status. Returns how many
    // sinks failed.
    template <class Fn>
    std::size_t fire(std::string_view event, Fn&& fn) {
        std::vector<std::pair<Cookie, ComPtr<Sink>>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = sinks_;
        }
        std::size_t failures = 0;
        for (auto& [cookie, sink] : snapshot) {
            if (!connected(cookie)) continue;
            try {
                if constexpr (std::is_void_v<decltype(fn(*sink))>) {
                    fn(*sink);
                } else {
                    const Status s = fn(*sink);
                    if (failed(s)) {
                        ++failures;
                        detail::logSinkFailure(name_, event, cookie, statusText(s));
                    }
                }
            } catch (const std::exception& e) {
                ++failures;
                detail::logSinkFailure(name_, event, cookie, e.what());
            } catch (...) {
                ++failures;
                detail::logSinkFailure(name_, event, cookie, "unknown exception");
            }
        }
        return failures;
    }

  private:
    bool connected(Cookie cookie) const {
        std::lock_guard lock(mutex_);
        for (const auto& s : sinks_)
            if (s.first == cookie) return true;
        return false;
    }

    std::string name_;
    mutable std::mutex mutex_;
    std::vector<std::pair<Cookie, ComPtr<Sink>>> sinks_;
    Cookie next_ = 1;
};

// Events delivered to dispatch sinks as method calls by dispatch id.
class DispatchEventSource : public EventSource<IDispatch> {
  public:
    using EventSource<IDispatch>::EventSource;
    using EventSource<IDispatch>::fire;

    std::size_t fire(DispId id, DispatchArgs args) {
        return fire("dispid " + std::to_string(id), [&](IDispatch& sink) {
            return sink.invoke(id, InvokeKind::Method, args, nullptr);
        });
    }
    std::size_t fire(DispId id, std::initializer_list<Variant> args) {
        return fire(id, DispatchArgs(args.begin(), args.size()));
    }
};

}  // namespace zw
