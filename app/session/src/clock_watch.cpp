/*
 * Polls the engine host's clocks on a timer for one game controller and passes each reading to
 * onTimes. When a clock that counts down reaches zero while the game runs, it ends the game on
 * time and reports this through onFlag. A reading exists only while an engine is loaded and, when
 * an active predicate was given, only while that predicate returns true.
 */
#include "zw/session/clock_watch.h"

#include "zw/levels/clock_logic.h"

namespace zw::session {

std::optional<int> fallenFlag(const ClockReading& c, int sideToMove, bool running) {
    // Clocks that count up never flag, and neither does a game that is not running.
    if (!running || !c.countsDown) return std::nullopt;
    const std::int64_t ms[2] = {c.whiteMs, c.blackMs};
    // Without an increment the mover's clock stays at zero after a late move.
    for (int side : {sideToMove, 1 - sideToMove})
        if (ms[side] <= 0) return side;
    return std::nullopt;
}

ClockWatch::ClockWatch(EngineHost& host, GameController& controller, std::function<LEVEL()> level,
                       std::function<bool()> active)
    : host_(host), controller_(controller), level_(std::move(level)), active_(std::move(active)) {
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

std::optional<ClockReading> ClockWatch::read() const {
    if (!host_.hasEngine() || (active_ && !active_())) return std::nullopt;
    CLOCKS c{};
    if (failed(host_.getClocks(&c))) return std::nullopt;
    return ClockReading{c.wtime, c.btime, levels::countsDown(level_())};
}

bool ClockWatch::gameRunning() const {
    // Stopped, analysing and position-analysis states all count as no running game, even when no
    // result has been set.
    if (controller_.hasState(STATE_STOPPED | STATE_ANALYZING | STATE_POSITION_ANALYSIS))
        return false;
    std::int16_t result = RESULT_NONE;
    controller_.game()->get_Result(&result);
    return result == RESULT_NONE;
}

void ClockWatch::poll() {
    const auto clocks = read();
    if (!clocks) return;
    if (onTimes) onTimes(*clocks);
    const auto loser = fallenFlag(*clocks, controller_.sideToMove(), gameRunning());
    if (!loser) return;
    // The forfeit is applied before the message is sent to onFlag.
    controller_.timeForfeit(*loser);
    if (onFlag) onFlag(makeChessMessage(MSG_TIME_UP, *loser, 0, {}));
}

}  // namespace zw::session
