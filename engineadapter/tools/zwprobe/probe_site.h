/*
 * Collects what an engine reports through its site callbacks so the code driving the engine can
 * read it as plain public fields. A move arrives as a MAINVAR_MOVE record, a game-end claim as a
 * show-text or resign message, and the engine's name as a name message. Most other callbacks are
 * accepted and dropped. reset clears only the per-move state (move flag, claim flag and claim
 * text), so `name` and `lines` keep accumulating over the site's life.
 */
#pragma once
// The probe's engine site: keeps what the engine reported, on the probe's thread.
#include <cstdio>
#include <memory>
#include <string>

#include "zw/apartment_provider.h"
#include "zw/com_object.h"
#include "zw/engine/engine_interfaces.h"
#include "zw/relayon/engine_host.h"

namespace zw::probe {

class ProbeSite : public ComObject<IChessEngineSite, IChessEngineHost, IApartmentProvider> {
  public:
    std::shared_ptr<IApartment> apartment;
    std::FILE* log = nullptr;
    std::string label;
    std::string name;
    // Set only by OutputMainVar for a MAINVAR_MOVE record; a second move before reset overwrites
    // `move`.
    bool moveArrived = false;
    MAINVAR move{};
    bool gameEndClaimed = false;
    std::string gameEndText;
    // Counts the main-variation records that are not moves; reset leaves it untouched.
    int lines = 0;

    void reset() {
        moveArrived = false;
        gameEndClaimed = false;
        gameEndText.clear();
    }

    Status OutputMove(const W_BOARD*) override { return S_OK; }
    Status OutputNextMove(std::int16_t, std::int16_t, EVAR) override { return S_OK; }
    Status OutputClocks(const CLOCKS*) override { return S_OK; }
    Status OutputMainVar(const MAINVAR* line) override {
        if (line->iCommand == MAINVAR_MOVE) {
            move = *line;
            moveArrived = true;
        } else {
            ++lines;
        }
        return S_OK;
    }
    Status OutputProgress(const B_STATS*, std::int16_t) override { return S_OK; }
    Status OutputMsgBook(const char*) override { return S_OK; }
    Status OutputMsg(std::int32_t id, std::int32_t, std::int32_t, const char* text) override {
        if (id == MSG_ENGINE_NAME) name = text;
        // A show-text message and a resignation both count as a claim, and a later one replaces
        // the earlier text, so only the last message since reset is kept for judging.
        if (id == MSG_SHOW_TEXT || id == MSG_RESIGNS) {
            gameEndClaimed = true;
            gameEndText = text;
        }
        if (log) std::fprintf(log, "%s: message %d %s\n", label.c_str(), id, text ? text : "");
        return S_OK;
    }
    // A command-line host cannot edit a profile.
    Status AskYesNo(const char* text, const char*) override {
        // The question is printed so the operator can see what was declined; S_FALSE is the "no".
        std::fprintf(stderr, "zwprobe: %s -> No\n", text);
        return S_FALSE;
    }
    // The apartment main puts here, so the engine's calls can be routed to the probe's thread.
    std::shared_ptr<IApartment> hostApartment() override { return apartment; }
    Status EngineConsole(const char* line) override {
        std::fprintf(stderr, "%s %s\n", label.c_str(), line);
        return S_OK;
    }
};

}  // namespace zw::probe
