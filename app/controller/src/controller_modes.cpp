// Analysis mode, idle pondering, the level, draws and resignation.
#include "zw/controller/game_controller.h"
#include "zw/settings/config.h"

namespace zw {

namespace {
// Event-mask bits that idle pondering clears, and sets again only when thinking is shown on the
// player's turn.
constexpr std::int32_t kPonderLines = 0x80;
}

bool GameController::analysisMode() const {
    // Without a config or a brain section, analysis mode reads as off.
    auto* brain = config_ ? config_->find<CConfigBrain>() : nullptr;
    return brain && brain->byte(CConfigBrain::AnalysisMode) != 0;
}

bool GameController::toggleAnalysisMode() {
    auto* brain = config_ ? config_->find<CConfigBrain>() : nullptr;
    if (!brain || !host_.hasEngine() || hasState(STATE_ANALYZING | STATE_POSITION_ANALYSIS))
        return false;
    stopCompute(false, true);
    host_.stopComputing(false);
    lastIdleIndex_ = -2;
    const bool remote = modes_[0] == MODE_REMOTE || modes_[1] == MODE_REMOTE;
    // With a remote side, only the flag is flipped. Turning it on also turns on the permanent
    // brain.
    if (remote) {
        const bool on = !analysisMode();
        brain->setByte(CConfigBrain::AnalysisMode, on ? 1 : 0);
        if (on) brain->setByte(CConfigBrain::PermanentBrain, 1);
    } else if (modes_[0] == MODE_PLAYER && modes_[1] == MODE_PLAYER && analysisMode()) {
        brain->setByte(CConfigBrain::AnalysisMode, 0);
        const int side = sideToMove();
        modes_[side] = MODE_PLAYER;
        modes_[1 - side] = MODE_COMPUTER;
    } else {
        // Any other case, for example human vs engine, becomes two players analysing with the
        // permanent brain on.
        modes_[0] = modes_[1] = MODE_PLAYER;
        brain->setByte(CConfigBrain::PermanentBrain, 1);
        brain->setByte(CConfigBrain::AnalysisMode, 1);
    }
    host_.setBrainOptions(brain);
    devices_->sides(modes_[0], modes_[1]);
    return true;
}

void GameController::onIdle() {
    updateViews(nullptr, VIEW_IDLE);
    // Runs on every idle call but starts a search only when none is running or pondering.
    if (stopping_ || hasState(STATE_COMPUTING) || !host_.hasEngine() || host_.isPondering()) return;
    const std::int32_t ix = currentIndex();
    // lastIdleIndex_ keeps the engine from being restarted at a position it already pondered.
    if (ix == lastIdleIndex_ || ended_) return;
    LEVEL level{};
    if (host_.getLevel(&level) != S_OK) return;
    // p is bits 12–13 of the 16-bit value formed by spare[0] and spare[1]. For example, spare[1] =
    // 0x30 gives 0x3000, so p = 3.
    const int p = ((level.spare[0] | (level.spare[1] << 8)) >> 12) & 3;
    auto* brain = config_ ? config_->find<CConfigBrain>() : nullptr;
    const bool permanent = brain && brain->byte(CConfigBrain::PermanentBrain);
    const bool analysis = analysisMode();
    // A search needs the permanent brain or p == 3, and p == 2 also needs analysis mode.
    if (!((permanent || p == 3) && (p != 2 || analysis))) return;
    const bool anyComputer = modes_[0] == MODE_COMPUTER || modes_[1] == MODE_COMPUTER;
    // Analysis is used only when no side is the engine; otherwise the engine ponders on a player's
    // turn, or on a remote side's turn when the engine plays.
    const bool analyse = analysis && !anyComputer;
    const int mover = modes_[sideToMove()];
    if (!analyse && !((mover == MODE_PLAYER || (mover == MODE_REMOTE && anyComputer)) &&
                      !hasState(STATE_ANALYZING | STATE_STOPPED | STATE_POSITION_ANALYSIS)))
        return;
    if (!synchronizeEngine() || host_.ponder(analyse) != S_OK) return;
    // Recorded only after the engine has started, so a failed start is tried again on the next
    // idle call.
    lastIdleIndex_ = ix;
    std::int32_t mask = 0;
    host_.getEventMask(&mask);
    if (analyse) {
        mask |= 0x84;
        updateViews(nullptr, VIEW_SEARCH_STARTED);
    } else {
        mask &= ~kPonderLines;
        auto* views = config_ ? config_->find<CConfigViews>() : nullptr;
        if (views && views->byte(CConfigViews::ShowThinkingOnPlayersTurn)) {
            mask |= kPonderLines;
            updateViews(nullptr, VIEW_SEARCH_STARTED);
        }
    }
    host_.putEventMask(mask);
}

void GameController::setLevel(const LEVEL& level) {
    if (host_.putLevel(level) != S_OK) return;
    frame_->levelChanged();
    // The new level's clock times are recorded at the current position.
    storeClocks();
}

void GameController::engineLoaded() {
    setLearningFile();
    synchronizeEngine();
    updateViews(nullptr, VIEW_ENGINE_CHANGED);
    updateViews(nullptr, VIEW_ENGINE_FEATURES);
    frame_->levelChanged();
}

bool GameController::acceptDraw() {
    if (!drawOffered_) return false;
    drawOffered_ = false;
    endGame(RESULT_DRAWN);
    return true;
}

void GameController::resign(int side) {
    if (ended_ || (side != 0 && side != 1)) return;
    // The side that resigns loses: side 0 resigning gives RESULT_BLACK.
    endGame(side == 0 ? RESULT_BLACK : RESULT_WHITE);
}

bool GameController::beginAnalysis() {
    if (hasState(STATE_COMPUTING | STATE_ANALYZING | STATE_POSITION_ANALYSIS)) return false;
    // Any automatic run is stopped before analysis begins.
    stopAutoRun();
    setBits(STATE_ANALYZING);
    return true;
}

void GameController::endAnalysis(bool cancelled) {
    if (!hasState(STATE_ANALYZING)) return;
    clearBits(STATE_ANALYZING);
    stopCompute(false, true);
    emit endAnalizeGame(cancelled);
}

}  // namespace zw
