#pragma once
// The game's clocks as the program shows them, and the fallen flag. The engine
// adapter counts the time but stops a count-down clock at zero without saying
// so; the program notices it here and ends the game.
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include "zw/controller/chess_message.h"
#include "zw/controller/game_controller.h"

namespace zw::session {

struct ClockReading {
    std::int64_t whiteMs = 0, blackMs = 0;
    bool countsDown = false;
    friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

// The side (0 White, 1 Black) that has lost on time: a count-down clock at or
// below zero while the game runs, the side to move first.
std::optional<int> fallenFlag(const ClockReading& clocks, int sideToMove, bool running);

class ClockWatch {
  public:
    // Often enough that a flag falls within a fifth of a second of zero and the
    // seconds on the display turn when they should.
    static constexpr int kPollMs = 200;

    // `level` gives the level the engine plays at; `active` tells whether the
    // engine host's clocks are this game's (the host serves one window at a time).
    ClockWatch(EngineHost& host, GameController& controller, std::function<LEVEL()> level,
               std::function<bool()> active);

    // The clocks now, or nothing without an engine or when another game owns them.
    std::optional<ClockReading> read() const;
    // Reads the clocks, tells `onTimes` and ends a game whose flag has fallen.
    void poll();

    std::function<void(const ClockReading&)> onTimes;
    // The time-forfeit message, after the game has ended.
    std::function<void(const ChessMessage&)> onFlag;

  private:
    bool gameRunning() const;

    EngineHost& host_;
    GameController& controller_;
    std::function<LEVEL()> level_;
    std::function<bool()> active_;
    QTimer timer_;
};

}  // namespace zw::session
