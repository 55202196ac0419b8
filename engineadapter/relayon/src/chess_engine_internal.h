#pragma once
// What the engine object's source files share.
#include <mutex>

#include "zw/relayon/chess_engine.h"

namespace zw::relayon {

using Lock = std::unique_lock<std::recursive_mutex>;

// Site calls running on this thread: Stop() from inside one cannot wait for the
// worker, which waits for the call to return.
inline thread_local int tCallbackDepth = 0;

struct CallbackScope {
    CallbackScope() { ++tCallbackDepth; }
    ~CallbackScope() { --tCallbackDepth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

}  // namespace zw::relayon
