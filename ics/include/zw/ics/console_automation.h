#pragma once
// The console's members for scripts and other programs: what the session plays,
// its state, the console type, and the game commands. Plain C++: the bus
// adaptor (zwicsbus) and tests call it alike; connecting goes through callbacks
// because the socket belongs to the connection.
#include <cstdint>
#include <functional>
#include <string>

#include "zw/ics/session.h"
#include "zw/status.h"

namespace zw::ics {

class ConsoleAutomation {
  public:
    struct Socket {
        std::function<bool()> connected;            // connected or listening
        std::function<bool(bool on)> setConnected;  // false: could not start
    };
    ConsoleAutomation(Session& session, Socket socket);

    // 1 we play White, 2 we play Black, 0 none (also while observing).
    std::int16_t playColors() const;
    // Always empty: the position is the game window's.
    std::string position() const { return {}; }
    // The relation to the server game: 1 none, 2 playing Black, 3 playing
    // White, 4 observing, 5 examining; 0 while not connected.
    std::int32_t gameState() const;
    std::int16_t hostType() const;
    // 0 to 2; refused while connected (the protocol cannot change under a session).
    Status setHostType(int type);
    // A move of our side in any notation the game window takes; E_FAIL when not
    // playing or the move cannot be read.
    Status doMove(const std::string& move);
    // Direct consoles challenge the other copy; server consoles send the auto
    // seek command. E_FAIL when not connected or there is nothing to send.
    Status newGame();
    // 1 when not connected, else 0.
    int offerDraw();
    int resign();
    int acceptDraw();
    int declineDraw();
    Status connect(bool on);

  private:
    bool online() const;

    Session& session_;
    Socket socket_;
};

}  // namespace zw::ics
