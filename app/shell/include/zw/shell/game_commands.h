#pragma once
// The game window's commands and when each may run: a pure function of a snapshot
// of the controller, so menus, toolbars and tests share one rule.
#include <cstdint>

namespace zw::shell {

enum PlayMode : int { Player = 0, Computer = 1, Remote = 2 };

namespace gamestate {
inline constexpr std::uint32_t Computing = 0x01;
inline constexpr std::uint32_t ExpectMove = 0x02;
inline constexpr std::uint32_t Analysing = 0x04;
inline constexpr std::uint32_t Stopped = 0x08;
inline constexpr std::uint32_t PositionAnalysis = 0x10;
inline constexpr std::uint32_t Mated = 0x20;
inline constexpr std::uint32_t Stalemated = 0x40;
}  // namespace gamestate

namespace cmd {
inline constexpr int ComputerMove = 32775;
inline constexpr int Immediate = 32799;
inline constexpr int StopGame = 32801;
inline constexpr int StartGame = 32802;
inline constexpr int Back = 32771;
inline constexpr int Forward = 32791;
inline constexpr int ForwardInVariation = 32792;
inline constexpr int MainVariation = 32793;
inline constexpr int FastForward = 32794;
inline constexpr int FastBack = 32795;
inline constexpr int StopAutoRun = 32796;
inline constexpr int DeleteMoves = 32800;
inline constexpr int PromoteVariation = 33001;
inline constexpr int MoveVariationUp = 33002;
inline constexpr int Resign = 32810;
inline constexpr int OfferDraw = 32811;
inline constexpr int Hint = 32812;
inline constexpr int NextBest = 32784;
inline constexpr int AnalysisMode = 32904;
inline constexpr int Clocks = 32817;
inline constexpr int CopyGame = 9280;
inline constexpr int Paste = 9282;
inline constexpr int EngineActive = 33025;
inline constexpr int NewGame = 32776;
inline constexpr int Players = 32777;  // our own number: the players dialog has none of its own
inline constexpr int Level = 32772;
}  // namespace cmd

// What the rules need to know; the controller fills it on every update.
struct GameCommandState {
    std::uint32_t stateWord = gamestate::Stopped;
    int whiteMode = Player;
    int blackMode = Computer;
    bool whiteToMove = true;
    bool setupMode = false;
    bool serverSession = false;  // a server session exists
    bool serverGame = false;     // a server game is in progress
    bool serverEngineActive = false;
    bool serverAllowsNavigation = true;
    bool drawOfferPending = false;
    bool nextBookMoveWaiting = false;
    bool nextBestAvailable = false;
    bool analysisMode = false;
    int autoRun = 0;  // 1 fast forward, 2 fast back
    bool clipboardHasGame = false;
    bool clipboardHasText = false;

    bool computing() const { return (stateWord & gamestate::Computing) != 0; }
    int sideToMoveMode() const { return whiteToMove ? whiteMode : blackMode; }
    bool anyMode(int mode) const { return whiteMode == mode || blackMode == mode; }
    bool navigationAllowed() const {
        return !setupMode && !computing() && (!anyMode(Remote) || serverAllowsNavigation);
    }
};

struct CommandUi {
    bool known = false;  // false: not a game window command
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
};

CommandUi gameCommandUi(int id, const GameCommandState& s);

// Offer a draw to the engine: denied before move index 20 or when the engine's
// view of the last stored score is 50 centipawns or more in its favour.
bool engineAcceptsDraw(int moveIndex, int lastScoreWhiteView, bool whiteToMove);

// The result code for a resignation by the side to move: 2 when White resigns, 1 when Black.
inline int resignationResult(bool whiteToMove) {
    return whiteToMove ? 2 : 1;
}

}  // namespace zw::shell
