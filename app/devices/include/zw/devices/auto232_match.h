#pragma once
// One side of an Auto232 match: the link's packets become the game
// controller's moves, games and results, and this side's engine moves go to
// the other side. The master starts the match, adjudicates by score and
// length, ends each game, saves it and starts the next; both sides count the
// results and show the progress.
//
// Threads: runs on the thread of the controller (the user-interface thread);
// the link's events are posted here. No wait blocks the thread: the pauses
// between games are timers.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "zw/controller/game_controller.h"
#include "zw/devices/auto232_link.h"
#include "zw/devices/auto232_transport.h"

namespace zw {
class SettingsRoot;
}

namespace zw::auto232 {

struct MatchSettings {
    int port = 0;              // 0 the network, 1..9 a serial line
    std::string serialDevice;  // empty: /dev/ttyS<port - 1>
    bool master = true;
    int games = 100;
    bool alternate = true;
    bool extended = false;
    bool remoteSave = true;
    bool fast = true;
    std::string thisPlayer, remotePlayer;
    int maxMoves = 999;     // moves of each side
    int maxScore = 100000;  // hundredths of a pawn
    int timeoutSeconds = 500;
    bool annotate = false;
    std::string remoteHost = ".";
    int tcpPort = 2320;
    // Where the listening side accepts the master: this computer only unless
    // the user names an address ("0.0.0.0" or "::" for every one).
    std::string listenAddress = std::string(kLoopback);
    int traceLevel = 0;
    // The pauses between the match's steps (milliseconds).
    std::chrono::milliseconds connectWait{3000}, startPause{2000}, nextGamePause{15000},
        newGamePause{7000}, lastGamePause{15000}, quitPause{3000};
    LinkTimings link;
    // Kept for the run only.
    std::string event, site;
    std::filesystem::path gamesFile;  // where finished games are appended (PGN); empty: none
    std::filesystem::path traceFile;  // used while traceLevel is not 0
};

MatchSettings readMatchSettings(const SettingsRoot& root);
void writeMatchSettings(const SettingsRoot& root, const MatchSettings& s);

struct Progress {
    int game = 0, games = 0;
    int wins = 0, losses = 0, draws = 0, unknown = 0;
    std::string status;
    bool running = false;
    bool done = false;   // completed or failed
    bool error = false;  // the link failed
};
// "3 / 1 / 2 / 0    50.0% / 16.7% / 33.3% / 0.0%"
std::string countsText(const Progress& p);
// "4.0 - 2.0": wins and losses, each with half the draws.
std::string scoreText(const Progress& p);

class Match final : public QObject {
    Q_OBJECT
  public:
    Match(GameController& controller, MatchSettings settings, QObject* parent = nullptr);
    ~Match() override;

    // Opens the line (the slave's network side listens). False with `error`.
    bool open(std::string& error);
    // Runs on a stream opened elsewhere (with `listening`, a listening socket).
    void openOn(int fd, bool listening);
    // The master asks the other side to play; the answer arrives later
    // (progressChanged, or finished with an error).
    void start();
    // Ends the match at once (Cancel, or the command again).
    void cancel();

    const Progress& progress() const { return progress_; }
    const MatchSettings& settings() const { return s_; }
    int gamesPlayed() const { return gamesPlayed_; }
    int savedGames() const { return saved_; }
    // For tests: the line fails as a pulled cable would.
    void breakLine();

  signals:
    void progressChanged();
    void finished(bool error);

  private:
    void onLink(LinkEvent e, const Packet& p);
    void onPacket(const Packet& p);
    void onControl(int code, int value);
    void onEngineMove();
    void onGameEnded(int result);
    void newMatchGame(int number);
    void thisSideMovesFirst();
    void playRemoteMove(const Packet& p);
    void adjudicate(int score);
    void endByMaster(int result);
    void nextGame();
    void countGame();
    void saveGame();
    void finish(bool error, const std::string& status);
    void setStatus(const std::string& text);
    void showPlaying();
    void after(std::chrono::milliseconds wait, std::function<void()> step);
    int plies() const;
    int myColour() const;  // 0 White, 1 Black: the side this program's engine plays

    GameController& c_;
    MatchSettings s_;
    std::unique_ptr<Link> link_;
    Progress progress_;
    bool running_ = false;
    bool ended_ = false;      // the current game has its end
    bool counted_ = false;    // the current game is in the counts
    bool savedThis_ = false;  // the current game is saved
    bool applyingRemote_ = false;
    bool controlAware_ = false;  // the other side understands the control codes
    bool acceptedStart_ = false;
    bool overSent_ = false;
    bool judgeNext_ = false;  // this side's engine moved; its score decides  // the match-over
                              // packet went out: the line may end
    int gameNumber_ = 0;
    int gamesPlayed_ = 0;
    int saved_ = 0;
    std::uint64_t generation_ = 0;  // pending timers of an earlier game are void
    QMetaObject::Connection moveConn_, endConn_, resultConn_;
};

}  // namespace zw::auto232
