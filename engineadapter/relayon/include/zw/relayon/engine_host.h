#pragma once
// What the adapter may ask of its host beyond the engine site. A site that also
// answers IChessEngineHost gets the questions and the engine traffic; without it
// questions are answered No and the traffic echo goes to standard error.
#include "zw/engine/engine_interfaces.h"

namespace zw {

struct IChessEngineHost : IUnknown {
    static constexpr Iid IID = makeGuid("{6A0C3E52-8D21-4B7F-9E31-2F64C0A1D7B5}");

    // A Yes/No question: S_OK = Yes, S_FALSE = No. Called on the host's thread.
    virtual Status AskYesNo(const char* text, const char* title) = 0;
    // One line of engine traffic ("->" sent, "<-" received), for the engine console.
    virtual Status EngineConsole(const char* line) = 0;

  protected:
    ~IChessEngineHost() = default;
};

}  // namespace zw
