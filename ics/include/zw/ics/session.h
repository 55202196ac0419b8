#pragma once
// The console session: reads what a chess server (or another copy of the
// program) sends once connected, runs the login dialogue, recognises boards,
// game starts and ends, offers, challenges and chat, and turns the game
// window's moves and commands into server commands. Plain C++: the connection
// feeds it bytes and calls tick(); the game window is reached through GameLink.
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zw/ics/fic_profile.h"
#include "zw/ics/pattern.h"
#include "zw/ics/style12.h"

namespace zw::ics {

enum Channel : int {
    CH_STANDARD = 0,
    CH_SYSTEM = 1,
    CH_SSHOUT = 2,
    CH_SHOUT = 3,
    CH_TELL = 4,
    CH_GAME_END = 5,
    CH_SEND = 6,
    CH_CHALLENGE = 7,
    CH_KIBITZ = 8,
};

// Sound ids of the program's table.
enum Sound : int {
    SND_GAME_START = 8,
    SND_GAME_STOP = 9,
    SND_SHOUT = 10,
    SND_SSHOUT = 11,
    SND_TELL = 12,
    SND_KIBITZ = 13,
    SND_CHALLENGE = 14,
};

// What the session needs of its console: the socket, the display, sounds.
class ConsoleHost {
  public:
    virtual ~ConsoleHost() = default;
    virtual void send(const std::string& bytes) = 0;
    // The password: sent like any text, but never written to a trace.
    virtual void sendSecret(const std::string& bytes) { send(bytes); }
    virtual void show(int channel, const std::string& text) = 0;
    virtual void sound(int /*id*/) {}
    // A challenge the user decides on (automatic accept is off).
    virtual void challenge(const std::string& /*name*/, const std::string& /*text*/) {}
    virtual void trace(const std::string& /*event*/, const std::string& /*text*/) {}
};

enum class Side { User, Engine, Remote };

struct GameStart {
    int game = 0;
    std::string white, black, whiteRating, blackRating, site;
    std::string fen;  // empty: the standard start
    int ply = 0;
    int minutes = 0, increment = 0;
    Side whiteSide = Side::Remote, blackSide = Side::Remote;
    bool flipped = false;
    bool observing = false;
};

// What the session asks of the game window.
class GameLink {
  public:
    virtual ~GameLink() = default;
    virtual void startGame(const GameStart&) {}
    // The server's move: `move` in coordinates, with the positions around it
    // (`fenBefore` may be empty in a direct game).
    virtual void serverMove(const std::string& /*move*/, const std::string& /*fenBefore*/,
                            const std::string& /*fenAfter*/) {}
    virtual void setClocks(std::int64_t /*whiteMs*/, std::int64_t /*blackMs*/) {}
    virtual void message(const std::string&) {}
    virtual void drawOffered() {}
    // result: 0 "*", 1 "1-0", 2 "0-1", 3 draw.
    virtual void endGame(int /*result*/, const std::string& /*reason*/) {}
    virtual void beginMoveList(const GameStart&) {}
    virtual bool moveListMove(const std::string&) { return false; }
    virtual void endMoveList(const std::string& /*currentFen*/) {}
    virtual void saveGame() {}
    virtual std::string engineName() const { return {}; }
};

class NullGameLink final : public GameLink {};

class Session {
  public:
    enum State {
        IDLE = 0,
        WAIT_LOGIN = 100,
        WAIT_PASSWORD = 101,
        WAIT_PROMPT = 102,
        LOGON_SCRIPT = 3,
        DIRECT_WAIT_HELLO = 6,
        MOVELIST_REQUESTED = 7,
        MOVELIST_HEADER = 8,
        MOVELIST_MOVES = 10,
        MOVELIST_READING = 11,
        DISCONNECTED = 200,
    };
    enum Relation { NONE = 1, PLAYING_BLACK = 2, PLAYING_WHITE = 3, OBSERVING = 4, EXAMINING = 5 };

    Session(ConsoleHost& host, const ConsoleProfile& profile);

    void setGameLink(GameLink* link) { link_ = link ? link : &nullLink_; }
    void setProgramName(std::string name) { programName_ = std::move(name); }
    // Time source (ms, monotonic); tests step it by hand.
    void setClock(std::function<std::int64_t()> now) { now_ = std::move(now); }
    void setAutoFlag(bool on) { autoFlag_ = on; }
    void setLoginTimeout(int ms) { loginTimeoutMs_ = ms; }
    ConsoleProfile& profile() { return profile_; }
    const ConsoleProfile& profile() const { return profile_; }

    // ---- connection events ----
    void connected(const std::string& peerAddress = {});
    // Text received (telnet already removed).
    void receive(std::string_view bytes);
    void closed(const std::string& reason);
    // Timeouts of the login dialogue, keep-alive, delayed seek; call often.
    void tick();

