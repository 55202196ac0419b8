#pragma once
// Runs a macro: Lua 5.4 with the safe libraries only, the global table `Engine`
// bound to a controller's member table (member names without case), and handlers
// Engine_<Event> called for the controller's events until stop().
//
// Every entry into Lua (the top-level code, each handler) has a time budget that
// stops a runaway loop; a handler that raises its own event nests at most
// `depthLimit` deep. Errors go to the error sink as "line: description".
// Single-threaded: everything runs on the user-interface thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "zw/dispatch.h"
#include "zw/event_source.h"

struct lua_State;

namespace zw {

class MacroHost {
  public:
    using TextSink = std::function<void(const std::string&)>;

    // `engine` and `events` are the current controller's; null when no game window
    // is open (then `Engine` is not defined).
    MacroHost(ComPtr<IDispatch> engine, DispatchEventSource* events);
    ~MacroHost();
    MacroHost(const MacroHost&) = delete;
    MacroHost& operator=(const MacroHost&) = delete;

    void setErrorSink(TextSink sink) { errorSink_ = std::move(sink); }
    void setPrintSink(TextSink sink) { printSink_ = std::move(sink); }
    void setTimeBudget(std::chrono::milliseconds budget) { budget_ = budget; }
    void setDepthLimit(int limit) { depthLimit_ = limit; }
    void setMemoryLimit(std::size_t bytes) { memoryLimit_ = bytes; }

    // Runs the top-level code; the handlers stay connected until stop(), also
    // after an error (the macro is running until it is stopped). False on error.
    bool run(const std::string& text);
    void stop();
    bool running() const { return lua_ != nullptr; }

    // For the sink that delivers the controller's events.
    void deliver(DispId event, DispatchArgs args);

  private:
    friend struct MacroHostAccess;
    bool call(int nargs);
    void report(const std::string& luaMessage);

    ComPtr<IDispatch> engine_;
    DispatchEventSource* events_;
    ComPtr<IDispatch> sink_;
    Cookie cookie_ = 0;
    lua_State* lua_ = nullptr;
    TextSink errorSink_;
    TextSink printSink_;
    std::chrono::milliseconds budget_{std::chrono::seconds(2)};
    std::chrono::steady_clock::time_point deadline_{};
    int depthLimit_ = 8;
    int depth_ = 0;
    bool stopAfterCall_ = false;
    std::size_t memoryLimit_ = 64u << 20;
    std::size_t memoryUsed_ = 0;
};

// "macro:3: text" (Lua's form) as "3: text"; a message without a line as "0: text".
std::string macroErrorText(const std::string& luaMessage);

}  // namespace zw
