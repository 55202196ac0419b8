#pragma once
// The engine's view of the host. Every callback copies what it was given,
// posts it to the host's apartment and returns: an engine thread never waits
// for the user interface, and a callback that arrives while the host is inside
// an engine call is handled after that call, not inside it.
#include <memory>
#include <mutex>

#include "zw/apartment_provider.h"
#include "zw/com_object.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/relayon/engine_host.h"

namespace zw {

class EngineHost;

class EngineSite final : public ComObject<IChessEngineSite, IApartmentProvider, IChessEngineHost> {
  public:
    EngineSite(EngineHost* host, std::shared_ptr<IApartment> apartment);

    // After this no posted callback reaches the host. Owner thread.
    void detach();

    Status OutputMove(const W_BOARD*) override { return S_OK; }
    Status OutputNextMove(std::int16_t depth, std::int16_t movesToGo, EVAR move) override;
    Status OutputClocks(const CLOCKS*) override { return S_OK; }
    Status OutputMainVar(const MAINVAR* line) override;
    Status OutputProgress(const B_STATS*, std::int16_t) override { return S_OK; }
    Status OutputMsgBook(const char*) override { return S_OK; }
    Status OutputMsg(std::int32_t id, std::int32_t p1, std::int32_t p2, const char* text) override;

    std::shared_ptr<IApartment> hostApartment() override { return apartment_; }

    // Never a modal question from an engine thread: the answer is No.
    Status AskYesNo(const char*, const char*) override { return S_FALSE; }
    Status EngineConsole(const char*) override { return S_OK; }

  private:
    struct Target {
        std::mutex mutex;
        EngineHost* host = nullptr;
    };
    template <class F>
    Status deliver(F&& fn);

    std::shared_ptr<Target> target_;
    std::shared_ptr<IApartment> apartment_;
};

}  // namespace zw