    // ---- commands of the console and the game window ----
    void sendCommand(const std::string& text);  // one line, control characters removed
    // A line typed by the user: as sendCommand, with the server family's prefix.
    void sendRaw(const std::string& typed);
    bool doMove(const std::string& move, const std::string& fenBefore = {});
    void offerDraw();
    void acceptDraw();
    void declineDraw();
    void resign();
    void abortGame();
    void adjourn();
    void flag();
    void observe(const std::string& who);
    void unobserve();
    void accept(const std::string& name = {});
    void decline(const std::string& name = {});
    // Direct games: challenge the other copy (colour 'w', 'b' or 0).
    void challengeDirect(char colour, int minutes, int increment);
    void quit();
    // The auto seek command of the settings, its escapes expanded; false when
    // there is none or the console is not connected.
    bool sendAutoSeek();
    // An engine line for the others to read (kibitz, whisper or tell, as set):
    // final lines only when asked for, others at the minimum depth and interval.
    // `scoreCp` from White's view; false when nothing was sent.
    bool analysisLine(int scoreCp, int depth, bool book, bool final, const std::string& pv);
    // A direct game ends on this side's finding (mate, stalemate): the peer is told.
    void endDirectGame(int result, const std::string& reason);

    // ---- state ----
    State state() const { return state_; }
    Relation relation() const { return relation_; }
    bool playing() const { return relation_ == PLAYING_WHITE || relation_ == PLAYING_BLACK; }
    bool directGame() const { return directGame_; }
    int gameNumber() const { return gameNo_; }
    const std::string& lastFen() const { return lastFen_; }
    const std::string& remoteName() const { return remoteName_; }
    std::int64_t lastSendTime() const { return lastSend_; }
    std::size_t overflows() const { return lines_.overflows(); }

  private:
    void send(const std::string& text);
    void show(int channel, const std::string& text);
    void handleLine(std::string_view line);
    bool handlePartial(std::string_view partial);
    bool handleLogin(std::string_view text, bool complete);
    void onPrompt();
    void advanceLogon();
    void onBoard(std::string_view text);
    void onAnnouncement(const std::vector<std::string>& caps, std::string_view line);
    void onChallenge(std::string_view text);
    void gameEnd(int result, const std::string& reason);
    void onMoveListLine(std::string_view line);
    void handleDirect(std::string_view line);
    void startDirectGame(char myColour, int minutes, int increment);
    void sendDirectEnd(int result, const std::string& reason);
    void flushPendingMove();

    ConsoleHost& host_;
    ConsoleProfile profile_;
    NullGameLink nullLink_;
    GameLink* link_ = &nullLink_;
    std::function<std::int64_t()> now_;
    std::string programName_ = "Zugwerk 6.0";
    LineBuffer lines_;

    State state_ = DISCONNECTED;
    std::int64_t stateSince_ = 0;
    int loginTimeoutMs_ = 2000;
    std::int64_t lastSend_ = 0;
    std::int64_t lastBoard_ = 0;
    int channel_ = CH_STANDARD;
    std::string prompt_;  // as the server last showed it
    bool autoFlag_ = true;
    bool styleAsked_ = false;
    std::ifstream script_;

    Relation relation_ = NONE;
    int gameNo_ = 0;
    std::string lastFen_;
    std::string createdWhite_, createdBlack_, createdWhiteRating_, createdBlackRating_;
    std::string opponent_, lastOpponent_;
    int gamesVsOpponent_ = 0;
    bool drawPending_ = false;
    bool flagSent_ = false;
    std::int64_t seekAt_ = -1;
    GameStart current_;
    int moveListGame_ = 0;
    GameStart moveListHeader_;
    std::vector<std::string> queuedBoards_;

    bool directGame_ = false;
    std::string remoteName_;
    std::string peerAddress_;
    char myColour_ = 'w';
    int myMinutes_ = 5, myIncrement_ = 10;
    std::int64_t myClockMs_ = 0, theirClockMs_ = 0;
    bool hasPendingChallenge_ = false;
    char pendingChallengeColour_ = 0;
    int pendingMinutes_ = 5, pendingIncrement_ = 10;
    std::string pendingMove_;
    std::int64_t pendingMoveAt_ = 0;
    std::int64_t lastAnalysis_ = -1;
};

// Which kind of server line this is, by the first pattern that matches from its
// start: 23 game created, 7 game announcement, 8 draw offer, 6 challenge, 16
// s-/c-/t-shout, 17 shout, 18 tell, 19 whisper, 20 kibitz, 5 style 12 board, 21
// another board style, 22 continuation, 24 move list, 25 move list header, 26
// channel message; 0 for none.
struct LineMatch {
    int id = 0;
    std::vector<std::string> caps;
};
LineMatch classifyLine(std::string_view line);

// The words of a console line that can name a user (Tell, Finger, Observe ...):
// the word around `pos`, ending at a blank, a control character or punctuation.
std::string wordAt(std::string_view line, std::size_t pos);

}  // namespace zw::ics
