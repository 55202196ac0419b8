#pragma once
// One loaded engine of a match and its site. Callbacks copy what the engine
// reports and hand it on at once; the runner acts on it later, outside any
// engine call.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "zw/apartment.h"
#include "zw/com_object.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/relayon/chess_engine.h"
#include "zw/relayon/engine_host.h"
#include "zw/tnx/match_document.h"

namespace zw::tnx {

struct EngineEvent {
    enum Kind { Line, Message } kind = Line;
    MAINVAR line{};
    std::int32_t id = 0, p1 = 0, p2 = 0;
    std::string text;
    bool fromBook = false;  // chosen by the host's book, not the engine
    std::chrono::steady_clock::time_point at{};
};

class EngineSite;

class EnginePlayer {
  public:
    using Sink = std::function<void(const EngineEvent&)>;
    using Warn = std::function<void(const std::string&)>;

    EnginePlayer(int index, Sink sink, Warn warn);
    ~EnginePlayer();
    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

    // Empty on success, else why the engine could not be started.
    std::string load(const EngineEntry& entry, const std::string& profileDir);
    void unload();
    bool loaded() const { return static_cast<bool>(engine_); }

    int index() const { return index_; }
    IChessEngine2* engine() const { return engine_.get(); }
    // The process ended: the player is started again before its next game.
    bool crashed = false;
    bool winboard = false;  // the adapter drives it by the WinBoard protocol
    std::string reportedName;

  private:
    int index_;
    ComPtr<IChessEngine2> engine_;
    ComPtr<EngineSite> site_;
    relayon::CChessEngine* adapterObject_ = nullptr;  // engine_ when it is the adapter
    Sink sink_;
    Warn warn_;
};

}  // namespace zw::tnx
