/*
 * Exposes a Session to an automation interface that works with status codes and small integers.
 * Every query and command first checks online(), which needs the socket's connected callback to be
 * present and return true, and the session not to be DISCONNECTED. Queries answer 0 when offline.
 * Commands fail when offline or when the game state does not fit. Connecting is handed to an
 * optional setConnected callback.
 */
#include "zw/ics/console_automation.h"

namespace zw::ics {

ConsoleAutomation::ConsoleAutomation(Session& session, Socket socket)
    : session_(session), socket_(std::move(socket)) {}

bool ConsoleAutomation::online() const {
    return socket_.connected && socket_.connected() && session_.state() != Session::DISCONNECTED;
}

// Returns 1 when playing White, 2 when playing Black and 0 otherwise.
std::int16_t ConsoleAutomation::playColors() const {
    if (!online()) return 0;
    switch (session_.relation()) {
        case Session::PLAYING_WHITE:
            return 1;
        case Session::PLAYING_BLACK:
            return 2;
        default:
            return 0;
    }
}

std::int32_t ConsoleAutomation::gameState() const {
    return online() ? session_.relation() : 0;
}

std::int16_t ConsoleAutomation::hostType() const {
    return session_.profile().type;
}

Status ConsoleAutomation::setHostType(int type) {
    // Accepts only values from SERVER_CLIENT to DIRECT_SERVER, and only while offline.
    if (type < SERVER_CLIENT || type > DIRECT_SERVER) return E_INVALIDARG;
    if (online()) return E_FAIL;
    session_.profile().type = static_cast<std::int16_t>(type);
    return S_OK;
}

Status ConsoleAutomation::doMove(const std::string& move) {
    if (!online() || !session_.playing()) return E_FAIL;
    return session_.doMove(move, session_.lastFen()) ? S_OK : E_FAIL;
}

Status ConsoleAutomation::newGame() {
    if (!online() || session_.playing()) return E_FAIL;
    const ConsoleProfile& p = session_.profile();
    // Host types other than SERVER_CLIENT use a direct challenge with these fixed arguments
    // instead of a seek.
    if (p.type != SERVER_CLIENT) {
        session_.challengeDirect(0, 5, 10);
        return S_OK;
    }
    return session_.sendAutoSeek() ? S_OK : E_FAIL;
}

// Returns 1 when offline and 0 once the offer has been passed to the session; resign and the draw
// replies follow the same pattern.
int ConsoleAutomation::offerDraw() {
    if (!online()) return 1;
    session_.offerDraw();
    return 0;
}

int ConsoleAutomation::resign() {
    if (!online()) return 1;
    session_.resign();
    return 0;
}

int ConsoleAutomation::acceptDraw() {
    if (!online()) return 1;
    session_.acceptDraw();
    return 0;
}

int ConsoleAutomation::declineDraw() {
    if (!online()) return 1;
    session_.declineDraw();
    return 0;
}

Status ConsoleAutomation::connect(bool on) {
    // E_NOTIMPL when no setConnected callback was supplied.
    if (!socket_.setConnected) return E_NOTIMPL;
    return socket_.setConnected(on) ? S_OK : E_FAIL;
}

}  // namespace zw::ics
