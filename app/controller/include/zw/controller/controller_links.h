#pragma once
// What the game controller talks to besides the game and the engine: views, the
// main frame, the server session, external devices and the book manager. Each
// is a narrow interface with a null object, so a controller works (and is
// tested) before the real parts exist.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zw/controller/chess_message.h"
#include "zw/enginehost/hints.h"

namespace zw {

// View notification codes (Document::updateAllViews).
enum ViewCode : int {
    VIEW_MOVE = 2,  // HintMove; the sender is not told
    VIEW_CLOCKS = 4,
    VIEW_MAIN_LINE = 5,  // HintMainVar
    VIEW_BACK = 6,       // take-back, fast back, deleted moves
    VIEW_NAVIGATED = 7,
    VIEW_NEW_GAME = 9,
    VIEW_SETTINGS = 13,
    VIEW_NEXT_MOVE = 14,  // HintNextMove
    VIEW_IDLE = 15,       // idle refresh and the start of every search
    VIEW_OPENING = 16,
    VIEW_DETAILS = 17,  // tags, annotations, the provisional result
    VIEW_SEARCH_STARTED = 19,
    VIEW_ENGINE_CHANGED = 20,
    VIEW_DEVICE_AGREES = 22,
    VIEW_DEVICE_BOARD = 23,
    VIEW_ENGINE_FEATURES = 24,
    VIEW_ENGINE_NAME = 25,
    VIEW_ENGINE_ICON = 26,
};

// Code 23: the board a device shows while the board view sets up a position.
struct HintDeviceBoard final : Hint {
    std::array<std::uint8_t, 64> squares{};  // a1 = 0 ... h8 = 63, piece codes
};

class View {
  public:
    virtual ~View() = default;
    virtual void onUpdate(View* sender, int code, const Hint* hint) = 0;
};

// The main frame's side of the private messages. Calls are made from the
// controller's own queued work, never from inside an engine callback.
class MainFrame {
  public:
    virtual ~MainFrame() = default;
    virtual void showMessage(const ChessMessage&) {}
    virtual void closeMessage() {}
    virtual void statusText(const std::string&) {}
    virtual void levelChanged() {}
    virtual void gameResult(int /*result*/) {}      // to an Auto232 link
    virtual void engineText(const std::string&) {}  // the engine-output view
    virtual void engineName(const std::string&) {}  // the window title
};

class ServerSession {
  public:
    virtual ~ServerSession() = default;
    virtual bool gameRunning() const { return false; }
    virtual bool allowsNavigation() const { return true; }
    virtual void sendMove(const std::string&) {}
    virtual void sendMainLine(const HintMainVar&) {}
    virtual void tellGameEnd(int /*textId*/) {}
    virtual void resign() {}
    virtual void tell(const std::string& /*prefix*/, const std::string& /*text*/) {}
};

class Devices {
  public:
    virtual ~Devices() = default;
    virtual void move(const std::string&) {}
    virtual void sides(int /*white*/, int /*black*/) {}
    virtual void newGame() {}
    virtual void result(int) {}
    // The game's tags changed.
    virtual void header() {}
};

class BookMoves {
  public:
    virtual ~BookMoves() = default;
    // Newline-separated moves for "FEN\nmoves"; empty when out of book.
    virtual std::string selectBookMove(const std::string& query) { return {}; }
    virtual void updateLearning(const std::string& /*pgn*/, int /*weight*/) {}
    virtual void setLearningFile(const std::string&) {}
    // Yes/No questions for the user before an engine match starts; a No cancels it.
    virtual std::vector<std::string> matchStartQuestions() const { return {}; }
};

}  // namespace zw
